#include "ModelTestSupport.h"
#include "RecordingDispatcher.h"

#include "secrets/SecretMask.h"
#include "conversation-model/SideChannelScan.h"
#include "core/AppLog.h"
#include "project/ProjectFiles.h"
#include "runtime/SideChannel.h"
#include "support/HostileProject.h"
#include "platform/SerialQueue.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace vantle::test;

namespace {

// The side channel of a streaming agent run, read one pass at a time (the
// timer-driven polls are awaited where they are the subject).
class AgentRunSideChannelTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        ConversationServices services = log.services();
        services.renderPage = [this](const PageRenderJob &job, std::function<void(PageRenderOutcome)> done) {
            jobs.append(job);
            pending.append(std::move(done));
        };
        services.routeLine = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        model = std::make_unique<TerminalViewModel>([this] { return std::make_unique<RecordingDispatcher>(&script); },
                                                    services);
        run().beginAgentRun({project.path(), {}, 0});
    }
    void TearDown() override
    {
        model.reset();
        ProjectFixture::TearDown();
    }
    LiveRun &run() { return model->liveRun(); }
    QJsonObject shotResult() const
    {
        return QJsonDocument::fromJson(project.read(QStringLiteral(".vantle/shot_result.json"))).object();
    }

    RecordingDispatcher::Script script;
    std::unique_ptr<TerminalViewModel> model;
    QList<PageRenderJob> jobs;
    QList<std::function<void(PageRenderOutcome)>> pending;
};

} // namespace

TEST_F(AgentRunSideChannelTest, a_shot_request_with_only_an_id_renders_index_html_at_the_default_size)
{
    project.write(QStringLiteral(".vantle/shot_request.json"), R"({"id":"s1"})");

    run().pass();

    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].page, QUrl::fromLocalFile(project.path() + QStringLiteral("/index.html")));
    EXPECT_EQ(jobs[0].readAccess, QUrl::fromLocalFile(project.path()));
    EXPECT_EQ(jobs[0].width, 390);
    EXPECT_EQ(jobs[0].height, 844);
    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/shot_request.json")));
    EXPECT_EQ(run().handledShotID(), QStringLiteral("s1"));

    pending[0](PageRenderOutcome{std::nullopt, QByteArray("PNG"), {QStringLiteral("TypeError: x")}});

    EXPECT_EQ(project.read(QStringLiteral(".vantle/screenshots/s1.png")), QByteArray("PNG"));
    EXPECT_EQ(shotResult(), (QJsonObject{{"id", "s1"},
                                         {"png_path", project.path() + QStringLiteral("/.vantle/screenshots/s1.png")},
                                         {"errors", QJsonArray{"TypeError: x"}}}));
    EXPECT_FALSE(model->liveRun().renderInProgress());
}

TEST_F(AgentRunSideChannelTest, a_second_request_waits_while_a_rendering_runs_and_a_repeated_id_is_ignored)
{
    project.write(QStringLiteral(".vantle/shot_request.json"), R"({"id":"s1","js":"1+1"})");
    run().pass();
    project.write(QStringLiteral(".vantle/shot_request.json"), R"({"id":"s2"})");
    run().pass();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_TRUE(project.exists(QStringLiteral(".vantle/shot_request.json")));

    pending[0](PageRenderOutcome{std::nullopt, QByteArray(R"({"ok":true,"value":2})"), {}});
    EXPECT_EQ(shotResult(), (QJsonObject{{"id", "s1"}, {"js_result", R"({"ok":true,"value":2})"}}));
    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/screenshots/s1.png")));

    run().pass();
    ASSERT_EQ(jobs.size(), 2);
    pending[1](PageRenderOutcome{QStringLiteral("render timed out"), {}, {}});
    EXPECT_EQ(shotResult(), (QJsonObject{{"id", "s2"}, {"error", "render timed out"}}));

    project.write(QStringLiteral(".vantle/shot_request.json"), R"({"id":"s2"})");
    run().pass();
    EXPECT_EQ(jobs.size(), 2);
    EXPECT_TRUE(project.exists(QStringLiteral(".vantle/shot_request.json"))); // left in place
}

TEST_F(AgentRunSideChannelTest, ids_and_pages_that_would_leave_their_folder_are_refused)
{
    for (const char *request : {R"({"id":"../../evil"})", R"({"id":"ok","html":"../outside.html"})",
                                R"({"id":"ok2","html":"/etc/passwd"})"}) {
        project.write(QStringLiteral(".vantle/shot_request.json"), request);
        run().pass();
        EXPECT_TRUE(shotResult().contains(QStringLiteral("error"))) << request;
        EXPECT_FALSE(shotResult().contains(QStringLiteral("png_path"))) << request;
    }
    EXPECT_TRUE(jobs.isEmpty());
    EXPECT_FALSE(QFile::exists(project.path() + QStringLiteral("/../evil.png")));
}

