#include "bridges/TerminalCommand.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(TerminalCommandTest, types_the_command_then_a_printf_of_the_marker_and_status)
{
    EXPECT_EQ(TerminalCommand::typedText({QStringLiteral("r1"), QStringLiteral("ls -la"), 120}),
              QStringLiteral("ls -la; printf '\\n__VANTLE_DONE_r1___%d\\n' $?\n"));
    // A blank command still gives the marker line (a bare "; printf" would
    // be a syntax error).
    for (const QString &blank : {QString(), QStringLiteral("   ")})
        EXPECT_EQ(TerminalCommand::typedText({QStringLiteral("r2"), blank, 120}),
                  QStringLiteral(":; printf '\\n__VANTLE_DONE_r2___%d\\n' $?\n"));
}

TEST(TerminalCommandTest, reads_requests_and_drops_those_without_a_usable_id)
{
    struct Case
    {
        const char *json;
        bool kept;
        const char *command;
        double timeout;
    };
    const QByteArray longId = QByteArray(129, 'a');
    const Case cases[] = {
        {R"({"id":"a-1.B_2","command":"pwd","timeout":30})", true, "pwd", 30},
        {R"({"id":"x"})", true, "", 120},
        {R"({"id":"x","command":5,"timeout":"10"})", true, "", 120},
        {R"({"id":"x","timeout":-3})", true, "", -3},
        {R"({"command":"pwd"})", false, "", 0},
        {R"({"id":7,"command":"pwd"})", false, "", 0},
        {R"({"id":"","command":"pwd"})", false, "", 0},
        {R"({"id":"../x","command":"pwd"})", false, "", 0},
        {R"({"id":"a b","command":"pwd"})", false, "", 0},
        {R"({"id":"a;rm -rf ~","command":"pwd"})", false, "", 0},
        {R"(["id","x"])", false, "", 0},
        {R"({"id":"x","command":)", false, "", 0},
    };
    for (const Case &c : cases) {
        const auto request = TerminalCommand::parseRequest(c.json);
        ASSERT_EQ(request.has_value(), c.kept) << c.json;
        if (!request)
            continue;
        EXPECT_EQ(request->command, QString::fromUtf8(c.command)) << c.json;
        EXPECT_EQ(request->timeout, c.timeout) << c.json;
    }
    EXPECT_FALSE(TerminalCommand::parseRequest(R"({"id":")" + longId + R"("})"));
    EXPECT_TRUE(TerminalCommand::parseRequest(R"({"id":")" + longId.left(128) + R"("})"));
}

TEST(TerminalCommandTest, finds_the_output_between_the_echo_and_the_marker_line)
{
    // The echo is broken over two rows, the second starting after a blank
    // that fell at the first row's end.
    const QStringList wrapped{
        QStringLiteral("$ ls; printf '\\n__VANTLE_DONE_r1___%d\\n'"),
        QStringLiteral("$?"),
        QStringLiteral("a.txt"),
        QStringLiteral("  b.txt  "),
        QString(),
        QStringLiteral("__VANTLE_DONE_r1___0"),
        QStringLiteral("$"),
    };
    const auto result = TerminalCommand::findResult(wrapped, QStringLiteral("r1"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->output, QStringLiteral("a.txt\n  b.txt"));
    EXPECT_EQ(result->exitCode, 0);

    // The echo scrolled away: everything above the marker line.
    const QStringList scrolled{QStringLiteral("58"), QStringLiteral("59"), QStringLiteral("__VANTLE_DONE_r2___1")};
    const auto long_ = TerminalCommand::findResult(scrolled, QStringLiteral("r2"));
    ASSERT_TRUE(long_);
    EXPECT_EQ(long_->output, QStringLiteral("58\n59"));
    EXPECT_EQ(long_->exitCode, 1);

    // Only the echo (status not printed yet), or another request's marker: not finished.
    EXPECT_FALSE(TerminalCommand::findResult({QStringLiteral("$ x; printf '\\n__VANTLE_DONE_r3___%d\\n' $?")},
                                             QStringLiteral("r3")));
    EXPECT_FALSE(TerminalCommand::findResult({QStringLiteral("__VANTLE_DONE_r1___0")}, QStringLiteral("r3")));
}

TEST(TerminalCommandTest, names_the_requested_timeout_and_waits_at_least_five_seconds)
{
    struct Case
    {
        double timeout;
        const char *named;
        qint64 waitMs;
    };
    const double huge = 1e30;
    const Case cases[] = {
        {120, "120", 120000},
        {0, "0", 5000},
        {2, "2", 5000},
        {-3, "-3", 5000},
        {2.9, "2", 5000},
        {-0.5, "0", 5000},
        {huge, "1000000000000000019884624838656", qint64(TerminalCommand::MaximumWaitSeconds * 1000)},
        {std::numeric_limits<double>::infinity(), "inf", qint64(TerminalCommand::MaximumWaitSeconds * 1000)},
        {std::numeric_limits<double>::quiet_NaN(), "nan", 5000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TerminalCommand::timeoutText(c.timeout, QStringLiteral("$ sleep 9")),
                  QStringLiteral("Command timed out after ") + QLatin1String(c.named)
                      + QStringLiteral("s (it may still be running — check the visible Terminal panel). "
                                       "Partial screen:\n$ sleep 9"))
            << c.timeout;
        EXPECT_EQ(TerminalCommand::waitMs(c.timeout), c.waitMs) << c.timeout;
    }
}

TEST(TerminalCommandTest, answers_are_compact_json_with_the_record_fields)
{
    const QJsonObject done
        = QJsonDocument::fromJson(TerminalCommand::finishedAnswer(QStringLiteral("r1"), {QStringLiteral("hi"), 3}))
              .object();
    EXPECT_EQ(done, (QJsonObject{{"id", "r1"}, {"ok", true}, {"output", "hi"}, {"exitCode", 3}}));
    const QByteArray failed
        = TerminalCommand::failedAnswer(QStringLiteral("r2"), QString::fromLatin1(TerminalCommand::NoShellError));
    EXPECT_FALSE(failed.contains('\n'));
    EXPECT_EQ(QJsonDocument::fromJson(failed).object(),
              (QJsonObject{{"id", "r2"}, {"ok", false}, {"error", "Terminal shell process isn't running."}}));
}

} // namespace
