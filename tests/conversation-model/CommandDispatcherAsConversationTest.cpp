/*
 * Puts a console through its paces as a conversation does, through the ConversationDispatcher
 * interface: typed replies, the notice of an agent run, and a stop. The fixture points the runtime
 * lookup at a fake runtime and builds one PythonBridge, which the consoles started in a test
 * share. A line goes in as a ConsoleRequest with a snapshot of the project, and its ConsoleReply
 * comes back from the console's own thread. The bridge has to outlast the consoles, so teardown
 * waits for retired ones before it lets go of the bridge.
 */
#include "AgentTurnSupport.h"

#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QCoro/QCoroTask>
#include <QThread>

using namespace vantle::test;

namespace {

// A conversation's console as the conversation holds it: through its
// dispatcher interface, on a thread of its own.
class CommandDispatcherAsConversationTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        ChildEnvironment::resetForTesting();
        // The runtime is looked up where the fake runtime just pointed, whatever ran before.
        AppPaths::overrideForTesting(testHome());
        bridge = std::make_unique<PythonBridge>();
        const QString folder = project.path();
        // The folder is held by value, so the provider reads no fixture member on whatever thread
        // it is called.
        bridge->setWorkingFolderProvider([folder] { return folder; });
    }
    void TearDown() override
    {
        // The bridge goes next: a console line still running is let finish first.
        CommandDispatcher::waitForRetired(30000);
        bridge.reset();
        ChildEnvironment::resetForTesting();
        ProjectFixture::TearDown();
    }

    ConsoleRequest request(const QString &line) const { return ConsoleRequest{line, agentSnapshot(project.path())}; }

    // Built together with the fixture, so it is in place before SetUp looks the runtime up.
    FakeRuntime runtime;
    std::unique_ptr<PythonBridge> bridge;
};

} // namespace

TEST_F(CommandDispatcherAsConversationTest, each_dispatcher_is_a_console_of_its_own_with_typed_replies)
{
    const CommandDispatcher::Handle firstConsole = CommandDispatcher::start(*bridge);
    const CommandDispatcher::Handle secondConsole = CommandDispatcher::start(*bridge);
    ConversationDispatcher &first = *firstConsole;
    ConversationDispatcher &second = *secondConsole;

    const ConsoleReply echo = QCoro::waitFor(first.run(request(u"echo hello"_qs)));
    ASSERT_EQ(echo.parts.size(), 1);
    EXPECT_EQ(echo.parts[0].kind, ReplyPart::Kind::card);
    // The match runs up to the closing tag, so the line break that echo normally prints is not in
    // the card.
    EXPECT_TRUE(echo.parts[0].content.contains(u">hello</pre>"_qs));
    EXPECT_FALSE(echo.agentRan);
    EXPECT_TRUE(echo.actions.isEmpty());
    EXPECT_FALSE(echo.error);

    const ConsoleReply clear = QCoro::waitFor(second.run(request(u"clear"_qs)));
    EXPECT_TRUE(clear.clearScreen);
    EXPECT_TRUE(clear.parts.isEmpty());

    // Three different threads: one for each console, and the test's own.
    EXPECT_NE(firstConsole->thread(), secondConsole->thread());
    EXPECT_NE(firstConsole->thread(), QThread::currentThread());
}

TEST_F(CommandDispatcherAsConversationTest, an_agent_request_is_announced_on_the_callers_thread_before_its_reply)
{
    runtime.setAnswer(u"agent_ios.send"_qs, u"Hello"_qs);
    // The two counts add up to the baseline expected below: 1200 + 34 = 1234.
    project.write(u".vantle/live_usage.json"_qs, R"({"cumulative_input":1200,"cumulative_output":34})");
    project.write(u".vantle/cancel.flag"_qs, "");
    CommandDispatcher::Parts parts;
    parts.agent = std::make_unique<AgentRunner>();
    const CommandDispatcher::Handle console = CommandDispatcher::start(*bridge, std::move(parts));
    ConversationDispatcher &dispatcher = *console;
    QList<AgentRunStart> starts;
    bool replied = false;
    bool repliedBeforeAnnouncement = false;
    dispatcher.setAgentRunStartedHandler([&](const AgentRunStart &start) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        // A true value here would mean the notice came only after the agent's reply had been
        // handled.
        repliedBeforeAnnouncement = replied;
        starts.append(start);
    });

    // One second of slack, so a start time cut to whole seconds still passes.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // The coroutine uses its captures by reference. They stay alive because waitFor returns only
    // when the task is done.
    QCoro::waitFor([&]() -> QCoro::Task<> {
        // The built-in goes first: with one start counted at the end, it must have been announced
        // by the agent line and not by pwd.
        const ConsoleReply builtIn = co_await dispatcher.run(request(u"pwd"_qs));
        EXPECT_FALSE(builtIn.agentRan);
        const ConsoleReply agent = co_await dispatcher.run(request(u"agent say hello"_qs));
        replied = true;
        EXPECT_TRUE(agent.agentRan);
    }());

    ASSERT_EQ(starts.size(), 1);
    EXPECT_FALSE(repliedBeforeAnnouncement);
    EXPECT_EQ(starts[0].projectRoot, project.path());
    EXPECT_GE(starts[0].freshSince, before);
    EXPECT_EQ(starts[0].tokenBaseline, 1234);
    EXPECT_FALSE(project.exists(u".vantle/cancel.flag"_qs)); // cleared before the request went out
}

TEST_F(CommandDispatcherAsConversationTest, stop_ends_a_command_that_never_ends)
{
    project.write(u"log.txt"_qs, "so far\n");
    const CommandDispatcher::Handle console = CommandDispatcher::start(*bridge);
    ConversationDispatcher &dispatcher = *console;
    // post gives a future at once, which leaves this thread free to poll and to call stop.
    QFuture<ConsoleReply> line
        = console->post(request(u"env sh -c 'cat log.txt; touch started; exec tail -f log.txt'"_qs));
    // The file is touched after cat has finished, so the text is already written when the stop
    // arrives.
    ASSERT_TRUE(pollUntil([&] { return project.exists(u"started"_qs); }, 30000));
    dispatcher.stop();
    // tail -f never ends by itself: only the stop can finish the line.
    ASSERT_TRUE(pollUntil([&] { return line.isFinished(); }, 30000));
    EXPECT_TRUE(line.result().plainText().contains(u"so far"_qs));
}