TEST_F(AgentRunSideChannelTest, a_picture_that_could_not_be_saved_is_reported_as_an_error)
{
    project.write(QStringLiteral(".vantle/screenshots"), "a file, not a folder");
    project.write(QStringLiteral(".vantle/shot_request.json"), R"({"id":"s9"})");
    run().pass();
    ASSERT_EQ(pending.size(), 1);
    pending[0](PageRenderOutcome{std::nullopt, QByteArray("PNG"), {}});
    EXPECT_EQ(shotResult(), (QJsonObject{{"id", "s9"}, {"error", "snapshot could not be saved"}}));
}

TEST_F(AgentRunSideChannelTest, a_rendering_that_ends_after_the_model_is_gone_still_writes_its_result)
{
    project.write(QStringLiteral(".vantle/shot_request.json"), R"({"id":"late"})");
    run().pass();
    model.reset();
    pending[0](PageRenderOutcome{std::nullopt, QByteArray("PNG"), {}});
    EXPECT_EQ(shotResult().value(QStringLiteral("id")).toString(), QStringLiteral("late"));
}

TEST_F(AgentRunSideChannelTest, requests_notify_only_while_the_app_is_in_the_background)
{
    project.write(QStringLiteral(".vantle/perm_request.json"), R"({"id":"p1","name":"run","cmd":"make"})");
    run().pass();
    EXPECT_TRUE(log.notifications.isEmpty());

    ASSERT_TRUE(model->liveRun().answerApproval(false));
    log.applicationActive = false;
    project.write(QStringLiteral(".vantle/perm_request.json"), R"({"id":"p2","name":"run","cmd":"make"})");
    project.write(QStringLiteral(".vantle/ask_request.json"), R"({"id":"q1","question":"Deploy now?"})");
    run().pass();

    EXPECT_EQ(log.notifications, (QStringList{QStringLiteral("⏸ Approval needed | Run on laptop:  make"),
                                              QStringLiteral("❓ The agent has a question | Deploy now?")}));
}

TEST_F(AgentRunSideChannelTest, a_question_card_goes_to_the_app_log_with_its_first_ninety_characters)
{
    struct Row
    {
        const char *name;
        QString question;
        QString logged; // the question as the log line shows it
    };
    // 89 characters, then one that takes several code units.
    const QString lead = QString(89, u'q');
    const QString thumb = QStringLiteral("👍🏽"); // an emoji with a skin tone: four code units
    const QString accented = QStringLiteral("e\u0301"); // a letter and its combining accent
    const Row rows[] = {
        // "%2" stays as typed.
        {"plain text", QStringLiteral("Ship 100%2 of it? ") + QString(102, u'q'),
         QStringLiteral("Ship 100%2 of it? ") + QString(72, u'q')},
        {"an emoji at the cut", lead + thumb + QStringLiteral(" and more"), lead + thumb},
        {"an accent at the cut", lead + accented + QStringLiteral("tc"), lead + accented},
        {"short", QStringLiteral("Deploy? ") + thumb, QStringLiteral("Deploy? ") + thumb},
    };
    int n = 0;
    for (const Row &row : rows) {
        const QString id = QStringLiteral("q%1").arg(++n);
        project.write(QStringLiteral(".vantle/ask_request.json"),
                      QJsonDocument(QJsonObject{{"id", id},
                                                {"question", row.question},
                                                {"options", QJsonArray{"yes", "no"}},
                                                {"items", QJsonArray{QJsonObject{{"q", "Which branch?"}}}}})
                          .toJson(QJsonDocument::Compact));

        run().pass();

        ASSERT_TRUE(model->liveRun().pendingQuestion().has_value()) << row.name;
        appLogQueue().sync([] {});
        EXPECT_TRUE(appLogToday().contains(QStringLiteral("❓ question card shown: ") + row.logged
                                           + QStringLiteral(" options=2 items=1\n")))
            << row.name << "\n"
            << appLogToday().right(400).toStdString();
        ASSERT_TRUE(model->liveRun().answerQuestion(QStringLiteral("yes")));
    }
}

