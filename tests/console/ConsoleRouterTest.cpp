/*
 * These tests drive the routing of a console line through a PythonBridge to a fake runtime, which
 * is given its reply beforehand and records the calls it receives. A test sets the reply to
 * agent_ios.route, sends a line, and then checks both the answer and the recorded calls. An empty
 * optional stands for every case without a decision: no key, no usable marker, or a failed run.
 * The last test takes the key from the secret store by name and also checks which thread reads it.
 */
#include "config/SettingsStore.h"
#include "console/ConsoleLineClassification.h"
#include "runtime/ConsoleRouter.h"
#include "runtime/PythonBridge.h"
#include "secrets/SecretStore.h"
#include "support/FakeRuntime.h"
#include "support/QtPrinters.h"
#include "support/SettingsKeychain.h"
#include "support/TempProject.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

class ConsoleRouterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString folder = project.path();
        bridge.setWorkingFolderProvider([folder] { return folder; });
    }
    std::optional<QString> route(const QString &line, const QString &key)
    {
        // waitFor runs an event loop until the coroutine is done, so the tests can compare a plain
        // value.
        return QCoro::waitFor(routeLineViaAgentRuntime(bridge, line, consoleCommandWordList(), key));
    }

    // Members are built in this order and destroyed in reverse, so the fake runtime is there
    // before the bridge and outlives it.
    FakeRuntime runtime;
    TempProject project;
    PythonBridge bridge;
};

} // namespace

TEST_F(ConsoleRouterTest, without_a_decision_model_key_the_runtime_is_not_asked)
{
    // The reply is set so that a call made by mistake would answer "agent" instead of failing
    // unnoticed.
    runtime.setAnswer(u"agent_ios.route"_qs, u"@@ROUTE@@ agent\n"_qs);
    EXPECT_EQ(route(u"find crashes"_qs, QString()), std::nullopt);
    EXPECT_EQ(bridge.generation(), 0);
    EXPECT_TRUE(runtime.calls(u"agent_ios"_qs, u"route"_qs).isEmpty());
}

TEST_F(ConsoleRouterTest, the_first_usable_marker_line_decides)
{
    struct Case
    {
        QString reply;
        std::optional<QString> answer;
    };
    // The blank after the marker is optional. A marker line with an unknown word is passed over,
    // so "maybe" gives way to the later "agent".
    const Case cases[] = {
        {u"@@ROUTE@@ shell\n"_qs, u"shell"_qs},
        {u"@@ROUTE@@shell\n"_qs, u"shell"_qs},
        {u"thinking…\n@@ROUTE@@ maybe\n@@ROUTE@@ agent\n"_qs, u"agent"_qs},
        {u"@@ROUTE@@ \n"_qs, std::nullopt},
        {u"no marker at all\n"_qs, std::nullopt},
    };
    for (const Case &c : cases) {
        runtime.setAnswer(u"agent_ios.route"_qs, c.reply);
        EXPECT_EQ(route(u"grep main src"_qs, u"key"_qs), c.answer) << c.reply.toStdString();
    }
}

TEST_F(ConsoleRouterTest, sends_the_line_and_the_sorted_command_words_in_base64)
{
    runtime.setAnswer(u"agent_ios.route"_qs, u"@@ROUTE@@ agent\n"_qs);
    const QString line = u"echo \"quoted\" ünïcode"_qs;
    EXPECT_EQ(route(line, u"key"_qs), u"agent"_qs);
    const auto calls = runtime.calls(u"agent_ios"_qs, u"route"_qs);
    ASSERT_EQ(calls.size(), 1);
    const QJsonArray args = calls.first().value(u"args"_qs).toArray();
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(args.at(0).toString().toLatin1())), line);
    // The list is sorted here because the runtime receives it sorted and joined with commas,
    // whatever order consoleCommandWordList returns.
    QStringList words = consoleCommandWordList();
    words.sort();
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(args.at(1).toString().toLatin1())), words.join(u','));
}

TEST_F(ConsoleRouterTest, a_bridge_failure_is_no_answer)
{
    runtime.setAnswer(u"agent_ios.route"_qs, QJsonObject{{u"steps"_qs, QJsonArray{QJsonObject{{u"exit"_qs, 3}}}}});
    EXPECT_EQ(route(u"grep main src"_qs, u"key"_qs), std::nullopt);
}

// A keyring slow to answer would hold up the window at every shell-like
// line: the key is named there and read on a worker.
TEST_F(ConsoleRouterTest, the_decision_model_key_is_read_off_the_window_thread)
{
    struct Case
    {
        QString storedKey;
        std::optional<QString> answer;
        qsizetype routeCalls;
    };
    const Case cases[] = {{u"uxo-key-1"_qs, u"agent"_qs, 1}, {QString(), std::nullopt, 0}};
    runtime.setAnswer(u"agent_ios.route"_qs, u"@@ROUTE@@ agent\n"_qs);
    const QString name = SettingsStore::uxoKeySecretName();
    const std::shared_ptr<SettingsKeychain> keychain = SettingsKeychain::install();
    // The guard runs on every way out of the test, so neither the test keychain nor the stored key
    // reaches a later test.
    const auto cleanup = qScopeGuard([&] {
        SettingsKeychain::uninstall();
        deleteSecret(name);
    });
    // The runtime's record is not cleared between cases, so the expected count is a running total:
    // 1 after the first case and 1 + 0 = 1 after the second.
    qsizetype calls = 0;
    for (const Case &c : cases) {
        if (c.storedKey.isEmpty())
            deleteSecret(name);
        else
            writeSecret(c.storedKey, name);
        // Cleared after the store has been set up, so that only reads made by the routing are
        // counted.
        keychain->clearReads();
        const std::optional<QString> answer
            = QCoro::waitFor(routeLineReadingKey(bridge, u"grep main src"_qs, consoleCommandWordList(), name));

        EXPECT_EQ(answer, c.answer) << c.storedKey.toStdString();
        calls += c.routeCalls;
        EXPECT_EQ(runtime.calls(u"agent_ios"_qs, u"route"_qs).size(), calls) << c.storedKey.toStdString();
        EXPECT_EQ(keychain->readsOnWindowThread(), QStringList()) << c.storedKey.toStdString();
        // Without this check, the one above would also pass if the key were never read at all. The
        // read is expected even when no key is stored.
        EXPECT_TRUE(keychain->readsElsewhere().contains(name)) << c.storedKey.toStdString();
    }
}
