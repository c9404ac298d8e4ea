/*
 * Drives a complete TerminalViewModel over a temporary project. Typed input enters through
 * composer(), runs go through agentRun(), the agent's requests arrive as files under .vantle that
 * liveRun() reads, and the outcome is checked in transcript(), in the answer files and in the log
 * of service calls. The fixture replaces the real dispatcher with one that follows `script`.
 * Replies arrive on later turns of the event loop, so a test that submits a line waits for the run
 * to end before it checks what follows.
 */
#include "ModelTestSupport.h"
#include "RecordingDispatcher.h"

#include "project/ProjectFileReader.h"
#include "runtime/SideChannel.h"
#include "support/HostileProject.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

using namespace vantle::test;

namespace {

// Holds one model together with the script its dispatchers follow. The model is not built during
// set-up: a test calls makeModel() itself, after planting the project files that the model should
// find when it starts.
class TerminalViewModelTest : public ProjectFixture
{
protected:
    void TearDown() override
    {
        // The model goes first, while the services and the project it works on are still there.
        model.reset();
        ProjectFixture::TearDown();
    }
    // Replaces `model` with a fresh one whose dispatcher factory makes recorders bound to
    // `script`, and whose routeLine hook finishes without a value. The returned reference is good
    // until the next call or TearDown.
    TerminalViewModel &makeModel()
    {
        ConversationServices services = log.services();
        services.routeLine = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        model = std::make_unique<TerminalViewModel>([this] { return std::make_unique<RecordingDispatcher>(&script); },
                                                    services);
        return *model;
    }
    // Reads a project file as a JSON object. Content that does not parse, or is no object, gives
    // an empty object, so a comparison with the expected answer fails instead of crashing.
    QJsonObject readObject(const char *relative)
    {
        return QJsonDocument::fromJson(project.read(QString::fromLatin1(relative))).object();
    }
    // What the agent asks, as the side channel carries it during a run.
    void agentWrites(const char *relative, const QByteArray &content)
    {
        // A run is begun only when none is streaming, so several calls in one test feed the same
        // run and their requests can be pending together.
        if (!model->liveRun().isStreamingRun())
            model->liveRun().beginAgentRun({project.path(), {}, 0});
        project.write(QString::fromLatin1(relative), content);
        // Reads the side channel at once instead of waiting for a poll, so the caller can check
        // the result on its next line.
        model->liveRun().pass();
    }
    void sendAndWait(const QString &line)
    {
        model->composer().setInputText(line);
        model->composer().submit(false);
        ASSERT_TRUE(waitUntil([&] { return !model->agentRun().isRunning(); }));
    }

    // Declared before `model` and so destroyed after it: the dispatchers keep a plain pointer to
    // this script.
    RecordingDispatcher::Script script;
    std::unique_ptr<TerminalViewModel> model;
};

// A saved conversation in the program's own format: a prompt, and a reply of
// `replyChars` characters when asked.
QByteArray savedChat(const QUuid &id, const QString &prompt, const QDateTime &updated, qsizetype replyChars = 0)
{
    // The prompt doubles as the title, and both times are the same moment.
    SavedConversation saved{id, prompt, updated, updated, {}, {}};
    saved.lines.append(StoredLine{QStringLiteral("$ ") + prompt, QStringLiteral("prompt"), std::nullopt});
    // With a length of zero the chat holds nothing but its prompt line.
    if (replyChars > 0)
        saved.lines.append(StoredLine{QString(replyChars, u'x'), QStringLiteral("plain"), std::nullopt});
    return saved.encode();
}

// Twenty chats of 3.9 MB, each just under the cap and together over what one
// read takes in, dated yesterday and before (file times alike), and one
// small chat of today, the newest. Returns the planted ids, newest first.
QList<QUuid> plantChatsJustUnderTheCap(const TempProject &root, const QUuid &todays)
{
    HostileProject hostile(root.path());
    // Going through whole seconds drops the milliseconds, so the dates stored in the chats and the
    // file times set from them agree.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    EXPECT_TRUE(hostile.writeDated(QStringLiteral(".vantle/conversations/today.json"),
                                   savedChat(todays, QStringLiteral("today"), now), now));
    QList<QUuid> planted;
    for (int i = 0; i < 20; ++i) {
        const QUuid id = QUuid::createUuid();
        // Each chat is a minute older than the one before: number 0 is exactly a day old and
        // number 19 is nineteen minutes older still. No two share a time, so newest first has one
        // answer.
        const QDateTime when = now.addDays(-1).addSecs(-60 * i);
        const QByteArray bytes = savedChat(id, QStringLiteral("planted %1").arg(i), when, 3'900'000);
        // Each file must pass the cap for a single file; otherwise a chat could be missing for
        // that reason and not because the total ran out.
        EXPECT_LT(bytes.size(), ProjectFileReader::capFor(ProjectFileReader::Kind::Conversation));
        EXPECT_TRUE(hostile.writeDated(QStringLiteral(".vantle/conversations/planted-%1.json").arg(i), bytes, when));
        planted.append(id);
    }
    return planted;
}

} // namespace