TEST_F(AgentRunSideChannelTest, tokens_count_from_the_baseline_and_never_go_negative)
{
    run().beginAgentRun({project.path(), {}, 1000});
    project.write(QStringLiteral(".vantle/live_usage.json"), R"({"cumulative_input":1200,"cumulative_output":50})");
    run().pass();
    EXPECT_EQ(model->liveRun().runTokens(), 250);
    project.write(QStringLiteral(".vantle/live_usage.json"), R"({"cumulative_input":10})");
    run().pass();
    EXPECT_EQ(model->liveRun().runTokens(), 0);
    QFile::remove(project.filePath(QStringLiteral(".vantle/live_usage.json")));
    run().pass();
    EXPECT_EQ(model->liveRun().runTokens(), 0);
}

TEST_F(AgentRunSideChannelTest, image_verb_and_the_feeling_follow_their_files)
{
    project.write(QStringLiteral(".vantle/image_pending"), "\n");
    run().pass();
    EXPECT_FALSE(model->liveRun().imageGenVerb());
    project.write(QStringLiteral(".vantle/image_pending"), " Painting \n");
    run().pass();
    EXPECT_EQ(model->liveRun().imageGenVerb(), QStringLiteral("Painting"));
    QFile::remove(project.filePath(QStringLiteral(".vantle/image_pending")));
    run().pass();
    EXPECT_FALSE(model->liveRun().imageGenVerb());

    QDateTime now = QDateTime::currentDateTime();
    model->setClockForTesting([&now] { return now; });
    project.write(QStringLiteral(".vantle/stream.txt"), "@@FEEL@@ stuck\n@@SAY@@ Hmm.\nthinking");
    run().pass();
    now = now.addSecs(5);
    run().pass();
    ASSERT_TRUE(model->liveRun().agentFeeling());
    EXPECT_EQ(model->liveRun().agentFeeling()->at, now); // renewed every pass while the line stays
    EXPECT_EQ(log.spontaneous, QStringList{QStringLiteral("Hmm.")}); // spoken once per run
    EXPECT_EQ(model->liveRun().liveText(), QStringLiteral("thinking"));
}

TEST_F(AgentRunSideChannelTest, the_console_announcement_starts_the_polls_and_the_reply_ends_them)
{
    // A built-in line ends the run the fixture began; without a streaming run a pass reads nothing.
    model->composer().setInputText(QStringLiteral("pwd"));
    model->composer().submit(false);
    ASSERT_TRUE(waitUntil([&] { return !model->agentRun().isRunning(); }));
    EXPECT_FALSE(model->liveRun().isStreamingRun());
    EXPECT_FALSE(run().isPolling());
    project.write(QStringLiteral(".vantle/stream.txt"), "one");
    run().pass();
    EXPECT_TRUE(model->liveRun().liveText().isEmpty());

    int changes = 0;
    QObject counting; // the fixture's model outlives the test body
    QObject::connect(&model->liveRun(), &LiveRun::liveTextChanged, &counting, [&] { ++changes; });
    script.announceRunIn = project.path();
    script.held = true;
    model->composer().setInputText(QStringLiteral("agent go"));
    model->composer().submit(false);
    EXPECT_FALSE(run().isPolling());
    ASSERT_TRUE(waitUntil([&] { return model->liveRun().liveText() == QStringLiteral("one"); }));
    EXPECT_TRUE(run().isPolling());
    project.write(QStringLiteral(".vantle/stream.txt"), "two");
    ASSERT_TRUE(waitUntil([&] { return model->liveRun().liveText() == QStringLiteral("two"); }));

    script.held = false;
    ASSERT_TRUE(waitUntil([&] { return !model->agentRun().isRunning(); }));
    EXPECT_FALSE(run().isPolling());
    EXPECT_FALSE(model->liveRun().isStreamingRun());
    project.write(QStringLiteral(".vantle/stream.txt"), "three");
    run().pass();
    EXPECT_TRUE(model->liveRun().liveText().isEmpty());
    EXPECT_EQ(changes, 3); // "one", "two", and cleared at the end
}

