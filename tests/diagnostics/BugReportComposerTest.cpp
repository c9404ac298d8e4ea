/*
 * Follows a bug report from the typed form to a mail link that decodes back to the same text.
 * composeBody() joins the five answers and the footer, mailBody() adds the redacted end of today's
 * log if wanted, and mailURL() drops old log lines until the link fits. send() passes the link to
 * a replaceable opener and finishes later, so those tests wait for the sent signal. The log tests
 * share one file on disk, which each of them rewrites.
 */
#include "core/AppLog.h"
#include "diagnostics/BugReportComposer.h"
#include "diagnostics/CrashReporter.h"
#include "diagnostics/SupportMail.h"
#include "diagnostics/SystemInfo.h"
#include "platform/SerialQueue.h"
#include "support/UrlCatcher.h"
#include "support/Wait.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace vantle::test {
namespace {

// Put together from its parts rather than taken from supportMailFooter(), so a change in the
// layout is noticed.
QString footer()
{
    return QStringLiteral("\n\n—\nVantleAgent ") + CrashReporter::appBuildString() + u'\n' + SystemInfo::osName()
           + QStringLiteral(", ") + SystemInfo::osVersion();
}

// The subject and body of a mail link, decoded.
std::pair<QString, QString> decoded(const QUrl &url)
{
    // The link carries line breaks as CR LF, while the composer works with a bare line feed.
    // Folding them back lets the result be compared with composeBody() directly.
    const QUrlQuery query(url);
    const auto decode = [&](const char *key) {
        QString text = query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
        return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };
    return {decode("subject"), decode("body")};
}

// Replaces what the file held. The closing line feed matters to the tests that count pieces, since
// splitting there gives an empty last piece. A failed ASSERT leaves just this helper, not the test
// that called it.
void writeTodaysLog(const QStringList &lines)
{
    QDir().mkpath(appLogFolder());
    QFile file(appLogFileForToday());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines.join(u'\n').toUtf8() + '\n');
}

// Sends and waits until the link has gone to the mail program or none took it.
bool sendAndWait(BugReportComposer &composer)
{
    // Connects before sending so that the signal can't be missed, and disconnects before the
    // captured local goes away. The result is false if the signal never came in time.
    bool sent = false;
    const auto connection = QObject::connect(&composer, &BugReportComposer::sent, [&sent] { sent = true; });
    composer.send();
    const bool done = waitUntil([&] { return sent; });
    QObject::disconnect(connection);
    return done;
}

void fill(BugReportComposer &composer)
{
    composer.description = QStringLiteral("crash");
    composer.steps = QStringLiteral("open");
    composer.expected = QStringLiteral("works");
    composer.actual = QStringLiteral("quits");
    composer.attempts = QStringLiteral("restart");
}

TEST(BugReportComposer, the_body_has_five_headings_as_typed_and_the_footer)
{
    BugReportComposer composer;
    fill(composer);
    // Blanks and line feeds are kept as typed: the one typed here plus the two between sections
    // make three before "Expected:".
    composer.steps = QStringLiteral("  1. open\n");
    EXPECT_EQ(composer.composeBody(), QStringLiteral("Description:\ncrash\n\nSteps to reproduce:\n  1. open\n\n\n"
                                                     "Expected:\nworks\n\nActual:\nquits\n\nAttempts to fix:\nrestart")
                                          + footer());
    // Logs are included unless switched off, and without them the mail body is the composed text
    // and nothing more.
    composer.includeLogs = false;
    EXPECT_EQ(composer.mailBody().result(), composer.composeBody());
    EXPECT_TRUE(composer.mailBody().result().endsWith(SystemInfo::osVersion()));
    EXPECT_TRUE(supportMailFooter().startsWith(QStringLiteral("\n\n—\nVantleAgent ")));
}

TEST(BugReportComposer, send_waits_for_a_description_with_more_than_blanks)
{
    BugReportComposer composer;
    // The last entry is a no-break space and an em space, so blanks beyond ASCII count as blank
    // too.
    for (const QString &blank : {QString(), QStringLiteral(" \n\t\r\n"), QStringLiteral("\u00a0\u2003")}) {
        composer.description = blank;
        EXPECT_FALSE(composer.canSend()) << blank.toStdString();
    }
    composer.description = QStringLiteral(" x ");
    EXPECT_TRUE(composer.canSend());
}

