/*
 * Drives a poller by hand through the files an agent leaves in a project's .vantle folder, and
 * checks what reaches the model, the result file, the notifications and the app log. Most tests
 * write a request file, call pass() once and look at the effect; only the last one lets the poller
 * run on its own timing. Page rendering is faked: each job is recorded with its completion
 * callback, and a test finishes a rendering by calling that callback itself. Model, poller and
 * recorded jobs are set up afresh for each test on top of the project fixture.
 */
#include "ModelTestSupport.h"

#include "conversation-model/SideChannelPoller.h"
#include "core/AppLog.h"
#include "platform/SerialQueue.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace vantle::test;

namespace {

// A model whose run state the tests set by hand, and a poller on it.
class PollModel : public TerminalViewModel
{
public:
    using TerminalViewModel::TerminalViewModel;
    // Puts the model into a running state without starting an agent. Baseline and start time are
    // stored before the streaming flag is raised, so whatever reacts to the flag already finds
    // them.
    void startRun(qint64 baseline)
    {
        m_runTokenBaseline = baseline;
        m_runFreshSince = QDateTime::currentDateTimeUtc();
        setStreamingRun(true);
    }
    using TerminalViewModel::setPendingApproval;
};

class SideChannelPollerTest : public ProjectFixture
{
protected:
    // The base fixture comes first because its log supplies the services, and the fake renderer
    // has to be in place before the model is built from them.
    void SetUp() override
    {
        ProjectFixture::SetUp();
        ConversationServices services = log.services();
        // Never calls done itself, so a rendering stays in progress until the test ends it. Both
        // lists grow together: pending[i] finishes jobs[i].
        services.renderPage = [this](const PageRenderJob &job, std::function<void(PageRenderOutcome)> done) {
            jobs.append(job);
            pending.append(std::move(done));
        };
        model = std::make_unique<PollModel>([] { return std::unique_ptr<ConversationDispatcher>(); }, services);
        model->startRun(0);
        poller = new SideChannelPoller(model.get());
    }
    // The model goes before the base fixture is torn down, the reverse of SetUp.
    void TearDown() override
    {
        model.reset();
        ProjectFixture::TearDown();
    }
    // Text that does not parse gives an empty object, so a broken result shows up as a failed
    // comparison.
    QJsonObject shotResult() const
    {
        return QJsonDocument::fromJson(project.read(QStringLiteral(".vantle/shot_result.json"))).object();
    }

    std::unique_ptr<PollModel> model;
    // Plain pointer that the fixture never deletes; it is not used again once the model has been
    // reset.
    SideChannelPoller *poller = nullptr;
    QList<PageRenderJob> jobs;
    QList<std::function<void(PageRenderOutcome)>> pending;
};

} // namespace

TEST_F(SideChannelPollerTest, a_shot_request_with_only_an_id_renders_index_html_at_the_default_size)
{
    project.write(QStringLiteral(".vantle/shot_request.json"), R"({"id":"s1"})");

    poller->pass();

    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].page, QUrl::fromLocalFile(project.path() + QStringLiteral("/index.html")));
    EXPECT_EQ(jobs[0].readAccess, QUrl::fromLocalFile(project.path()));
    EXPECT_EQ(jobs[0].width, 390);
    EXPECT_EQ(jobs[0].height, 844);
    // The request is consumed and its id recorded as soon as the rendering starts, not when it
    // ends.
    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/shot_request.json")));
    EXPECT_EQ(model->handledShotID(), QStringLiteral("s1"));

    // The outcome holds the error, then the data, then the messages the page raised.
    pending[0](PageRenderOutcome{std::nullopt, QByteArray("PNG"), {QStringLiteral("TypeError: x")}});

    EXPECT_EQ(project.read(QStringLiteral(".vantle/screenshots/s1.png")), QByteArray("PNG"));
    EXPECT_EQ(shotResult(), (QJsonObject{{"id", "s1"},
                                         {"png_path", project.path() + QStringLiteral("/.vantle/screenshots/s1.png")},
                                         {"errors", QJsonArray{"TypeError: x"}}}));
    EXPECT_FALSE(model->renderInProgress());
}