TEST_F(AgentRunSideChannelTest, fifos_and_device_links_under_the_side_channel_names_are_no_news_at_once)
{
    HostileProject hostile(project.path());
    const QString fifos[] = {QString::fromLatin1(SideChannel::Stream), QString::fromLatin1(SideChannel::Todos),
                             QString::fromLatin1(SideChannel::LiveUsage), QString::fromLatin1(SideChannel::PermRequest),
                             QString::fromLatin1(SideChannel::AskRequestFile)};
    for (const QString &name : fifos)
        ASSERT_TRUE(hostile.fifo(name)) << name.toStdString();
    ASSERT_TRUE(hostile.link(QString::fromLatin1(SideChannel::Think), QStringLiteral("/dev/zero")));
    ASSERT_TRUE(hostile.link(QString::fromLatin1(SideChannel::ShotRequestFile), QStringLiteral("/dev/zero")));

    std::optional<SideChannelScan> scan;
    EXPECT_TRUE(hostile.returnsWithin(30000, [&] {
        scan = SideChannelScan::read(ProjectFiles(project.path()), {}, QDateTime::currentDateTime(), {});
    }));
    ASSERT_TRUE(scan);
    EXPECT_FALSE(scan->stream);
    EXPECT_FALSE(scan->thinking);
    EXPECT_FALSE(scan->todos);
    EXPECT_EQ(scan->usageTotal, 0);
    EXPECT_FALSE(scan->approval.request);
    EXPECT_FALSE(scan->question.request);
    EXPECT_FALSE(scan->shot.request);

    run().pass();
    EXPECT_TRUE(model->liveRun().liveText().isEmpty());
    EXPECT_FALSE(model->liveRun().pendingApproval());
}

TEST_F(AgentRunSideChannelTest, a_pass_parses_again_only_the_files_whose_bytes_changed)
{
    project.write(QStringLiteral(".vantle/stream.txt"), "@@PHASE@@ planning\nworking");
    project.write(QStringLiteral(".vantle/todos.json"), R"([{"content":"one","status":"pending"}])");
    const ProjectFiles files(project.path());
    const QDateTime now = QDateTime::currentDateTime();

    const SideChannelScan first = SideChannelScan::read(files, {}, now, {});
    const SideChannelScan second = SideChannelScan::read(files, {}, now, first.memory);
    ASSERT_TRUE(first.stream && second.stream && first.todos && second.todos);
    EXPECT_EQ(second.stream->text, QStringLiteral("working"));
    EXPECT_EQ(second.stream->text.constData(), first.stream->text.constData());
    EXPECT_EQ(second.todos->constData(), first.todos->constData());

    project.write(QStringLiteral(".vantle/todos.json"), R"([{"content":"two","status":"pending"}])");
    const SideChannelScan third = SideChannelScan::read(files, {}, now, second.memory);
    ASSERT_TRUE(third.stream && third.todos);
    EXPECT_EQ(third.stream->text.constData(), first.stream->text.constData());
    ASSERT_EQ(third.todos->size(), 1);
    EXPECT_EQ(third.todos->at(0).content, QStringLiteral("two"));
}

TEST_F(AgentRunSideChannelTest, answers_to_the_agents_questions_reach_it_whole_and_are_shown_masked)
{
    const QString key = QStringLiteral("sk-ant-api03-abcdefghijklmnopqrstuvwxyz0123");
    const QString masked = QString::fromUtf8(SecretMask::Mask);

    project.write(QStringLiteral(".vantle/ask_request.json"), R"({"id":"q1","question":"Paste the key for Claude"})");
    run().pass();
    ASSERT_TRUE(model->liveRun().answerQuestion(key));
    EXPECT_EQ(QJsonDocument::fromJson(project.read(QStringLiteral(".vantle/ask_response.json")))
                  .object()
                  .value(QStringLiteral("answer"))
                  .toString(),
              key);
    EXPECT_EQ(model->transcript().lines().last().text, QStringLiteral("❓ Paste the key for Claude\n→ ") + masked);

    project.write(QStringLiteral(".vantle/ask_request.json"),
                  R"({"id":"q2","question":"Set up","items":[{"q":"Token?"},{"q":"Name?"}]})");
    run().pass();
    ASSERT_TRUE(
        model->liveRun().answerQuestionItems({QStringLiteral("OPENAI_API_KEY=") + key, QStringLiteral("demo")}));
    EXPECT_EQ(model->transcript().lines().last().text,
              QStringLiteral("❓ Token?\n→ OPENAI_API_KEY=") + masked + QStringLiteral("\n❓ Name?\n→ demo"));
    for (const TerminalLine &line : model->transcript().lines())
        EXPECT_FALSE(line.text.contains(key));
    model->transcript().appendLine(QStringLiteral("$ agent set it up"), TerminalLine::Style::prompt);
    model->transcript().save();
    const QDir saved(project.filePath(QStringLiteral(".vantle/conversations")));
    ASSERT_EQ(saved.entryList(QDir::Files).size(), 1);
    EXPECT_FALSE(project.read(QStringLiteral(".vantle/conversations/") + saved.entryList(QDir::Files).first())
                     .contains(key.toUtf8()));
}
