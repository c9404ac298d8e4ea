#include "DispatcherTestSupport.h"

#include "runtime/AgentRunHandler.h"
#include "console/ConsoleLineClassification.h"
#include "support/HostileProject.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QMutex>

#include <thread>

using namespace vantle::test;

namespace {

// Records what the agent family was asked, from the dispatcher's thread.
struct AgentCalls
{
    QMutex mutex;
    QList<QStringList> agent;
    QList<bool> plans;
    QStringList actions;
    QList<QStringList> loops;
    // What an agent line answers; a text part when unset.
    std::optional<ConsoleReply> reply;
};

class RecordingAgent : public AgentRunHandler
{
public:
    explicit RecordingAgent(std::shared_ptr<AgentCalls> calls)
        : m_calls(std::move(calls))
    {
    }
    ConsoleReply runAgent(AgentRunContext &, const QStringList &words, bool plan, bool) override
    {
        QMutexLocker lock(&m_calls->mutex);
        m_calls->agent.append(words);
        m_calls->plans.append(plan);
        ConsoleReply reply = m_calls->reply.value_or(ConsoleReply::text(u"agent answered"_qs));
        reply.agentRan = true;
        return reply;
    }
    ConsoleReply runAction(AgentRunContext &, const QString &payload) override
    {
        QMutexLocker lock(&m_calls->mutex);
        m_calls->actions.append(payload);
        return ConsoleReply::text(payload.isEmpty() ? u"No action."_qs : u"action"_qs);
    }
    ConsoleReply runLoop(AgentRunContext &, const QStringList &words) override
    {
        QMutexLocker lock(&m_calls->mutex);
        m_calls->loops.append(words);
        return ConsoleReply::text(u"loop"_qs);
    }

private:
    std::shared_ptr<AgentCalls> m_calls;
};

class CommandDispatcherTest : public DispatcherTest
{
protected:
    void SetUp() override
    {
        DispatcherTest::SetUp();
        parts.agent = std::make_unique<RecordingAgent>(calls);
    }
    std::shared_ptr<AgentCalls> calls = std::make_shared<AgentCalls>();
};

} // namespace

TEST_F(CommandDispatcherTest, small_built_ins_answer_inside_the_routing_step)
{
    struct Case
    {
        QString line;
        QString output; // plain output of the card; "" means the empty result
    };
    const Case cases[] = {
        {u"echo hello   world"_qs, u"hello world"_qs},
        {u"echo -n hi"_qs, u"hi"_qs},
        {u"echo -n"_qs, QString()},
        {u"echo"_qs, QString()},
        {u"   "_qs, QString()},
        {u"pwd"_qs, project.path()},
        {u"agnt"_qs, u"❓ 'agnt' isn't a command. Did you mean 'agent'?   ·   Type 'help' to see everything."_qs},
        {u"man"_qs, u"Usage: man <command>   ·   or `help commands` for the list."_qs},
        {u"man frobnicate"_qs,
         u"No manual page for 'frobnicate'. Try `help commands` for the list of built-in commands."_qs},
    };
    for (const Case &c : cases) {
        const ConsoleReply reply = run(c.line);
        if (c.output.isEmpty()) {
            EXPECT_EQ(reply, ConsoleReply()) << c.line.toStdString();
            continue;
        }
        ASSERT_EQ(reply.parts.size(), 1) << c.line.toStdString();
        EXPECT_EQ(reply.parts.first().kind, ReplyPart::Kind::card) << c.line.toStdString();
        EXPECT_EQ(cardOutput(reply), c.output) << c.line.toStdString();
        EXPECT_FALSE(reply.agentRan || reply.clearScreen) << c.line.toStdString();
    }
    const ConsoleReply cleared = run(u"clear"_qs);
    EXPECT_TRUE(cleared.clearScreen);
    EXPECT_TRUE(cleared.parts.isEmpty());
    EXPECT_EQ(cardHeader(run(u"agnt"_qs)), u"$ agnt"_qs);
    EXPECT_EQ(cardHeader(run(u"man"_qs)), u"$ man"_qs);
}