TEST_F(SideChannelPollerTest, a_second_request_waits_while_a_rendering_runs_and_a_repeated_id_is_ignored)
{
    // With "js" in the request, the rendering's data is a script result: it goes into js_result as
    // unparsed text, and no picture is written.
    project.write(QStringLiteral(".vantle/shot_request.json"), R"({"id":"s1","js":"1+1"})");
    poller->pass();
    project.write(QStringLiteral(".vantle/shot_request.json"), R"({"id":"s2"})");
    poller->pass();
    ASSERT_EQ(jobs.size(), 1);
    // s2 stays on disk while s1 renders, which is how it survives until a later pass can take it.
    EXPECT_TRUE(project.exists(QStringLiteral(".vantle/shot_request.json")));

    pending[0](PageRenderOutcome{std::nullopt, QByteArray(R"({"ok":true,"value":2})"), {}});
    EXPECT_EQ(shotResult(), (QJsonObject{{"id", "s1"}, {"js_result", R"({"ok":true,"value":2})"}}));
    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/screenshots/s1.png")));

    poller->pass();
    ASSERT_EQ(jobs.size(), 2);
    pending[1](PageRenderOutcome{QStringLiteral("render timed out"), {}, {}});
    EXPECT_EQ(shotResult(), (QJsonObject{{"id", "s2"}, {"error", "render timed out"}}));

    // s2 was the last id handled, so this request starts no third job.
    project.write(QStringLiteral(".vantle/shot_request.json"), R"({"id":"s2"})");
    poller->pass();
    EXPECT_EQ(jobs.size(), 2);
    EXPECT_TRUE(project.exists(QStringLiteral(".vantle/shot_request.json"))); // left in place
}

// A refusal still writes a result with an error, so the requester gets an answer, but no rendering
// is started.
TEST_F(SideChannelPollerTest, ids_and_pages_that_would_leave_their_folder_are_refused)
{
    for (const char *request : {R"({"id":"../../evil"})", R"({"id":"ok","html":"../outside.html"})",
                                R"({"id":"ok2","html":"/etc/passwd"})"}) {
        project.write(QStringLiteral(".vantle/shot_request.json"), request);
        poller->pass();
        EXPECT_TRUE(shotResult().contains(QStringLiteral("error"))) << request;
        EXPECT_FALSE(shotResult().contains(QStringLiteral("png_path"))) << request;
    }
    EXPECT_TRUE(jobs.isEmpty());
    EXPECT_FALSE(QFile::exists(project.path() + QStringLiteral("/../evil.png")));
}

TEST_F(SideChannelPollerTest, a_picture_that_could_not_be_saved_is_reported_as_an_error)
{
    // A plain file occupies the folder's name, so the picture has nowhere to go and the result
    // must carry an error instead of png_path.
    project.write(QStringLiteral(".vantle/screenshots"), "a file, not a folder");
    project.write(QStringLiteral(".vantle/shot_request.json"), R"({"id":"s9"})");
    poller->pass();
    ASSERT_EQ(pending.size(), 1);
    pending[0](PageRenderOutcome{std::nullopt, QByteArray("PNG"), {}});
    EXPECT_EQ(shotResult(), (QJsonObject{{"id", "s9"}, {"error", "snapshot could not be saved"}}));
}

// The completion callback can outlive the model, so writing the result must not depend on the
// model still existing.
TEST_F(SideChannelPollerTest, a_rendering_that_ends_after_the_model_is_gone_still_writes_its_result)
{
    project.write(QStringLiteral(".vantle/shot_request.json"), R"({"id":"late"})");
    poller->pass();
    model.reset();
    pending[0](PageRenderOutcome{std::nullopt, QByteArray("PNG"), {}});
    EXPECT_EQ(shotResult().value(QStringLiteral("id")).toString(), QStringLiteral("late"));
}

TEST_F(SideChannelPollerTest, requests_notify_only_while_the_app_is_in_the_background)
{
    project.write(QStringLiteral(".vantle/perm_request.json"), R"({"id":"p1","name":"run","cmd":"make"})");
    poller->pass();
    EXPECT_TRUE(log.notifications.isEmpty());

    model->setPendingApproval(std::nullopt);
    log.applicationActive = false;
    project.write(QStringLiteral(".vantle/perm_request.json"), R"({"id":"p2","name":"run","cmd":"make"})");
    project.write(QStringLiteral(".vantle/ask_request.json"), R"({"id":"q1","question":"Deploy now?"})");
    poller->pass();

    // Comparing the whole list also fixes the order within one pass: approval first, then
    // question. p1 is absent because the app was active then.
    EXPECT_EQ(log.notifications, (QStringList{QStringLiteral("⏸ Approval needed | Run on laptop:  make"),
                                              QStringLiteral("❓ The agent has a question | Deploy now?")}));
}

