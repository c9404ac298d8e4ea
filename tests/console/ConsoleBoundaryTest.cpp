#include "DispatcherTestSupport.h"

#include "config/AccountScope.h"
#include "config/SettingsStore.h"
#include "extensions/MarketplaceStore.h"
#include "platform/UserDefaults.h"
#include "runtime/AgentConfiguration.h"
#include "runtime/AgentRunner.h"
#include "secrets/SecretStore.h"

#include <QFuture>
#include <QMutex>
#include <QSemaphore>
#include <QUuid>

#include <optional>

namespace vantle::test {
namespace {

// Console lines that read or change the window's stores run while the
// window's thread is held on purpose: each completes without it, and what
// it changes comes back as effects of its reply.
class ConsoleBoundaryTest : public DispatcherTest
{
protected:
    void SetUp() override
    {
        setActiveAccountScope(windowSettings.scope,
                              u"acct-boundary-"_qs + QUuid::createUuid().toString(QUuid::Id128).left(12));
        QCoreApplication::processEvents();
        DispatcherTest::SetUp();
        SettingsStore &settings = windowSettings.settings;
        settings.selectProvider(Provider::claude);
        settings.setModel(u"claude-sonnet-4-6"_qs);
        settings.setAPIKey(u"sk-ant-EDGE"_qs, Provider::claude);
        parts.agent = std::make_unique<AgentRunner>(AgentRunSeams{});
        runtime.setAnswer(u"agent_ios.send"_qs, u"Looked."_qs);
        scopedDefaults().remove(QString::fromLatin1(MarketplaceStore::kList));
        stores.marketplaces.load();
    }
    void TearDown() override
    {
        DispatcherTest::TearDown();
        scopedDefaults().remove(QString::fromLatin1(MarketplaceStore::kList));
        stores.marketplaces.load();
        deleteSecret(scopedSecretName(u"claude"_qs));
    }

    ConsoleSnapshot snapshot() override
    {
        const AgentConfigSources sources;
        ConsoleSnapshot snapshot;
        snapshot.settings = AgentConfiguration::snapshot(windowSettings.settings, sources);
        snapshot.inputs = AgentConfiguration::gatherInputs(sources);
        return snapshot;
    }

    std::shared_ptr<const ConsoleWindowState> windowState() override
    {
        auto state = std::make_shared<ConsoleWindowState>(*DispatcherTest::windowState());
        state->totalTokens = 1234;
        state->pendingCrash = CrashReporter::Pending{u"ID"_qs, QDateTime::currentDateTime(), u"sentinel"_qs, {}, {}, {}};
        CustomCommand deploy = CustomCommand::made();
        deploy.name = u"deploy"_qs;
        deploy.prompt = u"Deploy %ARGS%"_qs;
        state->customCommands = {deploy};
        return state;
    }

    // The reply of a line sent while this thread, the window's, waits for
    // it and handles no event meanwhile; none when it never came.
    std::optional<ConsoleReply> runWhileWindowHeld(const QString &line)
    {
        QSemaphore answered;
        QFuture<ConsoleReply> future = post(line);
        // Released on the console's thread as the reply is given.
        QFuture<void> released = future.then(QtFuture::Launch::Sync, [&answered](const ConsoleReply &) {
            answered.release();
        });
        if (!answered.tryAcquire(1, 30000))
            return std::nullopt;
        return future.result();
    }
};

TEST_F(ConsoleBoundaryTest, lines_that_read_or_change_window_state_complete_while_the_window_is_held)
{
    struct Row
    {
        QString line;
        QString shows;
        std::optional<ConsoleEffect> effect;
        // Handed over as the line's agent run starts, not with its reply.
        bool asRunStarts = false;
    };
    const QList<Row> rows{
        {u"/cost"_qs, u"1.2k"_qs, std::nullopt},
        {u"/plugins"_qs, u"Slash Commands"_qs, std::nullopt},
        {u"/mcp"_qs, u"No MCP servers configured"_qs, std::nullopt},
        {u"/skills"_qs, u"No skills yet"_qs, std::nullopt},
        {u"/doctor"_qs, u"Python runtime"_qs, std::nullopt},
        {u"/plugin marketplace add o/r mk"_qs, u"Marketplace registered"_qs,
         ConsoleEffects::RegisterMarketplace{u"o"_qs, u"r"_qs, u"mk"_qs}},
        {u"/deploy now"_qs, u"Looked."_qs, std::nullopt},
        {u"/crash"_qs, u"Looked."_qs, ConsoleEffects::DismissCrash{}, true},
        {u"ui new login"_qs, u"Created a blank screen"_qs, ConsoleEffects::NewDesignScreen{u"login"_qs}},
        {u"ui clear"_qs, u"Cleared the Design tab."_qs, ConsoleEffects::ClearDesign{}},
        {u"ui clear && echo done"_qs, u"done"_qs, ConsoleEffects::ClearDesign{}},
    };
    // Effects handed over as an agent run starts, on the console's thread.
    QMutex startedLock;
    QList<ConsoleEffect> startEffects;
    QObject scope;
    QObject::connect(
        &console(), &CommandDispatcher::agentRunStarted, &scope,
        [&](const AgentRunStart &start) {
            QMutexLocker locked(&startedLock);
            startEffects += start.effects;
        },
        Qt::DirectConnection);
    for (const Row &row : rows) {
        {
            QMutexLocker locked(&startedLock);
            startEffects.clear();
        }
        const std::optional<ConsoleReply> reply = runWhileWindowHeld(row.line);
        ASSERT_TRUE(reply.has_value()) << row.line.toStdString();
        EXPECT_TRUE(reply->plainText().contains(row.shows)) << row.line.toStdString();
        QMutexLocker locked(&startedLock);
        if (row.effect)
            EXPECT_TRUE((row.asRunStarts ? startEffects : reply->effects).contains(*row.effect))
                << row.line.toStdString();
    }
    EXPECT_TRUE(stores.marketplaces.marketplaces().isEmpty()) << "the console wrote no store itself";
}

TEST_F(ConsoleBoundaryTest, the_window_applies_the_effects_when_the_reply_reaches_it)
{
    const std::optional<ConsoleReply> reply = runWhileWindowHeld(u"/plugin marketplace add o/r mk"_qs);
    ASSERT_TRUE(reply.has_value());
    applyEffects(reply->effects);
    ASSERT_EQ(stores.marketplaces.marketplaces().size(), 1);
    EXPECT_EQ(stores.marketplaces.marketplaces().first().alias, u"mk"_qs);
    // The next line is sent with the store as it is now.
    EXPECT_TRUE(pageOf(run(u"/plugin marketplace list"_qs)).contains(u"mk"_qs));
}

} // namespace
} // namespace vantle::test