TEST_F(CommandDispatcherTest, agent_family_gets_exactly_the_words)
{
    EXPECT_EQ(cardOutput(run(u"  agent   build   it  "_qs)), u"agent answered"_qs);
    run(u"plan the parser"_qs);
    run(u"agnt build it"_qs);
    run(u"fix the login page"_qs);
    run(u"__action"_qs);
    run(u"__action QUJD"_qs);
    run(u"loop make   tests"_qs);
    QMutexLocker lock(&calls->mutex);
    ASSERT_EQ(calls->agent.size(), 4);
    EXPECT_EQ(calls->agent[0], (QStringList{u"build"_qs, u"it"_qs}));
    EXPECT_EQ(calls->agent[1], (QStringList{u"the"_qs, u"parser"_qs}));
    EXPECT_TRUE(calls->plans[1]);
    EXPECT_EQ(calls->agent[2], (QStringList{u"agnt"_qs, u"build"_qs, u"it"_qs}));
    EXPECT_EQ(calls->agent[3], (QStringList{u"fix"_qs, u"the"_qs, u"login"_qs, u"page"_qs}));
    EXPECT_EQ(calls->actions, (QStringList{QString(), u"QUJD"_qs}));
    EXPECT_EQ(calls->loops, (QList<QStringList>{{u"make"_qs, u"tests"_qs}}));
}

TEST_F(CommandDispatcherTest, each_reply_says_whether_the_agent_ran)
{
    EXPECT_TRUE(run(u"agent go"_qs).agentRan);
    EXPECT_FALSE(run(u"echo x"_qs).agentRan);
    // A pipeline ran the agent when any of its stages did.
    EXPECT_TRUE(run(u"echo x; agent go"_qs).agentRan);
    EXPECT_FALSE(run(u"echo x; echo y"_qs).agentRan);
    // A loop and a suggested action run the agent, but not as a prompt: their
    // replies are not spoken.
    for (const QString &line : {u"loop make tests"_qs, u"__action QUJD"_qs, u"echo x; loop make tests"_qs}) {
        const ConsoleReply reply = run(line);
        EXPECT_TRUE(reply.agentWorked && !reply.agentRan) << line.toStdString();
    }
}

TEST_F(CommandDispatcherTest, a_typed_request_runs_as_its_kind_says)
{
    const auto reply = [&](const QString &line, TurnKind kind) {
        ConsoleRequest typed = request(line);
        typed.kind = kind;
        QFuture<ConsoleReply> future = console().post(typed);
        EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, 15000)) << line.toStdString();
        return future.resultCount() > 0 ? future.result() : ConsoleReply();
    };
    EXPECT_TRUE(reply(u"grep todo notes"_qs, TurnKind::agentRequest).agentRan);
    EXPECT_TRUE(reply(u"QUJD"_qs, TurnKind::suggestedAction).agentWorked);
    EXPECT_FALSE(reply(u"echo typed"_qs, TurnKind::typed).agentRan);
    QMutexLocker lock(&calls->mutex);
    EXPECT_EQ(calls->agent, (QList<QStringList>{{u"grep"_qs, u"todo"_qs, u"notes"_qs}}));
    EXPECT_EQ(calls->actions, QStringList{u"QUJD"_qs});
}

TEST_F(CommandDispatcherTest, a_pipeline_stage_reads_the_plain_text_of_its_reply)
{
    // An agent stage's reply: a card with markup and an entity, a text part
    // and a picture; only the card's words and the text pass on.
    ConsoleReply agentReply = ConsoleReply::card(cardPage(u"<p>alpha &amp;lt; beta</p><p>second</p>"_qs));
    agentReply.parts.append(ReplyPart::text(u"third"_qs));
    agentReply.parts.append(ReplyPart::image(u"shot.png"_qs));
    calls->reply = agentReply;

    EXPECT_EQ(agentReply.plainText(), u"alpha &lt; beta\nsecond\nthird"_qs);
    const ConsoleReply redirected = run(u"agent go > out.txt"_qs);
    EXPECT_TRUE(redirected.parts.isEmpty()) << ::testing::PrintToString(redirected);
    EXPECT_TRUE(redirected.agentRan);
    EXPECT_EQ(project.read(u"out.txt"_qs), "alpha &lt; beta\nsecond\nthird\n");

    const ConsoleReply piped = run(u"agent go | wc -l"_qs);
    ASSERT_EQ(piped.parts.size(), 1);
    EXPECT_EQ(cardHeader(piped), u"$ "_qs);
    EXPECT_EQ(cardOutput(piped), u"3"_qs);
    EXPECT_EQ(cardOutput(run(u"agent go | grep -c shot"_qs)), u"0"_qs) << "an image part prints nothing";
    QMutexLocker lock(&calls->mutex);
    EXPECT_EQ(calls->agent.size(), 3);
}

