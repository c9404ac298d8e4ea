#include "DispatcherTestSupport.h"

#include "console/HookFiring.h"
#include "extensions/HookStore.h"
#include "runtime/AgentConfiguration.h"
#include "runtime/AgentRunner.h"
#include "config/AccountScope.h"
#include "secrets/SecretStore.h"
#include "config/SettingsStore.h"

#include <QJsonArray>
#include <QUuid>

namespace vantle::test {
namespace {

// Prompt hooks fired by a console with the agent runner, on its own bridge to
// the fake runtime; the hooks live in a store of a fresh account scope.
class HookFiringTest : public DispatcherTest
{
protected:
    void SetUp() override
    {
        setActiveAccountScope(windowSettings.scope,
                              QStringLiteral("acct-hooks-") + QUuid::createUuid().toString(QUuid::Id128).left(12));
        QCoreApplication::processEvents();
        DispatcherTest::SetUp();
        SettingsStore &settings = windowSettings.settings;
        settings.selectProvider(Provider::claude);
        settings.setModel(QStringLiteral("claude-sonnet-4-6"));
        settings.setAPIKey(QStringLiteral("sk-ant-HOOK"), Provider::claude);
        settings.setUxoKey(QString());
        store = std::make_unique<HookStore>(windowSettings.scope);
        AgentRunSeams seams;
        seams.fireSessionStartHooks = HookFiring::seam(HookEvent::sessionStart);
        seams.fireAfterReplyHooks = HookFiring::seam(HookEvent::afterAgentReply);
        parts.agent = std::make_unique<AgentRunner>(std::move(seams));
    }
    void TearDown() override
    {
        DispatcherTest::TearDown();
        store.reset();
        deleteSecret(scopedSecretName(QStringLiteral("claude")));
    }

    ConsoleSnapshot snapshot() override
    {
        AgentConfigSources sources;
        ConsoleSnapshot snapshot;
        snapshot.settings = AgentConfiguration::snapshot(windowSettings.settings, sources);
        snapshot.inputs = AgentConfiguration::gatherInputs(sources);
        return snapshot;
    }

    // The hooks of this test's store, as the window hands them over with a line.
    std::shared_ptr<const ConsoleWindowState> windowState() override
    {
        auto state = std::make_shared<ConsoleWindowState>();
        state->hooks = store->hooks();
        return state;
    }

    void addHook(const QString &prompt, HookEvent event, bool enabled = true)
    {
        Hook hook = Hook::made();
        hook.name = prompt;
        hook.prompt = prompt;
        hook.event = event;
        hook.enabled = enabled;
        store->upsert(hook);
    }

    // The prompts the runtime received, in order.
    QStringList sentPrompts() const
    {
        QStringList prompts;
        for (const QJsonObject &call : runtime.calls(u"agent_ios"_qs, u"send"_qs)) {
            const QString encoded = call.value(u"args"_qs).toArray().at(0).toString();
            prompts.append(QString::fromUtf8(QByteArray::fromBase64(encoded.toLatin1())));
        }
        return prompts;
    }

    int hookDepth()
    {
        QFuture<int> depth = console().ask([](CommandDispatcher &dispatcher) { return dispatcher.hookDepth(); });
        EXPECT_TRUE(waitUntil([&] { return depth.isFinished(); }));
        return depth.result();
    }

    std::unique_ptr<HookStore> store;
};

TEST_F(HookFiringTest, enabled_after_reply_hooks_run_in_order_and_only_the_typed_reply_shows)
{
    addHook(u"run the tests"_qs, HookEvent::afterAgentReply);
    addHook(u"never sent"_qs, HookEvent::afterAgentReply, false);
    addHook(u"update the changelog"_qs, HookEvent::afterAgentReply);
    runtime.setAnswer(u"agent_ios.send"_qs,
                      QJsonArray{u"Typed reply"_qs, u"First hook reply"_qs, u"Second hook reply"_qs, u"Later"_qs});

    const ConsoleReply reply = run(u"agent build the page"_qs);

    EXPECT_EQ(sentPrompts(), (QStringList{u"build the page"_qs, u"run the tests"_qs, u"update the changelog"_qs}))
        << "hook runs fire no hooks of their own";
    ASSERT_EQ(reply.parts.size(), 1);
    EXPECT_TRUE(pageOf(reply).contains(u"Typed reply"_qs));
    EXPECT_FALSE(pageOf(reply).contains(u"hook reply"_qs));
    EXPECT_EQ(hookDepth(), 0);
}

TEST_F(HookFiringTest, a_session_start_hook_runs_before_the_first_prompt_and_again_after_a_reset)
{
    addHook(u"read the conventions"_qs, HookEvent::sessionStart);
    runtime.setAnswer(u"agent_ios.send"_qs, u"ok"_qs);

    run(u"agent one"_qs);
    run(u"agent two"_qs);
    run(u"agent reset"_qs);
    run(u"agent three"_qs);

    EXPECT_EQ(sentPrompts(),
              (QStringList{u"read the conventions"_qs, u"one"_qs, u"two"_qs, u"read the conventions"_qs, u"three"_qs}));
}

TEST_F(HookFiringTest, a_failing_hook_run_stops_neither_the_next_hook_nor_the_reply)
{
    addHook(u"crash"_qs, HookEvent::afterAgentReply);
    addHook(u"after the crash"_qs, HookEvent::afterAgentReply);
    runtime.setAnswer(u"agent_ios.send"_qs,
                      QJsonArray{u"Typed reply"_qs,
                                 QJsonObject{{u"steps"_qs, QJsonArray{QJsonObject{{u"exit"_qs, 3}}}}},
                                 u"Recovered"_qs});

    const ConsoleReply reply = run(u"agent go"_qs, 30000);

    EXPECT_EQ(sentPrompts(), (QStringList{u"go"_qs, u"crash"_qs, u"after the crash"_qs}));
    EXPECT_TRUE(pageOf(reply).contains(u"Typed reply"_qs));
    EXPECT_EQ(reply.error, std::nullopt) << "a hook's failure text is dropped";
    EXPECT_EQ(hookDepth(), 0);
}

TEST_F(HookFiringTest, a_context_without_a_console_depth_fires_nothing)
{
    addHook(u"hook"_qs, HookEvent::afterAgentReply);
    PythonBridge unused;
    ConsoleSnapshot withHook;
    withHook.window = windowState();
    AgentRunContext context{unused, withHook, {}};
    struct CountingRunner : AgentRunHandler
    {
        int runs = 0;
        ConsoleReply runAgent(AgentRunContext &, const QStringList &, bool, bool) override
        {
            return ++runs, ConsoleReply();
        }
        ConsoleReply runAction(AgentRunContext &, const QString &) override { return {}; }
        ConsoleReply runLoop(AgentRunContext &, const QStringList &) override { return {}; }
    } runner;
    HookFiring::fire(HookEvent::afterAgentReply, runner, context);
    EXPECT_EQ(runner.runs, 0);
    int depth = 1;
    context.hookDepth = &depth;
    HookFiring::fire(HookEvent::afterAgentReply, runner, context);
    EXPECT_EQ(runner.runs, 0) << "inside a firing";
    depth = 0;
    HookFiring::fire(HookEvent::afterAgentReply, runner, context);
    EXPECT_EQ(runner.runs, 1);
    EXPECT_EQ(depth, 0);
}

} // namespace
} // namespace vantle::test
