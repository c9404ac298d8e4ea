#include "DispatcherTestSupport.h"

#include "accounts/UsageStore.h"
#include "config/AccountScope.h"
#include "config/SettingsStore.h"
#include "console/DiagnosticCommands.h"
#include "core/AppLog.h"
#include "diagnostics/CrashReporter.h"
#include "runtime/AgentConfiguration.h"
#include "runtime/AgentRunner.h"
#include "secrets/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

namespace vantle::test {
namespace {

QString decodedArgument(const QJsonValue &value)
{
    return QString::fromUtf8(QByteArray::fromBase64(value.toString().toLatin1()));
}

// "/cost", "/doctor" and "/crash" through a dispatcher with the agent
// runner, on its own bridge to the fake runtime.
class DiagnosticCommandsTest : public DispatcherTest
{
protected:
    void SetUp() override
    {
        setActiveAccountScope(windowSettings.scope,
                              QStringLiteral("acct-") + QUuid::createUuid().toString(QUuid::Id128).left(12));
        QCoreApplication::processEvents();
        DispatcherTest::SetUp();
        SettingsStore &settings = windowSettings.settings;
        settings.selectProvider(Provider::claude);
        settings.setModel(QStringLiteral("claude-sonnet-4-6"));
        settings.setAPIKey(QStringLiteral("sk-ant-AAAA"), Provider::claude);
        parts.agent = std::make_unique<AgentRunner>(AgentRunSeams{});
        runtime.setAnswer(u"agent_ios.send"_qs, u"Looked at the crash."_qs);
    }
    void TearDown() override
    {
        DispatcherTest::TearDown();
        deleteSecret(scopedSecretName(QStringLiteral("claude")));
    }

    ConsoleSnapshot snapshot() override
    {
        ConsoleSnapshot snapshot;
        snapshot.settings = AgentConfiguration::snapshot(windowSettings.settings, sources);
        snapshot.inputs = AgentConfiguration::gatherInputs(sources);
        return snapshot;
    }

    static QStringList doctorRows(const QString &page)
    {
        QStringList rows;
        qsizetype at = 0;
        while ((at = page.indexOf(u"<tr>"_qs, at)) >= 0) {
            const qsizetype end = page.indexOf(u"</tr>"_qs, at);
            rows.append(page.mid(at, end + 5 - at));
            at = end;
        }
        return rows;
    }