TEST_F(CommandDispatcherTest, command_words_without_a_row_go_to_the_shell_in_the_project_root)
{
    project.write(u"a.txt"_qs, "alpha\n");
    project.mkdir(u"src"_qs);
    // "Clear" matches no row (case-sensitive) but is a command word.
    const ConsoleReply clear = run(u"Clear"_qs);
    EXPECT_EQ(cardHeader(clear), u"$ Clear"_qs);
    // The line reaches the shell as typed, wildcard and all.
    EXPECT_EQ(runPlain(u"grep alpha *.txt"_qs), u"alpha\n"_qs);
    // The shell runs in the project root with the project as HOME, even after a cd.
    EXPECT_TRUE(run(u"cd src"_qs).isEmpty());
    EXPECT_EQ(runPlain(u"printenv PWD"_qs), project.path() + u'\n');
    EXPECT_EQ(runPlain(u"printenv HOME"_qs), project.path() + u'\n');
    EXPECT_EQ(runPlain(u"printenv PYTHONNOUSERSITE"_qs), u"1\n"_qs);
    EXPECT_EQ(runPlain(u"env false"_qs), u"env: command not found"_qs);
    EXPECT_TRUE(run(u"env true"_qs).isEmpty());
}

TEST_F(CommandDispatcherTest, operators_slashes_and_questions_route_as_their_class)
{
    project.write(u"xfile.txt"_qs, "");
    // A pipeline and a one-stage redirect line run as pipelines.
    EXPECT_EQ(cardOutput(run(u"ls -la | grep xfile"_qs)).count(u"xfile.txt"_qs), 1);
    EXPECT_TRUE(run(u"echo hi > out.txt"_qs).isEmpty());
    EXPECT_EQ(project.read(u"out.txt"_qs), "hi\n");
    // A single stage without a redirect runs as the line it is.
    EXPECT_EQ(cardOutput(run(u"echo a & b"_qs)), u"a & b"_qs);
    // Lines beginning with "/" are slash commands, never pipelines: the pipe
    // reaches the review request as part of its arguments.
    run(u"/review src | tail"_qs);
    {
        QMutexLocker lock(&calls->mutex);
        ASSERT_FALSE(calls->agent.isEmpty());
        EXPECT_TRUE(calls->agent.last().value(0).endsWith(u"prioritized list. src | tail"_qs));
    }
    // Natural language with a pipe goes to the agent.
    EXPECT_EQ(cardOutput(run(u"what does a | b mean in the shell?"_qs)), u"agent answered"_qs);
}

TEST_F(CommandDispatcherTest, unbuilt_families_answer_with_a_card_naming_the_command)
{
    for (const QString &line : {u"pip install x"_qs}) {
        const QString word = line.section(u' ', 0, 0);
        const ConsoleReply result = run(line);
        ASSERT_EQ(result.parts.size(), 1) << line.toStdString();
        EXPECT_EQ(cardHeader(result), u"$ "_qs + word) << line.toStdString();
        EXPECT_TRUE(cardOutput(result).contains(word + u": not available yet"_qs)) << line.toStdString();
    }
}