TEST_F(TerminalViewModelTest, a_new_model_starts_empty_with_the_active_environment)
{
    // The name is stored with blanks before it and a line end after it, and the model must report
    // the bare ".venv". Both files are written before the model is made, as the checks below
    // follow its creation without a wait.
    project.write(QStringLiteral(".vantle/active-venv"), "  .venv\n");
    project.write(QStringLiteral(".venv/pyvenv.cfg"), "home = /usr/bin\n");

    makeModel();

    EXPECT_TRUE(model->transcript().lines().isEmpty());
    EXPECT_TRUE(model->agentRun().suggestions().isEmpty());
    EXPECT_FALSE(model->liveRun().pendingApproval() || model->liveRun().pendingQuestion()
                 || model->liveRun().pendingProjectForm());
    EXPECT_EQ(model->liveRun().runTokens(), 0);
    EXPECT_FALSE(model->agentRun().isRunning());
    // A conversation has its identity before its first line is added.
    EXPECT_FALSE(model->transcript().conversationID().isNull());
    EXPECT_EQ(model->agentRun().activeEnv(), QStringLiteral(".venv"));
}

TEST_F(TerminalViewModelTest, an_environment_name_that_is_not_one_folder_is_ignored)
{
    project.write(QStringLiteral(".vantle/active-venv"), "../elsewhere");
    // The folder outside the project does hold a pyvenv.cfg, so the name is turned down for its
    // shape and not because the environment is missing.
    project.write(QStringLiteral("../elsewhere/pyvenv.cfg"), "x");
    EXPECT_FALSE(makeModel().agentRun().activeEnv());
}

TEST_F(TerminalViewModelTest, the_dispatcher_is_made_once_right_after_creation)
{
    makeModel();
    // The constructor returns before a dispatcher exists; the factory runs on a later turn of the
    // event loop.
    EXPECT_EQ(script.made, 0);
    ASSERT_TRUE(waitUntil([&] { return script.made == 1; }));

    // Resolving again hands back the same object and leaves the count at one, so the early
    // creation and later callers share one dispatcher.
    ConversationDispatcher *first = model->agentRun().resolveDispatcher();
    EXPECT_EQ(model->agentRun().resolveDispatcher(), first);
    EXPECT_EQ(script.made, 1);
}

TEST_F(TerminalViewModelTest, info_and_error_lines_are_spoken_in_voice_mode_only)
{
    makeModel();
    // Added before voice mode begins, so it must not show up among the spoken lines even though
    // its style is one that is read aloud.
    model->transcript().appendLine(QStringLiteral("quiet"), TerminalLine::Style::info);
    VoiceMode voice(appServices.settings());

    for (auto style : {TerminalLine::Style::plain, TerminalLine::Style::prompt, TerminalLine::Style::info,
                       TerminalLine::Style::error})
        model->transcript().appendLine(TerminalLine::styleName(style), style);

    EXPECT_EQ(log.spoken, (QStringList{QStringLiteral("forced: info"), QStringLiteral("forced: error")}));
    // Five lines are the quiet one and the four from the loop, which puts the prompt at index 2
    // and the plain line at index 1.
    ASSERT_EQ(model->transcript().lines().size(), 5);
    EXPECT_EQ(model->transcript().lines()[2].style, TerminalLine::Style::prompt);
    EXPECT_NE(model->transcript().lines()[1].id, model->transcript().lines()[2].id);
}

TEST_F(TerminalViewModelTest, a_conversation_shown_whole_is_not_read_aloud_only_what_is_added_to_it)
{
    makeModel();
    VoiceMode voice(appServices.settings());
    // A chat from an earlier day is continued with an added notice, and that notice is the one
    // line that should be heard.
    const QDateTime lastWeek = QDateTime::currentDateTime().addDays(-7);
    const QList<StoredLine> lines{
        SavedConversation::storedLine(TerminalLine::make(QStringLiteral("old notice"), TerminalLine::Style::info)),
        SavedConversation::storedLine(TerminalLine::make(QStringLiteral("old error"), TerminalLine::Style::error))};

    model->transcript().continueConversation(
        {QUuid::createUuid(), QStringLiteral("the chat"), lastWeek, lastWeek, lines, {}});

    // Two restored lines and the notice. Had the restored ones been treated like newly appended
    // lines, their info and error styles would have made three spoken entries.
    ASSERT_EQ(model->transcript().lines().size(), 3);
    ASSERT_EQ(log.spoken.size(), 1) << log.spoken.join(u'|').toStdString();
    EXPECT_TRUE(log.spoken[0].startsWith(QStringLiteral("forced: Continuing the chat")))
        << log.spoken[0].toStdString();
}

