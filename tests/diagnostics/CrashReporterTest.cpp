#include "core/AppLog.h"
#include "diagnostics/CrashReporter.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace vantle::test {
namespace {

// Seconds from 2001-01-01 to 2025-03-07 13:40:55 UTC, as the sentinel counts them.
constexpr double SessionStart = 763047655.0;

void writeSentinelFile(const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(CrashReporter::sentinelPath()).absolutePath());
    QFile file(CrashReporter::sentinelPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray sentinelOf(double since, const QString &build)
{
    return QJsonDocument(QJsonObject{{"since", since}, {"build", build}}).toJson();
}

void storeRecord(const QJsonObject &record)
{
    UserDefaults::standard().setValue(QString::fromLatin1(CrashReporter::kPendingKey),
                                      QJsonDocument(record).toJson(QJsonDocument::Compact));
}

QStringList reportLines(const CrashReporter &reporter)
{
    return reporter.reportMarkdown().result().split(u'\n');
}

TEST(CrashReporter, nothing_is_pending_on_a_first_launch)
{
    CrashReporter reporter;
    EXPECT_FALSE(reporter.pending().has_value());
    EXPECT_FALSE(UserDefaults::standard().contains(QString::fromLatin1(CrashReporter::kPendingKey)));
}

TEST(CrashReporter, a_sentinel_left_behind_becomes_the_pending_crash_of_that_session)
{
    writeSentinelFile(sentinelOf(SessionStart, QStringLiteral("2.3 (41)")));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    CrashReporter reporter;
    ASSERT_TRUE(reporter.pending().has_value());
    const CrashReporter::Pending &pending = *reporter.pending();
    EXPECT_EQ(pending.source, QStringLiteral("sentinel"));
    EXPECT_TRUE(pending.stack.isEmpty());
    EXPECT_EQ(pending.build, QStringLiteral("2.3 (41)"));
    ASSERT_TRUE(pending.crashedAt.has_value());
    EXPECT_EQ(pending.crashedAt->toUTC(), QDateTime(QDate(2025, 3, 7), QTime(13, 40, 55), Qt::UTC));
    EXPECT_GE(pending.detectedAt, before);
    EXPECT_FALSE(QFile::exists(CrashReporter::sentinelPath()));
    EXPECT_TRUE(UserDefaults::standard().contains(QString::fromLatin1(CrashReporter::kPendingKey)));

    const QStringList lines = reportLines(reporter);
    EXPECT_EQ(lines.value(0), QStringLiteral("## Crash report"));
    EXPECT_EQ(lines.value(1), QStringLiteral("- App build: 2.3 (41)"));
    EXPECT_TRUE(lines.value(2).endsWith(QStringLiteral(" +0000 via sentinel"))) << lines.value(2).toStdString();
    EXPECT_EQ(lines.value(3), QStringLiteral("- Foreground session started: 2025-03-07 13:40:55 +0000"));
    EXPECT_FALSE(lines.contains(QStringLiteral("### Stack")));
}

TEST(CrashReporter, a_second_lost_session_is_dropped_while_the_first_waits_and_a_relaunch_keeps_the_first)
{
    writeSentinelFile(sentinelOf(SessionStart, QStringLiteral("1.0 (1)")));
    QString firstId;
    {
        CrashReporter first;
        ASSERT_TRUE(first.pending().has_value());
        firstId = first.pending()->id;
    }
    writeSentinelFile(sentinelOf(SessionStart + 3600, QStringLiteral("1.0 (2)")));
    CrashReporter again;
    ASSERT_TRUE(again.pending().has_value());
    EXPECT_EQ(again.pending()->build, QStringLiteral("1.0 (1)"));
    EXPECT_NE(again.pending()->id, firstId);
    EXPECT_FALSE(QFile::exists(CrashReporter::sentinelPath()));
}

TEST(CrashReporter, a_malformed_sentinel_records_nothing_and_is_deleted)
{
    for (const QByteArray &bytes : {QByteArray("not json"), QByteArray("[1,2]"), QByteArray(R"({"since":"x"})")}) {
        writeSentinelFile(bytes);
        CrashReporter reporter;
        EXPECT_FALSE(reporter.pending().has_value()) << bytes.constData();
        EXPECT_FALSE(QFile::exists(CrashReporter::sentinelPath()));
    }
}

TEST(CrashReporter, sentinels_written_then_removed_leave_no_crash)
{
    CrashReporter::writeSentinel();
    ASSERT_TRUE(QFile::exists(CrashReporter::sentinelPath()));
    QFile file(CrashReporter::sentinelPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject sentinel = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(sentinel.value("build").toString(), CrashReporter::appBuildString());
    // Seconds since 2001: about 25 years' worth less than since 1970.
    const double since = sentinel.value("since").toDouble();
    EXPECT_NEAR(since + 978307200.0, double(QDateTime::currentSecsSinceEpoch()), 60.0);
    CrashReporter::removeSentinel();
    CrashReporter::removeSentinel(); // a missing file is no error
    CrashReporter reporter;
    EXPECT_FALSE(reporter.pending().has_value());
}

// The window's thread hands the sentinel to a thread of its own; a quick
// change of state on and off still ends as it was asked last.
TEST(CrashReporter, sentinels_written_and_removed_off_the_thread_end_as_asked_last)
{
    for (int i = 0; i < 20; ++i) {
        CrashReporter::writeSentinelOffThread();
        CrashReporter::removeSentinelOffThread();
    }
    CrashReporter::writeSentinelOffThread();
    CrashReporter::finishSentinelWork();
    QFile file(CrashReporter::sentinelPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value("build").toString(),
              CrashReporter::appBuildString());
    file.close();

    CrashReporter::writeSentinelOffThread();
    CrashReporter::removeSentinelOffThread();
    CrashReporter::finishSentinelWork();
    EXPECT_FALSE(QFile::exists(CrashReporter::sentinelPath()));
}

TEST(CrashReporter, dismiss_clears_the_crash_and_its_stored_record)
{
    writeSentinelFile(sentinelOf(SessionStart, QStringLiteral("1.0 (1)")));
    CrashReporter reporter;
    int changes = 0;
    QObject::connect(&reporter, &CrashReporter::pendingChanged, [&] { ++changes; });
    reporter.dismiss();
    EXPECT_FALSE(reporter.pending().has_value());
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(UserDefaults::standard().contains(QString::fromLatin1(CrashReporter::kPendingKey)));
    CrashReporter relaunched;
    EXPECT_FALSE(relaunched.pending().has_value());
}

TEST(CrashReporter, stored_records_fill_missing_keys_with_their_defaults)
{
    storeRecord({{"detectedAt", 1741356129.0}, {"crashedAt", QJsonValue::Null}, {"stack", "frame 0\nframe 1"}});
    CrashReporter reporter;
    ASSERT_TRUE(reporter.pending().has_value());
    const QStringList lines = reportLines(reporter);
    EXPECT_EQ(lines.value(1), QStringLiteral("- App build: "));
    EXPECT_EQ(lines.value(2), QStringLiteral("- Detected: 2025-03-07 14:02:09 +0000 via ?"));
    EXPECT_FALSE(reporter.reportMarkdown().result().contains(QStringLiteral("Foreground session started")));
    const qsizetype stack = lines.indexOf(QStringLiteral("### Stack"));
    ASSERT_GT(stack, 0);
    EXPECT_EQ(lines.value(stack - 1), QString());
    EXPECT_EQ(lines.mid(stack + 1, 4), (QStringList{QStringLiteral("```"), QStringLiteral("frame 0"),
                                                    QStringLiteral("frame 1"), QStringLiteral("```")}));
}

TEST(CrashReporter, with_nothing_pending_the_report_names_the_running_build_and_dashes)
{
    CrashReporter reporter;
    const QString report = reporter.reportMarkdown().result();
    EXPECT_EQ(report, QStringLiteral("## Crash report\n- App build: ") + CrashReporter::appBuildString()
                          + QStringLiteral("\n- Detected: - via -\n\n### App log (last 150 lines, redacted)\n```\n"
                                           "(no log entries yet today)\n```\n"));
}

TEST(CrashReporter, the_report_carries_the_last_150_log_lines_redacted)
{
    for (int i = 1; i <= 160; ++i)
        appLog(QStringLiteral("line %1").arg(i));
    appLog(QStringLiteral("calling with Authorization: Bearer sk-abcdefgh12345678 from /home/ann/project"));
    writeSentinelFile(sentinelOf(SessionStart, QStringLiteral("1.0 (1)")));
    CrashReporter reporter;
    const QString report = reporter.reportMarkdown().result();
    const qsizetype log = report.indexOf(QStringLiteral("### App log (last 150 lines, redacted)\n```\n"));
    ASSERT_GT(log, 0);
    EXPECT_FALSE(report.contains(QStringLiteral("  line 12\n")));
    EXPECT_TRUE(report.contains(QStringLiteral("  line 13\n")));
    EXPECT_TRUE(report.contains(QStringLiteral("Authorization: Bearer [redacted] from /home/[user]/project\n")));
    EXPECT_FALSE(report.contains(QStringLiteral("sk-abcdefgh")));
    EXPECT_TRUE(report.endsWith(QStringLiteral("\n\n```\n")));
}

struct RedactionCase
{
    const char *name;
    QString input;
    QString expected;
};

TEST(CrashReporter, redaction_removes_keys_tokens_addresses_and_user_names_in_order)
{
    const QList<RedactionCase> cases{
        {"empty", QString(), QString()},
        {"no match", QStringLiteral("all quiet here"), QStringLiteral("all quiet here")},
        {"openai key", QStringLiteral("key sk-proj_ABC-123xyz end"), QStringLiteral("key [redacted] end")},
        {"github classic", QStringLiteral("ghp_") + QString(24, u'a'), QStringLiteral("[redacted]")},
        {"github oauth", QStringLiteral("t=gho_") + QString(20, u'Z'), QStringLiteral("t=[redacted]")},
        {"github short", QStringLiteral("ghp_") + QString(19, u'a'), QStringLiteral("ghp_") + QString(19, u'a')},
        {"fine-grained", QStringLiteral("github_pat_11ABC_") + QString(20, u'x'), QStringLiteral("[redacted]")},
        {"xai", QStringLiteral("xai-ABCdef123"), QStringLiteral("[redacted]")},
        {"google", QStringLiteral("AIza") + QString(22, u'-'), QStringLiteral("[redacted]")},
        {"bearer header", QStringLiteral("Authorization: Bearer abc.DEF-ghi_123"),
         QStringLiteral("Authorization: [redacted]")},
        {"bearer short", QStringLiteral("Bearer abc123"), QStringLiteral("Bearer abc123")},
        {"bearer lower case", QStringLiteral("bearer abcdefghijklmnop"), QStringLiteral("bearer abcdefghijklmnop")},
        {"bearer holding a key", QStringLiteral("Bearer sk-abcdefgh12345678"), QStringLiteral("Bearer [redacted]")},
        {"email in a sentence", QStringLiteral("mail ann.lee+x@example.co.uk today"),
         QStringLiteral("mail [redacted] today")},
        {"simulator container",
         QStringLiteral("/Users/ann/Library/Developer/CoreSimulator/Devices/AB12-CD/data/Containers/Data/Application/"
                        "EF-34/Documents"),
         QStringLiteral("[app]/Documents")},
        {"private device container", QStringLiteral("/private/var/mobile/Containers/Data/Application/ABC-123/tmp"),
         QStringLiteral("[app]/tmp")},
        {"device container", QStringLiteral("/var/mobile/Containers/Bundle/Application/ABC-123/App"),
         QStringLiteral("[app]/App")},
        {"users path", QStringLiteral("/Users/ann/Projects/x"), QStringLiteral("/Users/[user]/Projects/x")},
        {"users shared", QStringLiteral("/Users/Shared/x"), QStringLiteral("/Users/[user]/x")},
        {"users stops at blank", QStringLiteral("/Users/ann done"), QStringLiteral("/Users/[user] done")},
        {"email in a path", QStringLiteral("/Users/ann@example.org/x"), QStringLiteral("/Users/[user]/x")},
        {"home path", QStringLiteral("cd /home/ann/work && ls /home/bob"),
         QStringLiteral("cd /home/[user]/work && ls /home/[user]")},
        {"no word boundary", QStringLiteral("run task-abcdefgh1 now"), QStringLiteral("run ta[redacted] now")},
    };
    for (const RedactionCase &c : cases)
        EXPECT_EQ(CrashReporter::redact(c.input), c.expected) << c.name;
}

TEST(CrashReporter, the_build_string_is_version_and_build_number)
{
    EXPECT_TRUE(CrashReporter::appBuildString().contains(QStringLiteral(" (")));
    EXPECT_TRUE(CrashReporter::appBuildString().endsWith(u')'));
}

} // namespace
} // namespace vantle::test