TEST_F(CommandDispatcherTest, cd_keeps_to_the_project_folder)
{
    project.mkdir(u"src/deep"_qs);
    project.write(u"notes.txt"_qs, "x");
    struct Case
    {
        QString line;
        QString output;
        QString pwd;
    };
    const QString root = project.path();
    const Case cases[] = {
        {u"cd src"_qs, QString(), root + u"/src"_qs},
        {u"cd deep"_qs, QString(), root + u"/src/deep"_qs},
        {u"cd"_qs, QString(), root},
        {u"cd ~/src"_qs, QString(), root + u"/src"_qs},
        {u"cd ~"_qs, QString(), root},
        {u"cd .."_qs, u"cd: ..: outside the project — the project folder is the top level (cd ~ to return)"_qs, root},
        {u"cd /etc"_qs, u"cd: /etc: outside the project — the project folder is the top level (cd ~ to return)"_qs,
         root},
        {u"cd nothing-here"_qs, u"cd: nothing-here: No such file or directory"_qs, root},
        {u"cd notes.txt"_qs, u"cd: notes.txt: No such file or directory"_qs, root},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(runPlain(c.line), c.output) << c.line.toStdString();
        EXPECT_EQ(runPlain(u"pwd"_qs), c.pwd) << c.line.toStdString();
    }
}

TEST_F(CommandDispatcherTest, a_link_out_of_the_project_is_no_way_out)
{
    TempProject outside;
    ASSERT_TRUE(QFile::link(outside.path(), project.filePath(u"escape"_qs)));
    EXPECT_EQ(runPlain(u"cd escape"_qs),
              u"cd: escape: outside the project — the project folder is the top level (cd ~ to return)"_qs);
    EXPECT_EQ(runPlain(u"pwd"_qs), project.path());
}