TEST_F(TerminalViewModelTest, running_is_mirrored_into_the_router)
{
    makeModel();
    QSignalSpy spy(&model->agentRun(), &AgentRun::isRunningChanged);

    model->composer().setInputText(QStringLiteral("pwd"));
    model->composer().submit(false);
    // The flag is set before submit() returns, and it is still set here because the scripted reply
    // needs at least one turn of the event loop.
    EXPECT_TRUE(model->agentRun().isRunning());
    EXPECT_TRUE(appServices.router().agentRunning());
    ASSERT_TRUE(waitUntil([&] { return !model->agentRun().isRunning(); }));

    EXPECT_FALSE(appServices.router().agentRunning());
    // One change to running and one back; a third signal would mean that the state flickered in
    // between.
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(TerminalViewModelTest, can_send)
{
    makeModel();
    model->composer().setInputText(QStringLiteral(" \t "));
    EXPECT_FALSE(model->composer().canSend());
    // An attachment is enough to send, even while the text holds nothing but blanks.
    model->composer().setAttachments({PromptAttachment::make(QStringLiteral("a.txt"), QStringLiteral("x"))});
    EXPECT_TRUE(model->composer().canSend());
    model->composer().setAttachments({});
    model->composer().setInputText(QStringLiteral("\n"));
    EXPECT_TRUE(model->composer().canSend()); // only spaces and tabs count as empty
    model->composer().submit(false);
    ASSERT_TRUE(model->agentRun().isRunning());
    // Text can be typed during a run but not sent. It stays in the input, so sending is possible
    // as soon as the run ends, without typing it again.
    model->composer().setInputText(QStringLiteral("more"));
    EXPECT_FALSE(model->composer().canSend());
    ASSERT_TRUE(waitUntil([&] { return !model->agentRun().isRunning(); }));
    EXPECT_TRUE(model->composer().canSend());
}

TEST_F(TerminalViewModelTest, approval_labels)
{
    struct Row
    {
        ApprovalRequest request;
        const char *label;
    };
    // An absent path and an empty one are told apart: without a path "delete_file" reads "Delete a
    // file or folder", while an empty path is put in as it is and leaves "Delete " with nothing
    // after it. A tool without wording of its own shows its name, followed by the path when there
    // is one.
    const Row rows[] = {
        {{"1", "write_file", "a.txt", {}, {}, {}}, "Write a.txt"},
        {{"1", "write_file", {}, {}, {}, {}}, "Write a file"},
        {{"1", "str_replace", {}, {}, {}, {}}, "Edit a file"},
        {{"1", "delete_file", {}, {}, {}, {}}, "⚠️ Delete a file or folder"},
        {{"1", "delete_file", "", {}, {}, {}}, "⚠️ Delete "},
        {{"1", "remember", {}, "likes tea", {}, {}}, "Save to memory: likes tea"},
        {{"1", "remember", {}, {}, {}, {}}, "Save to memory: "},
        {{"1", "run", {}, {}, {}, "ls -la"}, "Run on laptop:  ls -la"},
        {{"1", "web_fetch", "x/y", {}, {}, {}}, "web_fetch x/y"},
        {{"1", "tool", {}, {}, {}, {}}, "tool"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(LiveRun::approvalLabel(row.request), QString::fromUtf8(row.label));
}

TEST_F(TerminalViewModelTest, allowing_an_approval_writes_the_answer_and_clears_the_card)
{
    makeModel();
    agentWrites(".vantle/perm_request.json", R"({"id":"p-1","name":"run","cmd":"make"})");
    ASSERT_EQ(model->liveRun().pendingApproval(), (ApprovalRequest{"p-1", "run", {}, {}, {}, "make"}));

    EXPECT_TRUE(model->liveRun().answerApproval(true));
    EXPECT_EQ(readObject(".vantle/perm_response.json"), (QJsonObject{{"id", "p-1"}, {"decision", "allow"}}));
    EXPECT_FALSE(model->liveRun().pendingApproval());
    EXPECT_EQ(model->liveRun().handledApprovalID(), QStringLiteral("p-1"));
    model->liveRun().pass(); // the request file is still there: it is not raised again
    EXPECT_FALSE(model->liveRun().pendingApproval());

    // The card is already gone, so a second answer must report failure and write nothing. The
    // marker text would be overwritten if it did.
    project.write(QStringLiteral(".vantle/perm_response.json"), "untouched");
    EXPECT_FALSE(model->liveRun().answerApproval(false));
    EXPECT_EQ(project.read(QStringLiteral(".vantle/perm_response.json")), QByteArray("untouched"));
}

TEST_F(TerminalViewModelTest, an_answer_that_cannot_be_written_is_not_delivered_and_stays_pending)
{
    makeModel();
    agentWrites(".vantle/perm_request.json", R"({"id":"p-2","name":"write_file","path":"a"})");
    // Goes into the run begun by the line above, so the approval and the question are pending side
    // by side.
    agentWrites(".vantle/ask_request.json", R"({"id":"q-2","question":"Why?"})");
    ASSERT_TRUE(model->liveRun().pendingApproval() && model->liveRun().pendingQuestion());
    // The side-channel folder becomes a link to a file: no answer can be written.
    ASSERT_TRUE(QDir(project.filePath(QStringLiteral(".vantle"))).removeRecursively());
    // The real folder had to go first, because a link cannot be created where something already
    // exists. With the link in place, .vantle leads to an ordinary file, and no file can be
    // created beneath that.
    project.write(QStringLiteral("blocker"), "x");
    ASSERT_TRUE(QFile::link(project.filePath(QStringLiteral("blocker")), project.filePath(QStringLiteral(".vantle"))));

    EXPECT_FALSE(model->liveRun().answerApproval(false));
    EXPECT_FALSE(model->liveRun().answerQuestion(QStringLiteral("because")));

    // Both requests stay pending and neither id counts as handled, so the user can answer again
    // once writing works.
    EXPECT_TRUE(model->liveRun().pendingApproval());
    EXPECT_TRUE(model->liveRun().pendingQuestion());
    EXPECT_FALSE(model->liveRun().handledApprovalID());
    EXPECT_FALSE(model->liveRun().handledAskID());
    // One error line for each of the two failed answers.
    ASSERT_EQ(model->transcript().lines().size(), 2);
    EXPECT_EQ(model->transcript().lines()[0].style, TerminalLine::Style::error);
    EXPECT_TRUE(model->transcript().lines()[0].text.contains(QStringLiteral("not delivered")));
    // The file behind the link keeps its content, so no answer was written through the link.
    EXPECT_EQ(project.read(QStringLiteral("blocker")), QByteArray("x"));
}

TEST_F(TerminalViewModelTest, a_single_question_is_answered_with_its_trimmed_text)
{
    makeModel();
    agentWrites(".vantle/ask_request.json", R"({"id":"q-1","question":"Which port?","options":["80","8080"]})");
    ASSERT_EQ(model->liveRun().pendingQuestion(), (AskRequest{"q-1", "Which port?", {"80", "8080"}, {}}));

    // Blank text is refused before anything is written: the question stays open and no answer file
    // appears.
    EXPECT_FALSE(model->liveRun().answerQuestion(QStringLiteral("  \n ")));
    EXPECT_TRUE(model->liveRun().pendingQuestion());
    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/ask_response.json")));
    EXPECT_FALSE(model->liveRun().answerQuestionItems({QStringLiteral("x")})); // a list never answers a single question

    // The surrounding blank and line end are dropped once for both uses, so the answer file and
    // the transcript show the same "8080".
    EXPECT_TRUE(model->liveRun().answerQuestion(QStringLiteral(" 8080\n")));
    EXPECT_EQ(readObject(".vantle/ask_response.json"), (QJsonObject{{"id", "q-1"}, {"answer", "8080"}}));
    ASSERT_EQ(model->transcript().lines().size(), 1);
    EXPECT_EQ(model->transcript().lines()[0].text, QStringLiteral("❓ Which port?\n→ 8080"));
    EXPECT_EQ(model->transcript().lines()[0].style, TerminalLine::Style::info);
    EXPECT_EQ(model->liveRun().handledAskID(), QStringLiteral("q-1"));
}

TEST_F(TerminalViewModelTest, a_form_of_three_answered_with_two_shows_two_pairs)
{
    makeModel();
    agentWrites(".vantle/ask_request.json", R"({"id":"f-1","items":[{"q":"Name?"},{"q":"Colour?"},{"q":"Size?"}]})");
    ASSERT_TRUE(model->liveRun().pendingQuestion());
    ASSERT_EQ(model->liveRun().pendingQuestion()->items.size(), 3);

    // Two answers to three questions are accepted. The null string is an answer in its own right,
    // written as "" and shown as "(skipped)", while the third question gets neither an entry in
    // the file nor a pair in the transcript.
    EXPECT_TRUE(model->liveRun().answerQuestionItems({QStringLiteral("Ada"), QString()}));

    EXPECT_EQ(readObject(".vantle/ask_response.json"),
              (QJsonObject{{"id", "f-1"}, {"answers", QJsonArray{"Ada", ""}}}));
    ASSERT_EQ(model->transcript().lines().size(), 1);
    EXPECT_EQ(model->transcript().lines()[0].text, QStringLiteral("❓ Name?\n→ Ada\n❓ Colour?\n→ (skipped)"));
    EXPECT_FALSE(model->liveRun().pendingQuestion());
}

TEST_F(TerminalViewModelTest, the_inbox_takes_eight_notes_and_refuses_the_ninth)
{
    makeModel();
    for (int i = 1; i <= 8; ++i)
        model->composer().queueInboxMessage(QStringLiteral("  note %1\t").arg(i));
    // Kept as raw bytes, so the comparison below shows that the refused notes did not even rewrite
    // the file.
    const QByteArray eight = project.read(QStringLiteral(".vantle/inbox.json"));

    model->composer().queueInboxMessage(QStringLiteral("ninth"));
    // A blank note is dropped silently, unlike the ninth, which is refused with a line. That makes
    // nine transcript lines: eight confirmations and one refusal.
    model->composer().queueInboxMessage(QStringLiteral(" \t "));

    EXPECT_EQ(project.read(QStringLiteral(".vantle/inbox.json")), eight);
    EXPECT_EQ(SideChannel::inboxMessages(QJsonDocument::fromJson(eight).object()).size(), 8);
    EXPECT_EQ(model->composer().queuedMessages().size(), 8);
    EXPECT_EQ(model->composer().queuedMessages().first(), QStringLiteral("note 1"));
    ASSERT_EQ(model->transcript().lines().size(), 9);
    EXPECT_EQ(model->transcript().lines()[0].text, QString::fromUtf8(ComposerModel::Queued));
    EXPECT_EQ(model->transcript().lines()[8].text, QString::fromUtf8(ComposerModel::TooManyQueued));
    EXPECT_EQ(model->transcript().lines()[8].style, TerminalLine::Style::plain);

    // Clearing removes the file itself and does not leave an empty list behind.
    model->composer().clearInbox();
    EXPECT_TRUE(model->composer().queuedMessages().isEmpty());
    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/inbox.json")));
}

TEST_F(TerminalViewModelTest, stop_creates_the_flag_only_during_a_streaming_run)
{
    makeModel();
    // Without a streaming run there is nothing to stop, so the call reports false and leaves no
    // flag that a later run could find.
    EXPECT_FALSE(model->agentRun().stop());
    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/cancel.flag")));

    // Begins the run on the live side alone, without submitting a line, which is enough for stop()
    // to act.
    model->liveRun().beginAgentRun({project.path(), {}, 0});
    EXPECT_TRUE(model->liveRun().isStreamingRun());
    EXPECT_TRUE(model->agentRun().stop());
    EXPECT_TRUE(project.exists(QStringLiteral(".vantle/cancel.flag")));
    // The flag says everything by existing; its content stays empty.
    EXPECT_TRUE(project.read(QStringLiteral(".vantle/cancel.flag")).isEmpty());
}

TEST_F(TerminalViewModelTest, todos_reload_clear_and_clear_when_completed)
{
    makeModel();
    QSignalSpy spy(&model->liveRun(), &LiveRun::todosChanged);
    project.write(
        QStringLiteral(".vantle/todos.json"),
        R"([{"content":"a","status":"blocked"},{"status":"completed"},{"content":"b","status":"completed"}])");

    model->liveRun().reloadTodos();
    model->liveRun().reloadTodos(); // unchanged file: no second change
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(model->liveRun().todos(),
              (QList<TodoItem>{{"a", TodoItem::Status::pending}, {"b", TodoItem::Status::completed}}));

    model->liveRun().clearCompletedTodos(); // not all completed: nothing
    EXPECT_EQ(model->liveRun().todos().size(), 2);

    project.write(QStringLiteral(".vantle/todos.json"), R"([{"content":"a","status":"completed"}])");
    model->liveRun().reloadTodos();
    model->liveRun().clearCompletedTodos();
    EXPECT_TRUE(model->liveRun().todos().isEmpty());
    // Clearing a completed list writes an empty array and keeps the file, whereas clearTodos() at
    // the end deletes it.
    EXPECT_EQ(project.read(QStringLiteral(".vantle/todos.json")), QByteArray("[]"));

    project.write(QStringLiteral(".vantle/todos.json"), R"([{"content":"a","status":"pending"}])");
    model->liveRun().reloadTodos();
    ASSERT_EQ(model->liveRun().todos().size(), 1);
    // Valid JSON of the wrong shape, an object where an array belongs, empties the list and does
    // not leave the old entries standing.
    project.write(QStringLiteral(".vantle/todos.json"), R"({"content":"x"})");
    model->liveRun().reloadTodos();
    EXPECT_TRUE(model->liveRun().todos().isEmpty());

    model->liveRun().clearTodos();
    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/todos.json")));
}

TEST_F(TerminalViewModelTest, new_conversation_saves_and_starts_afresh)
{
    makeModel();
    model->transcript().appendLine(QStringLiteral("$ hello"), TerminalLine::Style::prompt);
    const QUuid before = model->transcript().conversationID();
    // Planted so that its removal can be seen, even though the list in it is empty.
    project.write(QStringLiteral(".vantle/todos.json"), "[]");

    model->agentRun().startNewConversation();

    EXPECT_TRUE(model->transcript().lines().isEmpty());
    EXPECT_NE(model->transcript().conversationID(), before);
    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/todos.json")));
    EXPECT_EQ(log.onDeviceResets, 1);
    // The old chat is saved under the identity it had before the switch, while the transcript
    // already carries a new one.
    ASSERT_EQ(appServices.conversations().conversations().size(), 1);
    EXPECT_EQ(appServices.conversations().conversations().first().id, before);
}

TEST_F(TerminalViewModelTest, continuing_an_older_chat_starts_today_and_leaves_the_original)
{
    makeModel();
    const QDateTime now = QDateTime::currentDateTime();
    // Holds the clock still, so the age of both chats is measured from the same moment their dates
    // are derived from.
    model->setClockForTesting([now] { return now; });
    SavedConversation today{QUuid::createUuid(),     "today", now.addSecs(-60), now.addSecs(-30),
                            {{"$ a", "prompt", {}}}, {}};
    SavedConversation older{QUuid::createUuid(),     "old chat", now.addDays(-3), now.addDays(-3),
                            {{"$ b", "prompt", {}}}, {}};

    // A chat of the same day is simply resumed: it keeps its identity and gains no notice, so its
    // single line is all there is.
    model->transcript().continueConversation(today);
    EXPECT_EQ(model->transcript().conversationID(), today.id);
    EXPECT_EQ(model->transcript().lines().size(), 1);

    model->transcript().continueConversation(older);
    // An older chat goes on under a new identity, so whatever is added is not saved over the
    // original. Its one stored line is followed by the notice.
    EXPECT_NE(model->transcript().conversationID(), older.id);
    ASSERT_EQ(model->transcript().lines().size(), 2);
    EXPECT_TRUE(model->transcript().lines()[1].text.startsWith(QStringLiteral("Continuing old chat from ")));
    EXPECT_EQ(model->transcript().lines()[1].style, TerminalLine::Style::info);
}

TEST_F(TerminalViewModelTest, a_project_switch_resumes_todays_chat_of_the_new_project)
{
    TempProject other;
    {
        // The store saves into the project that is open, so the other project is opened to plant
        // its two chats and the first one is then opened again, before the model exists.
        appServices.project().setCurrentRoot(QUrl::fromLocalFile(other.path()), true);
        const QDateTime lastWeek = QDateTime::currentDateTime().addDays(-7);
        // Set back a week so that this chat is stamped as old when it is saved; the clock is
        // released again before today's chat is saved.
        appServices.conversations().setClockForTesting([lastWeek] { return lastWeek; });
        appServices.conversations().save(QUuid::createUuid(), lastWeek,
                                         {TerminalLine::make("$ last week", TerminalLine::Style::prompt)});
        appServices.conversations().setClockForTesting({});
        appServices.conversations().save(QUuid::createUuid(), QDateTime::currentDateTime(),
                                         {TerminalLine::make("$ today", TerminalLine::Style::prompt)});
        appServices.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    }
    makeModel();
    // Gives the switch a line and an attachment to leave behind; neither may turn up in the other
    // project.
    model->transcript().appendLine(QStringLiteral("$ here"), TerminalLine::Style::prompt);
    model->composer().setAttachments({PromptAttachment::make(QStringLiteral("a"), QStringLiteral("b"))});

    ASSERT_TRUE(openProjectAndWait(other.path(), *model));

    // Today's one line and the notice: the chat of last week is not the one resumed.
    ASSERT_EQ(model->transcript().lines().size(), 2);
    EXPECT_EQ(model->transcript().lines()[0].text, QStringLiteral("$ today"));
    const QString name = QFileInfo(other.path()).fileName();
    EXPECT_EQ(model->transcript().lines()[1].text,
              QStringLiteral("Switched to ") + name
                  + QStringLiteral(" — resuming today's chat. Earlier chats are in History."));
    EXPECT_TRUE(model->composer().attachments().isEmpty());

    TempProject empty;
    ASSERT_TRUE(openProjectAndWait(empty.path(), *model));
    // Without a chat to resume, the transcript is emptied of the previous project's lines and
    // holds only the shorter notice.
    ASSERT_EQ(model->transcript().lines().size(), 1);
    EXPECT_EQ(model->transcript().lines()[0].text,
              QStringLiteral("Switched to ") + QFileInfo(empty.path()).fileName() + u'.');
}

// Opening a project with many large chats must not block the window: the folder is read on another
// thread, the event loop keeps turning meanwhile, and the list stops at a total size. The test
// counts turns until the project is open, then works out from the real file sizes which chats
// should be listed.
TEST_F(TerminalViewModelTest, a_project_planted_with_chats_just_under_the_cap_opens_while_the_window_turns)
{
    TempProject other;
    const QUuid todays = QUuid::createUuid();
    const QList<QUuid> planted = plantChatsJustUnderTheCap(other, todays);
    makeModel();
    int turns = 0;
    QTimer ticker;
    // A timer with no interval fires whenever the event loop comes round, so its count stands for
    // the turns taken.
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start();
    int turnsWhenOpened = -1;
    // Notes the count at the very moment of the signal, since the ticker may go on before the wait
    // below returns. The value -1 would show that the signal never came.
    QObject::connect(model.get(), &TerminalViewModel::projectOpened, [&] { turnsWhenOpened = turns; });
    QSignalSpy opened(model.get(), &TerminalViewModel::projectOpened);

    appServices.project().setCurrentRoot(QUrl::fromLocalFile(other.path()), true);

    // The switch returned before the folder was read.
    EXPECT_TRUE(appServices.conversations().isReading());
    EXPECT_TRUE(model->transcript().lines().isEmpty());
    ASSERT_TRUE(opened.wait(DefaultWaitMs));
    EXPECT_GT(turnsWhenOpened, 0);
    ConversationStore &store = appServices.conversations();
    EXPECT_FALSE(store.isReading());
    ASSERT_NE(store.lastReadThread(), nullptr);
    // The read must have happened away from the thread that runs this test and the model.
    EXPECT_NE(store.lastReadThread(), QThread::currentThread());
    // Newest first, as many as the budget takes in: the oldest are left out.
    qint64 budget = ConversationStore::MaxListedBytes
                    - QFileInfo(other.filePath(QStringLiteral(".vantle/conversations/today.json"))).size();
    // Today's chat is the newest and comes first, which is why its size was taken off the budget
    // before the loop.
    QList<QUuid> expected{todays};
    for (int i = 0; i < planted.size(); ++i) {
        const qint64 size
            = QFileInfo(other.filePath(QStringLiteral(".vantle/conversations/planted-%1.json").arg(i))).size();
        // The first chat that does not fit ends the list, so what is listed is an unbroken run
        // from the newest down. The sizes come from the files, as each is somewhat larger than its
        // 3.9 million characters of reply.
        if (size > budget)
            break;
        budget -= size;
        expected.append(planted[i]);
    }
    // Both limits keep the comparison meaningful: enough chats were listed, and at least one of
    // the 21 was left out, so the budget really did cut the list.
    ASSERT_GT(expected.size(), 10);
    ASSERT_LT(expected.size(), planted.size() + 1);
    QList<QUuid> listed;
    for (const SavedConversation &conversation : store.conversations())
        listed.append(conversation.id);
    EXPECT_EQ(listed, expected);
    // Today's chat is resumed under its own identity.
    EXPECT_EQ(model->transcript().conversationID(), todays);
    ASSERT_EQ(model->transcript().lines().size(), 2);
    EXPECT_EQ(model->transcript().lines()[0].text, QStringLiteral("$ today"));
    EXPECT_EQ(model->transcript().lines()[1].text,
              QStringLiteral("Switched to ") + QFileInfo(other.path()).fileName()
                  + QStringLiteral(" — resuming today's chat. Earlier chats are in History."));
}

TEST_F(TerminalViewModelTest, a_project_left_while_its_folder_is_read_never_shows_its_chats)
{
    TempProject planted;
    plantChatsJustUnderTheCap(planted, QUuid::createUuid());
    TempProject empty;
    makeModel();
    QSignalSpy opened(model.get(), &TerminalViewModel::projectOpened);

    appServices.project().setCurrentRoot(QUrl::fromLocalFile(planted.path()), true);
    // The second switch comes straight after the first, without waiting for the first project to
    // open, so the result for the planted folder arrives when that project is no longer current.
    appServices.project().setCurrentRoot(QUrl::fromLocalFile(empty.path()), true);

    // An empty folder can be read before the switch returns.
    ASSERT_TRUE(!opened.isEmpty() || opened.wait(DefaultWaitMs));
    // The read of the folder left behind lands too, and changes nothing.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Only the empty project was announced. A late result that was accepted would add a second
    // signal, further lines or listed chats.
    EXPECT_EQ(opened.size(), 1);
    ASSERT_EQ(model->transcript().lines().size(), 1);
    EXPECT_EQ(model->transcript().lines()[0].text,
              QStringLiteral("Switched to ") + QFileInfo(empty.path()).fileName() + u'.');
    EXPECT_TRUE(appServices.conversations().conversations().isEmpty());
}

TEST_F(TerminalViewModelTest, avatar_mood_and_activity)
{
    makeModel();
    QDateTime now = QDateTime::currentDateTime();
    // Captured by reference, so moving `now` forward below moves the model's clock as well.
    model->setClockForTesting([&now] { return now; });
    EXPECT_EQ(model->avatarMood(), AgentFeeling::Mood::waiting);
    EXPECT_FALSE(model->hasActivity());

    agentWrites(".vantle/stream.txt", "@@FEEL@@ stuck\nthinking");
    // At 19 seconds the feeling still holds and at exactly 20 it is gone, so the limit itself is
    // already too late.
    now = now.addSecs(19);
    EXPECT_EQ(model->avatarMood(), AgentFeeling::Mood::stuck);
    now = now.addSecs(1);
    EXPECT_EQ(model->avatarMood(), AgentFeeling::Mood::waiting); // a feeling lasts twenty seconds

    // Holds the reply back, so the run is still going while the mood is checked; without it the
    // run could end within a few turns.
    script.held = true;
    model->composer().setInputText(QStringLiteral("agent go"));
    model->composer().submit(false);
    EXPECT_EQ(model->avatarMood(), AgentFeeling::Mood::thinking);
    EXPECT_TRUE(model->hasActivity());
    agentWrites(".vantle/perm_request.json", R"({"id":"a","name":"tool"})");
    // An open request for approval takes precedence over the thinking mood of the run that is
    // still going.
    EXPECT_EQ(model->avatarMood(), AgentFeeling::Mood::asking);
    script.held = false;
    // The held reply reads `script` when it resumes, so the run has to end before the fixture is
    // taken down.
    ASSERT_TRUE(waitUntil([&] { return !model->agentRun().isRunning(); }));
}

TEST_F(TerminalViewModelTest, ghost_text_comes_after_a_pause_for_the_unchanged_input_only)
{
    // Builds a model of its own instead of calling makeModel(), because completion needs the
    // setting switched on, a model reported as loaded, and a hook that records the prefixes it is
    // asked for.
    appServices.settings().setAutocompleteEnabled(true);
    QStringList asked;
    ConversationServices services = log.services();
    services.isAutocompleteLoaded = [] { return true; };
    services.autocomplete = [&asked](QString prefix, QString) -> QCoro::Task<std::optional<QString>> {
        asked.append(prefix);
        co_return QStringLiteral(" world");
    };
    // The factory returns no dispatcher, which is enough here because no line is submitted.
    TerminalViewModel vm([] { return std::unique_ptr<ConversationDispatcher>(); }, services);

    vm.composer().setInputText(QStringLiteral("he"));
    vm.composer().updateGhostText();
    vm.composer().setInputText(QStringLiteral("hel"));
    vm.composer().updateGhostText();
    vm.composer().setInputText(QStringLiteral("hello"));
    vm.composer().updateGhostText(); // restarts the pause
    // The event loop has not turned since the first update, so the pause can only run out now,
    // when the input already reads "hello".
    ASSERT_TRUE(waitUntil([&] { return !vm.composer().ghostText().isEmpty(); }, 30000));

    // Three updates but one request: the prefixes "he" and "hel" were overtaken before their pause
    // was over.
    EXPECT_EQ(asked, QStringList{QStringLiteral("hello")});
    // The completion is only the continuation, so accepting it joins "hello" and " world" and then
    // empties the ghost text.
    vm.composer().acceptGhostText();
    EXPECT_EQ(vm.composer().inputText(), QStringLiteral("hello world"));
    EXPECT_TRUE(vm.composer().ghostText().isEmpty());

    vm.composer().setInputText(QStringLiteral("pwd"));
    vm.composer().updateGhostText(); // built-in commands get no completion
    // The condition never holds, so this only keeps the event loop turning for a second, long
    // enough for an unwanted request to show up in `asked`.
    waitUntil([] { return false; }, 1000);
    EXPECT_EQ(asked.size(), 1);
    appServices.settings().setAutocompleteEnabled(false);
}