TEST(BugReportComposer, the_log_tail_is_attached_redacted_or_left_out)
{
    BugReportComposer composer;
    fill(composer);
    // Expects no entries for today yet, so nothing may write to the log before this point.
    EXPECT_EQ(composer.mailBody().result(),
              composer.composeBody() + QStringLiteral("\n\nLogs (tail):\n") + QString::fromLatin1(NoLogEntriesToday));

    // 230 lines and the one with the key make 231, and the final line feed adds an empty piece,
    // 232 in all. The last 200 therefore begin at index 32.
    QStringList lines;
    for (int i = 0; i < 230; ++i)
        lines.append(QStringLiteral("12:00:00.000  line %1").arg(i));
    lines.append(QStringLiteral("12:00:01.000  key sk-abcdefgh12345678 for ann@example.org in /home/ann/x"));
    writeTodaysLog(lines);
    const QString body = composer.mailBody().result();
    // The last 200 pieces of the file: the final line feed ends the last one.
    EXPECT_TRUE(body.startsWith(composer.composeBody() + QStringLiteral("\n\nLogs (tail):\n12:00:00.000  line 32\n")));
    EXPECT_TRUE(body.endsWith(QStringLiteral("key [redacted] for [redacted] in /home/[user]/x\n")));
    EXPECT_FALSE(body.contains(QStringLiteral("sk-abcdefgh"))) << "no key leaves in a mail";

    composer.includeLogs = false;
    EXPECT_FALSE(composer.mailBody().result().contains(QStringLiteral("Logs (tail)")));
}

TEST(BugReportComposer, long_log_lines_are_dropped_oldest_first_to_fit_one_argument)
{
    // Each é takes two bytes, or six characters once encoded, and each Japanese character nine. A
    // line comes to about 780 characters (6 + 720 + 54), so 200 of them are far longer in the link
    // than in the file.
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines.append(QStringLiteral("%1 ").arg(i, 3, 10, QLatin1Char('0')) + QString(120, QChar(0x00e9))
                     + QStringLiteral("日本語のログ"));
    writeTodaysLog(lines);
    BugReportComposer composer;
    fill(composer);
    const std::optional<QUrl> url = composer.mailURL().result();
    ASSERT_TRUE(url);
    // The limit applies to the encoded link, so the size is taken after encoding. The slack of
    // 2000 is room for roughly two lines, which catches a composer that drops many more than it
    // must.
    const qsizetype size = url->toEncoded().size();
    EXPECT_LE(size, BugReportComposer::MailLinkLimit);
    EXPECT_GT(size, BugReportComposer::MailLinkLimit - 2000) << "no more lines dropped than needed";

    const QString body = decoded(*url).second;
    const QRegularExpression note(QStringLiteral("\\((\\d+) earlier log lines left out to fit the mail link\\)\n"));
    const QRegularExpressionMatch match = note.match(body);
    ASSERT_TRUE(match.hasMatch()) << body.left(2000).toStdString();
    const int dropped = match.captured(1).toInt();
    EXPECT_GT(dropped, 0);
    // The tail's 200 pieces are lines 1 to 199 and the empty one after the last line feed.
    EXPECT_TRUE(body.contains(match.captured(0) + lines.at(dropped + 1) + u'\n'));
    EXPECT_FALSE(body.contains(lines.at(dropped)));
    EXPECT_TRUE(body.endsWith(lines.last() + u'\n'));
}

TEST(BugReportComposer, the_mail_reaches_the_mail_program_and_decodes_back_exactly)
{
    UrlCatcher mail(QStringLiteral("mailto"));
    BugReportComposer composer;
    fill(composer);
    // These characters have a meaning of their own in a link: a bare & or # would end the body
    // early, and a bare % would start an escape.
    composer.description = QStringLiteral("50% & more?\nBcc: x@y.z #1 + ünïcödé");
    composer.includeLogs = false;
    // Goes through Qt's desktop services, where the catcher receives links of the mailto scheme.
    composer.setOpenURL([](const QUrl &url) { return QDesktopServices::openUrl(url); });
    ASSERT_TRUE(sendAndWait(composer));
    ASSERT_EQ(mail.urls.size(), 1);
    EXPECT_EQ(mail.urls.first().path(), SupportMail::address());
    const auto [subject, body] = decoded(mail.urls.first());
    EXPECT_EQ(subject, QString::fromLatin1(BugReportComposer::Subject));
    EXPECT_EQ(body, composer.composeBody());
    EXPECT_EQ(composer.status(), std::nullopt);
    EXPECT_EQ(composer.description, QStringLiteral("50% & more?\nBcc: x@y.z #1 + ünïcödé")) << "the form keeps it";
}

TEST(BugReportComposer, a_mail_program_that_does_not_open_is_said_under_send)
{
    BugReportComposer composer;
    fill(composer);
    // The signal still comes when the opener refuses, so sent marks the end of the attempt and
    // status() tells how it went. An empty status is the good outcome.
    composer.setOpenURL([](const QUrl &) { return false; });
    ASSERT_TRUE(sendAndWait(composer));
    EXPECT_EQ(composer.status(), BugReportComposer::noMailProgramText());
    EXPECT_EQ(composer.description, QStringLiteral("crash"));
}

TEST(BugReportComposer, feedback_is_the_footer_alone)
{
    UrlCatcher mail(QStringLiteral("mailto"));
    // This builds the link without opening it. Its body starts with the footer's blank lines, with
    // no headings above them.
    const std::optional<QUrl> url = feedbackMailURL();
    ASSERT_TRUE(url);
    const auto [subject, body] = decoded(*url);
    EXPECT_EQ(subject, QStringLiteral("VantleAgent feedback"));
    EXPECT_EQ(body, footer());
    EXPECT_TRUE(body.startsWith(QStringLiteral("\n\n—\n")));
}

} // namespace
} // namespace vantle::test