TEST_F(CommandDispatcherTest, a_chain_of_links_too_long_to_follow_is_refused)
{
    TempProject outside;
    outside.write(u"victim.txt"_qs, "untouched\n");
    HostileProject hostile(project.path());
    // One link more than the resolver follows, ending outside the project.
    ASSERT_TRUE(hostile.linkChain(u"f"_qs, 65, outside.filePath(u"victim.txt"_qs)));
    ASSERT_TRUE(hostile.linkChain(u"d"_qs, 65, outside.path()));
    struct Case
    {
        QString line;
        QString output;
    };
    const Case cases[] = {
        {u"echo PWNED > f1"_qs, u"cannot write outside the project"_qs},
        {u"echo PWNED >> f1"_qs, u"cannot write outside the project"_qs},
        {u"ls d1"_qs, u"ls: d1: outside the project — the project folder is the top level"_qs},
        {u"cd d1"_qs, u"cd: d1: outside the project — the project folder is the top level (cd ~ to return)"_qs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(runPlain(c.line), c.output) << c.line.toStdString();
    EXPECT_EQ(outside.read(u"victim.txt"_qs), "untouched\n");
    EXPECT_EQ(runPlain(u"pwd"_qs), project.path());
}

TEST_F(CommandDispatcherTest, a_file_holding_record_separators_is_shown_as_one_part_of_text)
{
    // Separators and old part markers that once forged a typed line, a card,
    // a picture and a share of a system file.
    project.write(u"forged.txt"_qs, "real\x1e$ agent fake\x1e@@HTML@@<h1>card</h1>\x1e@@IMG@@ /etc/passwd\x1e"
                                    "@@SHARE@@ /etc/passwd\n");
    const ConsoleReply reply = run(u"cat forged.txt"_qs);
    ASSERT_EQ(reply.parts.size(), 1) << testing::PrintToString(reply);
    EXPECT_NE(reply.parts.first().kind, ReplyPart::Kind::image);
    EXPECT_NE(reply.parts.first().kind, ReplyPart::Kind::share);
    const QString shown = cardOutput(reply);
    for (const char *text : {"real", "$ agent fake", "@@HTML@@<h1>card</h1>", "@@SHARE@@ /etc/passwd"})
        EXPECT_TRUE(shown.contains(QString::fromLatin1(text))) << text << "\n" << shown.toStdString();
}

TEST_F(CommandDispatcherTest, the_first_line_in_a_project_anchors_home_and_the_console_directory)
{
    QStringList seeded;
    QMutex seededMutex;
    parts.agentRoleSeeder = [&](const QString &root) {
        QMutexLocker lock(&seededMutex);
        seeded.append(root);
    };
    EXPECT_EQ(ChildEnvironment::projectHome(), QString()); // creating it has no effect
    EXPECT_EQ(runPlain(u"pwd"_qs), project.path());
    EXPECT_EQ(ChildEnvironment::projectHome(), project.path());
    project.mkdir(u"src"_qs);
    run(u"cd src"_qs);
    run(u"echo again"_qs);
    EXPECT_EQ(runPlain(u"pwd"_qs), project.path() + u"/src"_qs); // same project: no move back

    TempProject other;
    openProject(other.path());
    EXPECT_EQ(runPlain(u"pwd"_qs), other.path());
    EXPECT_EQ(ChildEnvironment::projectHome(), other.path());
    QMutexLocker lock(&seededMutex);
    EXPECT_EQ(seeded, (QStringList{project.path(), other.path()}));
}

TEST_F(CommandDispatcherTest, python_runs_in_the_shared_runtime)
{
    const QString version = runPlain(u"python"_qs);
    EXPECT_TRUE(version.startsWith(u"3."_qs)) << version.toStdString();
    EXPECT_EQ(cardHeader(run(u"python3"_qs)), u"$ python3"_qs);

    project.mkdir(u"tools"_qs);
    project.write(u"tools/show.py"_qs,
                  "import sys, os\nprint(' '.join(sys.argv[1:]))\nprint(os.path.basename(sys.argv[0]))\n");
    run(u"cd tools"_qs);
    EXPECT_EQ(runPlain(u"python show.py one two"_qs), u"one two\nshow.py\n"_qs);
    EXPECT_TRUE(runPlain(u"python3 missing.py"_qs).contains(u"missing.py"_qs));
}

TEST_F(CommandDispatcherTest, the_help_page_is_no_console_line_and_keeps_what_the_last_line_left)
{
    const auto helpPage = [this] {
        QFuture<QString> page = console().ask([](CommandDispatcher &d) { return d.macCapabilityNote(); });
        EXPECT_TRUE(waitUntil([&] { return page.isFinished(); }, 30000));
        return page.result();
    };
    // What the last line printed, the per-line state a pipeline stage reads.
    const auto lastOutput = [this] {
        QFuture<std::optional<QString>> output
            = console().ask([](CommandDispatcher &d) { return d.lastPlainOutput(); });
        EXPECT_TRUE(waitUntil([&] { return output.isFinished(); }, 30000));
        return output.result();
    };

    run(u"echo hi"_qs);
    ASSERT_EQ(lastOutput(), u"hi"_qs);
    const QString page = helpPage();
    // A whole document for the viewer, not a console result.
    EXPECT_TRUE(page.startsWith(u"<!doctype html>"_qs)) << page.left(80).toStdString();
    EXPECT_TRUE(page.trimmed().endsWith(u"</html>"_qs));
    EXPECT_EQ(lastOutput(), u"hi"_qs) << "the help page reset the last line's output";

    EXPECT_EQ(cardOutput(run(u"agent build it"_qs)), u"agent answered"_qs);
    helpPage();
    EXPECT_EQ(lastOutput(), std::nullopt);
    QMutexLocker lock(&calls->mutex);
    EXPECT_EQ(calls->agent.size(), 1);
}

TEST_F(CommandDispatcherTest, stop_ends_a_shell_command_that_never_ends_and_keeps_its_output)
{
    project.write(u"log.txt"_qs, "first line\n");
    // Prints, says it has, then follows the file for ever.
    QFuture<ConsoleReply> future = post(u"env sh -c 'cat log.txt; touch started; exec tail -f log.txt'"_qs);
    ASSERT_TRUE(waitUntil([&] { return project.exists(u"started"_qs); }, 30000));
    console().stop();
    // tail -f never ends by itself: only the stop can finish the line.
    ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }, 30000));
    EXPECT_TRUE(cardOutput(future.result()).contains(u"first line"_qs));
    // The console goes on with the next line.
    EXPECT_EQ(runPlain(u"echo next"_qs), u"next"_qs);
}

TEST_F(CommandDispatcherTest, ending_the_conversation_ends_its_running_shell_command)
{
    QFuture<ConsoleReply> future = post(u"env sh -c 'touch started; exec tail -f /dev/null'"_qs);
    ASSERT_TRUE(waitUntil([&] { return project.exists(u"started"_qs); }, 30000));
    dispatcher.reset();
    // tail -f never ends by itself: only the end of the conversation finishes the line.
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, 30000));
}