    AgentConfigSources sources;
};

TEST_F(DiagnosticCommandsTest, cost_shows_the_short_label_the_exact_count_and_four_decimals)
{
    UsageStore &usage = stores.usage;
    usage.addUsage(1'234'567 - usage.totalTokens(), 0.5 - usage.totalCostUSD());
    const QString page = pageOf(run(u"/cost"_qs));
    EXPECT_TRUE(page.contains(u"<div class='steps'><div class='hd'>Usage this session</div>"_qs));
    EXPECT_TRUE(page.contains(u"<p><b>Tokens:</b> 1.23M (1234567)</p>"_qs)) << page.toStdString();
    EXPECT_TRUE(page.contains(u"<p><b>Cost:</b> $0.5000</p>"_qs));
    EXPECT_EQ(DiagnosticCommands::tokensLabel(0), u"0"_qs);
    EXPECT_EQ(DiagnosticCommands::tokensLabel(999), u"999"_qs);
    EXPECT_EQ(DiagnosticCommands::tokensLabel(12'345), u"12.3k"_qs);
}

TEST_F(DiagnosticCommandsTest, doctor_shows_five_rows_for_a_folder_with_and_without_git)
{
    QString page = pageOf(run(u"/doctor"_qs, 30000));
    QStringList rows = doctorRows(page);
    ASSERT_EQ(rows.size(), 5) << page.toStdString();
    EXPECT_TRUE(page.contains(u"<div class='grp'><p class='hd'>Doctor</p><table>"_qs));
    // The interpreter the runtime really runs on, not a fixed version.
    const QString version = bridge->run(u"import platform\nprint(platform.python_version())"_qs).trimmed();
    ASSERT_FALSE(version.isEmpty());
    EXPECT_EQ(rows.at(0), u"<tr><td>✅</td><td class='cmd'>Python runtime</td><td class='desc'>CPython "_qs + version
                              + u" ready</td></tr>"_qs);
    EXPECT_EQ(rows.at(1), u"<tr><td>✅</td><td class='cmd'>AI provider</td><td class='desc'>"_qs
                              + displayName(Provider::claude) + u" · claude-sonnet-4-6</td></tr>"_qs);
    EXPECT_EQ(rows.at(2), u"<tr><td>✅</td><td class='cmd'>Project dir</td><td class='desc'>"_qs
                              + QFileInfo(project.path()).fileName() + u"</td></tr>"_qs);
    EXPECT_EQ(rows.at(3), u"<tr><td>⚠️</td><td class='cmd'>Offline React</td><td class='desc'>not installed "
                          "yet</td></tr>"_qs);
    EXPECT_EQ(rows.at(4), u"<tr><td>⚠️</td><td class='cmd'>Git repo</td><td class='desc'>run 'git init' to "
                          "enable</td></tr>"_qs);

    QDir(project.path()).mkpath(u".git"_qs);
    QDir(project.path()).mkpath(u"vendor"_qs);
    QFile react(project.path() + u"/vendor/react.production.min.js"_qs);
    ASSERT_TRUE(react.open(QIODevice::WriteOnly));
    react.close();
    windowSettings.settings.setAPIKey(QString(), Provider::claude);
    rows = doctorRows(pageOf(run(u"/doctor"_qs, 30000)));
    ASSERT_EQ(rows.size(), 5);
    EXPECT_TRUE(rows.at(1).contains(u"<td>⚠️</td>"_qs));
    EXPECT_TRUE(rows.at(1).contains(u" · claude-sonnet-4-6 — no API key</td>"_qs));
    EXPECT_TRUE(rows.at(3).contains(u"<td>✅</td>"_qs) && rows.at(3).contains(u">vendor/ installed<"_qs));
    EXPECT_TRUE(rows.at(4).contains(u"<td>✅</td>"_qs) && rows.at(4).contains(u">initialized<"_qs));
}

TEST_F(DiagnosticCommandsTest, crash_hands_a_trusted_prompt_with_both_playbooks_then_finds_nothing)
{
    appLog(u"🔑 using key sk-live-ABCDEFGH1234 for ann@example.org"_qs);
    QDir().mkpath(QFileInfo(CrashReporter::sentinelPath()).absolutePath());
    QFile sentinel(CrashReporter::sentinelPath());
    ASSERT_TRUE(sentinel.open(QIODevice::WriteOnly));
    sentinel.write(R"json({"since":763047655,"build":"0.9 (7)"})json");
    sentinel.close();
    // Read as at the program's next start.
    stores.crashes = std::make_unique<CrashReporter>();
    ASSERT_TRUE(stores.crashes->pending().has_value());

    const ConsoleReply reply = run(u"/crash"_qs, 30000);
    EXPECT_TRUE(reply.agentRan);
    EXPECT_FALSE(stores.crashes->pending().has_value());
    const auto sends = runtime.calls(u"agent_ios"_qs, u"send"_qs);
    ASSERT_EQ(sends.size(), 1);
    const QString prompt = decodedArgument(sends.last().value(u"args"_qs).toArray().at(0));
    EXPECT_TRUE(prompt.startsWith(u"@@TRUSTED_APP_PROMPT@@\nThe VantleAgent app itself stopped unexpectedly."_qs));
    const QString diagnosis = DiagnosticCommands::resourceSkillText(u"crash-diagnosis"_qs);
    const QString report = DiagnosticCommands::resourceSkillText(u"crash-report"_qs);
    ASSERT_FALSE(diagnosis.isEmpty());
    ASSERT_FALSE(report.isEmpty());
    EXPECT_FALSE(diagnosis.startsWith(u"---"_qs)) << "front matter is left out";
    EXPECT_TRUE(prompt.contains(u"# CRASH DIAGNOSIS playbook\n"_qs + diagnosis + u"\n\n# CRASH REPORT playbook\n"_qs
                                + report + u"\n\n## Crash report\n- App build: 0.9 (7)\n"_qs));
    EXPECT_TRUE(prompt.contains(u"- Foreground session started: 2025-03-07 13:40:55 +0000\n"_qs));
    EXPECT_TRUE(prompt.contains(u"using key [redacted] for [redacted]"_qs));
    EXPECT_FALSE(prompt.contains(u"ABCDEFGH1234"_qs));

    const QString second = cardOutput(run(u"/crash"_qs));
    EXPECT_EQ(second, QString::fromUtf8(DiagnosticCommands::NoCrashText));
    EXPECT_EQ(runtime.calls(u"agent_ios"_qs, u"send"_qs).size(), 1);
}

TEST(ResourceSkillText, front_matter_is_dropped_and_unreadable_files_give_nothing)
{
    QTemporaryDir resources;
    QDir(resources.path()).mkpath(u"skills"_qs);
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(resources.path() + u"/skills/"_qs + name + u".md"_qs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(u"front"_qs, "---\nname: x\n---\n\n  Body text\n\n");
    write(u"plain"_qs, "Just text\n");
    write(u"open"_qs, "---\nname: x\nno closing line\n");
    EXPECT_EQ(DiagnosticCommands::resourceSkillText(u"front"_qs, resources.path()), u"Body text"_qs);
    EXPECT_EQ(DiagnosticCommands::resourceSkillText(u"plain"_qs, resources.path()), u"Just text\n"_qs);
    EXPECT_EQ(DiagnosticCommands::resourceSkillText(u"open"_qs, resources.path()),
              u"---\nname: x\nno closing line\n"_qs);
    EXPECT_EQ(DiagnosticCommands::resourceSkillText(u"missing"_qs, resources.path()), QString());
    EXPECT_EQ(DiagnosticCommands::resourceSkillText(u"front"_qs, resources.path() + u"/nowhere"_qs), QString());
}

} // namespace
} // namespace vantle::test