TEST_F(SideChannelPollerTest, a_question_card_goes_to_the_app_log_with_its_first_ninety_characters)
{
    // 120 characters; "%2" stays as typed.
    const QString question = QStringLiteral("Ship 100%2 of it? ") + QString(102, u'q');
    project.write(QStringLiteral(".vantle/ask_request.json"),
                  QJsonDocument(QJsonObject{{"id", "q9"},
                                            {"question", question},
                                            {"options", QJsonArray{"yes", "no"}},
                                            {"items", QJsonArray{QJsonObject{{"q", "Which branch?"}}}}})
                      .toJson(QJsonDocument::Compact));

    poller->pass();

    ASSERT_TRUE(model->pendingQuestion().has_value());
    // Waits until the lines already queued for the log are written; reading earlier could miss the
    // card.
    appLogQueue().sync([] {});
    EXPECT_TRUE(appLogToday().contains(QStringLiteral("❓ question card shown: ") + question.left(90)
                                       + QStringLiteral(" options=2 items=1\n")))
        << appLogToday().toStdString();
}

TEST_F(SideChannelPollerTest, tokens_count_from_the_baseline_and_never_go_negative)
{
    model->startRun(1000);
    // 1200 + 50 - 1000 = 250. The later file has no output count and gives 10 - 1000, which is
    // held at 0.
    project.write(QStringLiteral(".vantle/live_usage.json"), R"({"cumulative_input":1200,"cumulative_output":50})");
    poller->pass();
    EXPECT_EQ(model->runTokens(), 250);
    project.write(QStringLiteral(".vantle/live_usage.json"), R"({"cumulative_input":10})");
    poller->pass();
    EXPECT_EQ(model->runTokens(), 0);
    QFile::remove(project.filePath(QStringLiteral(".vantle/live_usage.json")));
    poller->pass();
    EXPECT_EQ(model->runTokens(), 0);
}

TEST_F(SideChannelPollerTest, image_verb_and_the_feeling_follow_their_files)
{
    // A file holding only white space counts as no verb; otherwise the text is trimmed.
    project.write(QStringLiteral(".vantle/image_pending"), "\n");
    poller->pass();
    EXPECT_FALSE(model->imageGenVerb());
    project.write(QStringLiteral(".vantle/image_pending"), " Painting \n");
    poller->pass();
    EXPECT_EQ(model->imageGenVerb(), QStringLiteral("Painting"));
    QFile::remove(project.filePath(QStringLiteral(".vantle/image_pending")));
    poller->pass();
    EXPECT_FALSE(model->imageGenVerb());

    QDateTime now = QDateTime::currentDateTime();
    // Captures now by reference, so assigning to it below moves the model's clock.
    model->setClockForTesting([&now] { return now; });
    // The two marked lines are taken out of the live text, leaving only "thinking".
    project.write(QStringLiteral(".vantle/stream.txt"), "@@FEEL@@ stuck\n@@SAY@@ Hmm.\nthinking");
    poller->pass();
    now = now.addSecs(5);
    poller->pass();
    ASSERT_TRUE(model->agentFeeling());
    EXPECT_EQ(model->agentFeeling()->at, now); // renewed every pass while the line stays
    EXPECT_EQ(log.spontaneous, QStringList{QStringLiteral("Hmm.")}); // spoken once per run
    EXPECT_EQ(model->liveText(), QStringLiteral("thinking"));
}

TEST_F(SideChannelPollerTest, passes_come_every_period_and_stop_when_cancelled)
{
    int changes = 0;
    QObject::connect(model.get(), &TerminalViewModel::liveTextChanged, model.get(), [&] { ++changes; });
    project.write(QStringLiteral(".vantle/stream.txt"), "one");
    poller->start();
    ASSERT_TRUE(waitUntil([&] { return model->liveText() == QStringLiteral("one"); }, 1000));
    project.write(QStringLiteral(".vantle/stream.txt"), "two");
    ASSERT_TRUE(waitUntil([&] { return model->liveText() == QStringLiteral("two"); }, 1000));

    poller->cancel();
    project.write(QStringLiteral(".vantle/stream.txt"), "three");
    // The condition is never true, so this spends the full 400 ms, giving a pass that was still
    // scheduled time to show itself.
    waitUntil([] { return false; }, 400);
    EXPECT_EQ(model->liveText(), QStringLiteral("two"));
    // One signal each for "one" and "two"; passes that find the same text again add none.
    EXPECT_EQ(changes, 2);
}
