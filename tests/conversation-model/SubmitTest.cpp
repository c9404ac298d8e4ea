#include "ModelTestSupport.h"
#include "RecordingDispatcher.h"

#include "secrets/SecretMask.h"
#include "core/AppLog.h"
#include "platform/SerialQueue.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

using namespace vantle::test;

namespace {

const QString UploadsNote
    = QStringLiteral(". To MODIFY an uploaded image (change its text, a color, part of it), use the "
                     "edit_image tool on that path.]");

class SubmitTest : public ProjectFixture
{
protected:
    TerminalViewModel &makeModel()
    {
        ConversationServices services = log.services();
        services.routeLine = [this](QString line) -> QCoro::Task<std::optional<QString>> {
            routed.append(line);
            co_return routeAnswer;
        };
        model = std::make_unique<TerminalViewModel>([this] { return std::make_unique<RecordingDispatcher>(&script); },
                                                    services);
        return *model;
    }
    void TearDown() override
    {
        model.reset();
        ProjectFixture::TearDown();
    }
    // Sends a line and waits for its turn to end.
    void sendAndWait(const QString &line)
    {
        model->composer().setInputText(line);
        model->composer().submit(false);
        ASSERT_TRUE(waitUntil([&] { return !model->agentRun().isRunning(); }));
    }
    static PromptAttachment file(const char *name, const char *text)
    {
        return PromptAttachment::make(QString::fromLatin1(name), QString::fromLatin1(text));
    }
    static ImageAttachment image(const char *name, const QByteArray &bytes, const char *type = "image/png")
    {
        return ImageAttachment::make(QString::fromLatin1(name), QString::fromLatin1(type), bytes);
    }

    RecordingDispatcher::Script script;
    std::unique_ptr<TerminalViewModel> model;
    QStringList routed;
    std::optional<QString> routeAnswer;
};

} // namespace

TEST_F(SubmitTest, spaces_alone_send_nothing_and_keep_the_input)
{
    TerminalViewModel &vm = makeModel();
    vm.composer().setInputText(QStringLiteral("   \t"));
    vm.composer().submit(false);
    EXPECT_EQ(vm.composer().inputText(), QStringLiteral("   \t"));
    EXPECT_TRUE(vm.transcript().lines().isEmpty());
    EXPECT_FALSE(vm.agentRun().isRunning());
    EXPECT_EQ(log.activity, 1);
}

TEST_F(SubmitTest, the_normalised_line_is_written_back_into_the_input_and_sent)
{
    struct Row
    {
        const char *typed;
        const char *inputs; // the input's values after the typed one, joined with "|"
        const char *ran;
    };
    const Row rows[] = {
        {"LS dash la", "ls -la|", "ls -la"},
        {"pwd.", "pwd|", "pwd"},
        {"  agent fix the header\t", "", "agent fix the header"},
    };
    TerminalViewModel &vm = makeModel();
    for (const Row &row : rows) {
        vm.composer().setInputText(QString::fromUtf8(row.typed));
        QStringList inputs;
        QObject watching; // the fixture's model outlives the row, even when the wait below fails
        QObject::connect(&vm.composer(), &ComposerModel::inputTextChanged, &watching,
                         [&] { inputs.append(vm.composer().inputText()); });
        vm.composer().submit(false);
        ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }));

        EXPECT_EQ(inputs.join(u'|'), QString::fromUtf8(row.inputs)) << row.typed;
        EXPECT_EQ(script.ran.last(), QString::fromUtf8(row.ran)) << row.typed;
        EXPECT_EQ(vm.transcript().lines().last().text, QStringLiteral("$ ") + QString::fromUtf8(row.ran)) << row.typed;
    }
}

TEST_F(SubmitTest, a_spoken_send_code_is_cut_off_before_the_line_is_sent)
{
    struct Row
    {
        const char *code;
        const char *typed;
        bool asked;
        const char *ran; // empty: nothing is sent
        const char *inputAfter;
    };
    const Row rows[] = {
        {"over", "agent build a timer over", true, "agent build a timer", ""},
        {"over", "agent build a timer \tover", true, "agent build a timer", ""},
        {"over", "agent build a timer", true, "agent build a timer", ""},
        {"over", "over", true, "", ""},
        {"", "agent build a timer over", false, "agent build a timer over", ""},
    };
    struct CodeReset
    {
        ~CodeReset() { settings.setVoiceSendCode(QString()); }
        SettingsStore &settings;
    } reset{appServices.settings()};
    TerminalViewModel &vm = makeModel();
    QStringList asked;
    // Cuts a final spoken code, as dictation does.
    vm.services().stripSpokenSendCode = [&](const QString &transcript, const QString &code) -> std::optional<QString> {
        asked.append(transcript + u'|' + code);
        if (!transcript.endsWith(code))
            return std::nullopt;
        return transcript.chopped(code.size());
    };
    for (const Row &row : rows) {
        appServices.settings().setVoiceSendCode(QString::fromUtf8(row.code));
        asked.clear();
        script.ran.clear();
        vm.composer().setAttachments({file("notes.txt", "n")});
        vm.composer().setInputText(QString::fromUtf8(row.typed));

        vm.composer().submit(false);
        ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }));

        EXPECT_EQ(asked.size(), row.asked ? 1 : 0) << row.typed;
        if (row.asked && !asked.isEmpty()) {
            EXPECT_EQ(asked.first(), QString::fromUtf8(row.typed) + u'|' + QString::fromUtf8(row.code));
        }
        const QString ran = QString::fromUtf8(row.ran);
        if (ran.isEmpty()) {
            EXPECT_TRUE(script.ran.isEmpty()) << row.typed;
            EXPECT_EQ(vm.composer().attachments().size(), 1) << row.typed; // kept for the next request
        } else {
            ASSERT_EQ(script.ran.size(), 1) << row.typed;
            EXPECT_EQ(script.ran.first(), ran);
            EXPECT_TRUE(script.requests.last().attachedText.startsWith(QStringLiteral("----- attached file: notes.txt")))
                << script.requests.last().attachedText.toStdString();
        }
        EXPECT_EQ(vm.composer().inputText(), QString::fromUtf8(row.inputAfter)) << row.typed;
    }
}

TEST_F(SubmitTest, attached_files_are_inlined_and_named_in_the_echo)
{
    struct Row
    {
        const char *name;
        const char *line;
        int files;
        const char *command;
        const char *attached;
        const char *echo;
    };
    const char *blockA = "----- attached file: a.txt -----\nalpha\n----- end of a.txt -----";
    const char *blocks = "----- attached file: a.txt -----\nalpha\n----- end of a.txt -----\n\n"
                         "----- attached file: b.md -----\nbeta\n----- end of b.md -----";
    const Row rows[] = {
        {"request", "summarise these", 2, "agent summarise these", "%2", "$ summarise these  📎 a.txt, b.md"},
        {"agent prefix not doubled", "agent summarise these", 2, "agent summarise these", "%2",
         "$ agent summarise these  📎 a.txt, b.md"},
        {"empty line, one file", "", 1, "agent Use the attached file(s).", "%1", "$ agent (attached 1 file)  📎 a.txt"},
        {"empty line, two files", "", 2, "agent Use the attached file(s).", "%2",
         "$ agent (attached 2 files)  📎 a.txt, b.md"},
        {"slash command keeps its text", "/review", 1, "/review", "%1", "$ /review  📎 a.txt"},
    };
    TerminalViewModel &vm = makeModel();
    for (const Row &row : rows) {
        QList<PromptAttachment> attached{file("a.txt", "alpha")};
        if (row.files == 2)
            attached.append(file("b.md", "beta"));
        vm.composer().setAttachments(attached);
        sendAndWait(QString::fromUtf8(row.line));

        const QString expected = QString::fromUtf8(row.attached)
                                     .replace(QStringLiteral("%1"), QString::fromLatin1(blockA))
                                     .replace(QStringLiteral("%2"), QString::fromLatin1(blocks));
        // The console parses only the typed line; the files go beside it.
        EXPECT_EQ(script.ran.last(), QString::fromUtf8(row.command)) << row.name;
        EXPECT_EQ(script.requests.last().attachedText, expected) << row.name;
        const QList<TerminalLine> lines = vm.transcript().lines();
        const auto echo = std::find_if(lines.rbegin(), lines.rend(), [](const TerminalLine &line) {
            return line.style == TerminalLine::Style::prompt;
        });
        ASSERT_NE(echo, lines.rend());
        EXPECT_EQ(echo->text, QString::fromUtf8(row.echo)) << row.name;
        EXPECT_TRUE(vm.composer().attachments().isEmpty()) << row.name;
    }
}

TEST_F(SubmitTest, a_truncated_attachment_says_so_in_its_block)
{
    TerminalViewModel &vm = makeModel();
    vm.composer().setAttachments({PromptAttachment::make(QStringLiteral("big.log"), QString(12, u'x'), 10)});
    sendAndWait(QStringLiteral("look"));
    EXPECT_TRUE(script.requests.last().attachedText.endsWith(QStringLiteral("\n----- end of big.log (truncated) -----")));
}

TEST_F(SubmitTest, attached_images_are_uploaded_and_listed_for_the_agent)
{
    TerminalViewModel &vm = makeModel();
    vm.composer().setImageAttachments({image("shot.png", "PNGDATA"), image("photo", "JPEGDATA", "image/jpeg")});
    sendAndWait(QStringLiteral("/fix"));

    EXPECT_EQ(script.ran.last(), QStringLiteral("agent Use the attached image(s)."));
    const QString attached = script.requests.last().attachedText;
    EXPECT_TRUE(attached.startsWith(QStringLiteral("[Uploaded image(s) saved in the project at: uploads/upload-")));
    EXPECT_TRUE(attached.endsWith(UploadsNote));
    EXPECT_TRUE(vm.transcript().lines().first().text.endsWith(QStringLiteral("$ /fix  🖼 2 images")));
    EXPECT_TRUE(vm.composer().imageAttachments().isEmpty());

    const QJsonArray listed
        = QJsonDocument::fromJson(project.read(QStringLiteral(".vantle/input_images.json"))).array();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[1].toObject(), (QJsonObject{{"media_type", "image/jpeg"},
                                                 {"data", QString::fromLatin1(QByteArray("JPEGDATA").toBase64())}}));
    const QStringList uploads = QDir(project.filePath(QStringLiteral("uploads"))).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(uploads.size(), 2);
    EXPECT_TRUE(uploads[0].endsWith(QStringLiteral("-1.png")));
    EXPECT_TRUE(uploads[1].endsWith(QStringLiteral("-2.jpg")));
    EXPECT_EQ(project.read(QStringLiteral("uploads/") + uploads[1]), QByteArray("JPEGDATA"));
}

TEST_F(SubmitTest, an_image_with_an_empty_line_becomes_an_agent_request)
{
    TerminalViewModel &vm = makeModel();
    vm.composer().setImageAttachments({image("a.png", "X")});
    sendAndWait(QString());
    EXPECT_TRUE(script.ran.last().startsWith(QStringLiteral("agent Use the attached image(s).")));
    EXPECT_TRUE(vm.transcript().lines().first().text.endsWith(QStringLiteral("  🖼 1 image")));
}

TEST_F(SubmitTest, uploads_in_the_same_second_never_overwrite_each_other)
{
    TerminalViewModel &vm = makeModel();
    QStringList all;
    for (const char *content : {"first", "second", "third"}) {
        vm.composer().setImageAttachments({image("a.png", content)});
        all += vm.composer().saveImageUploads();
    }
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 3);
    EXPECT_EQ(project.read(all[0]), QByteArray("first"));
    EXPECT_EQ(project.read(all[2]), QByteArray("third"));
}

TEST_F(SubmitTest, an_image_that_does_not_decode_gets_no_file_and_keeps_its_number)
{
    TerminalViewModel &vm = makeModel();
    ImageAttachment broken = image("bad.png", "x");
    broken.base64 = QStringLiteral("@@not base64@@");
    vm.composer().setImageAttachments({broken, image("good.png", "ok")});
    const QStringList written = vm.composer().saveImageUploads();
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written[0].endsWith(QStringLiteral("-2.png")));
}

TEST_F(SubmitTest, shell_looking_lines_are_routed_first)
{
    TerminalViewModel &vm = makeModel();
    routeAnswer = QStringLiteral("agent");
    sendAndWait(QStringLiteral("grep todo notes"));
    EXPECT_EQ(routed, QStringList{QStringLiteral("grep todo notes")});
    EXPECT_EQ(script.ran.last(), QStringLiteral("agent grep todo notes"));
    EXPECT_EQ(vm.transcript().lines().first().text, QStringLiteral("$ agent grep todo notes"));

    routeAnswer = std::nullopt;
    sendAndWait(QStringLiteral("grep todo notes"));
    EXPECT_EQ(script.ran.last(), QStringLiteral("grep todo notes"));
}

TEST_F(SubmitTest, a_routed_line_goes_to_the_agent_as_a_typed_request_never_through_the_input)
{
    TerminalViewModel &vm = makeModel();
    routeAnswer = QStringLiteral("agent");
    vm.composer().setInputText(QStringLiteral("grep todo notes"));
    QStringList typed;
    QObject::connect(&vm.composer(), &ComposerModel::inputTextChanged, [&] { typed.append(vm.composer().inputText()); });
    vm.composer().submit(false);
    ASSERT_TRUE(waitUntil([&] { return !script.requests.isEmpty() && !vm.agentRun().isRunning(); }));

    ASSERT_EQ(script.requests.size(), 1);
    EXPECT_EQ(script.requests.last().kind, TurnKind::agentRequest);
    EXPECT_EQ(script.requests.last().line, QStringLiteral("grep todo notes"));
    EXPECT_EQ(typed, QStringList{QString()}) << typed.join(u'|').toStdString();
}

TEST_F(SubmitTest, a_suggested_action_runs_as_one_and_leaves_what_is_being_composed)
{
    TerminalViewModel &vm = makeModel();
    const QString payload
        = QString::fromLatin1(QJsonDocument(QJsonObject{{"id", "a1"}, {"label", "Run the tests"}, {"kind", "prompt"}})
                                  .toJson(QJsonDocument::Compact)
                                  .toBase64());
    vm.composer().setInputText(QStringLiteral("half a thought"));
    vm.composer().setAttachments({file("notes.txt", "keep me")});
    QStringList typed;
    QObject::connect(&vm.composer(), &ComposerModel::inputTextChanged, [&] { typed.append(vm.composer().inputText()); });

    vm.composer().runAction(payload);
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }));

    ASSERT_EQ(script.requests.size(), 1);
    EXPECT_EQ(script.requests.last().kind, TurnKind::suggestedAction);
    EXPECT_EQ(script.requests.last().line, payload);
    EXPECT_TRUE(script.requests.last().attachedText.isEmpty());
    EXPECT_TRUE(typed.isEmpty()) << typed.join(u'|').toStdString();
    EXPECT_EQ(vm.composer().inputText(), QStringLiteral("half a thought"));
    EXPECT_EQ(vm.composer().attachments().size(), 1);
}

TEST_F(SubmitTest, the_end_of_a_line_is_told_of_as_its_reply_says_not_as_its_words_look)
{
    const struct
    {
        const char *line;
        bool agentRan;
        const char *expected; // empty: none
    } rows[] = {
        {"make the tests pass", true, "✅ Agent finished | Done with “make the tests pass”. Tap to see the result."},
        // Words that look like a request, answered without the agent.
        {"make the tests pass", false, ""},
        // A pipeline whose later stage ran the agent.
        {"echo x; agent go", true, "✅ Agent finished | Done with “echo x; agent go”. Tap to see the result."},
    };
    makeModel();
    log.applicationActive = false;
    for (const auto &row : rows) {
        log.notifications.clear();
        script.agentRan = row.agentRan;
        sendAndWait(QString::fromUtf8(row.line));
        EXPECT_EQ(log.notifications.join(u'\n'), QString::fromUtf8(row.expected)) << row.line;
    }
}

TEST_F(SubmitTest, a_line_during_a_run_is_queued_and_attachments_stay)
{
    script.delayMs = 300;
    TerminalViewModel &vm = makeModel();
    vm.composer().setInputText(QStringLiteral("agent long job"));
    vm.composer().submit(false);
    vm.composer().setAttachments({file("a.txt", "x")});

    vm.composer().setInputText(QStringLiteral("also check tests"));
    vm.composer().submit(false);

    EXPECT_TRUE(vm.composer().inputText().isEmpty());
    EXPECT_EQ(vm.composer().attachments().size(), 1);
    EXPECT_EQ(vm.composer().queuedMessages(), QStringList{QStringLiteral("also check tests")});
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }));
    EXPECT_EQ(script.ran.size(), 1);
}

TEST_F(SubmitTest, without_a_project_only_quick_commands_run)
{
    log.projectOpen = false;
    TerminalViewModel &vm = makeModel();
    vm.composer().setInputText(QStringLiteral("build me a site"));
    vm.composer().submit(false);

    EXPECT_FALSE(vm.agentRun().isRunning());
    EXPECT_EQ(vm.composer().inputText(), QStringLiteral("build me a site"));
    ASSERT_EQ(vm.transcript().lines().size(), 2);
    EXPECT_EQ(vm.transcript().lines()[0].text, QStringLiteral("$ build me a site"));
    EXPECT_TRUE(vm.transcript().lines()[1].text.startsWith(QStringLiteral("No project is open")));
    EXPECT_EQ(appServices.router().tab(), int(AppRouter::FilesTab));

    sendAndWait(QStringLiteral("pwd"));
    EXPECT_EQ(script.ran, QStringList{QStringLiteral("pwd")});
}

TEST_F(SubmitTest, the_first_request_of_a_new_day_starts_a_new_conversation)
{
    TerminalViewModel &vm = makeModel();
    QDateTime now = QDateTime::currentDateTime().addDays(-1);
    vm.setClockForTesting([&now] { return now; });
    vm.agentRun().startNewConversation(); // created "yesterday"
    sendAndWait(QStringLiteral("agent one"));
    const QUuid yesterday = vm.transcript().conversationID();
    now = QDateTime::currentDateTime();

    sendAndWait(QStringLiteral("agent two"));

    EXPECT_NE(vm.transcript().conversationID(), yesterday);
    EXPECT_EQ(vm.transcript().lines().first().text, QStringLiteral("$ agent two"));
    EXPECT_EQ(appServices.conversations().conversations().size(), 2);
}

TEST_F(SubmitTest, a_suggested_action_is_echoed_once_by_its_label)
{
    log.applicationActive = false;
    TerminalViewModel &vm = makeModel();
    const QString payload
        = QString::fromLatin1(QJsonDocument(QJsonObject{{"id", "a1"}, {"label", "Run the tests"}, {"kind", "prompt"}})
                                  .toJson(QJsonDocument::Compact)
                                  .toBase64());

    vm.composer().runAction(payload);
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }));

    EXPECT_EQ(script.ran.last(), QStringLiteral("__action ") + payload);
    ASSERT_GE(vm.transcript().lines().size(), 1);
    EXPECT_EQ(vm.transcript().lines()[0].text, QStringLiteral("$ Run the tests"));
    const QList<TerminalLine> lines = vm.transcript().lines();
    const int echoes = std::count_if(
        lines.begin(), lines.end(), [](const TerminalLine &line) { return line.style == TerminalLine::Style::prompt; });
    EXPECT_EQ(echoes, 1);
    EXPECT_EQ(log.notifications,
              QStringList{QStringLiteral("✅ Agent finished | Done with “Run the tests”. Tap to see the result.")});

    vm.composer().runAction(QStringLiteral("%%%"));
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }));
    EXPECT_TRUE(vm.composer().lastActionLabel().isEmpty());
}

TEST_F(SubmitTest, secrets_are_masked_in_the_echo_the_saved_chat_and_the_log)
{
    // Every form of line that configures a provider carries the key as its third word.
    const QString key = QStringLiteral("sk-ant-api03-abcdefghijklmnopqrstuvwxyz0123");
    const QStringList forms{QStringLiteral("agent setup claude "), QStringLiteral("plan setup claude "),
                            QStringLiteral("setup claude ")};
    TerminalViewModel &vm = makeModel();
    for (const QString &form : forms) {
        sendAndWait(form + key);

        EXPECT_EQ(script.ran.last(), form + key); // the interpreter gets the key
        EXPECT_EQ(vm.transcript().lines().last().text, QStringLiteral("$ ") + form + QStringLiteral("••••••••"));
    }
    const QByteArray saved = project.read(
        QStringLiteral(".vantle/conversations/")
        + QDir(project.filePath(QStringLiteral(".vantle/conversations"))).entryList(QDir::Files).first());
    EXPECT_FALSE(saved.contains(key.toUtf8()));
    appLogQueue().sync([] {});
    const QString logged = appLogToday();
    EXPECT_TRUE(logged.contains(QStringLiteral("▶️ turn: setup claude ••••••••")));
    EXPECT_FALSE(logged.contains(key));
}

TEST_F(SubmitTest, keys_typed_during_a_run_never_reach_the_agent_as_notes)
{
    const QString key = QStringLiteral("sk-proj-abcdefghijklmnopqrstuvwxyz0123");
    TerminalViewModel &vm = makeModel();
    script.held = true;
    vm.composer().setInputText(QStringLiteral("agent long job"));
    vm.composer().submit(false);
    ASSERT_TRUE(waitUntil([&] { return vm.agentRun().isRunning(); }));

    // A setup line is refused with a line and waits in the input.
    for (const QString &setup : {QStringLiteral("agent setup openai ") + key, QStringLiteral("setup openai ") + key}) {
        vm.composer().setInputText(setup);
        vm.composer().submit(false);
        EXPECT_EQ(vm.composer().inputText(), setup);
        EXPECT_EQ(vm.transcript().lines().last().text, QString::fromUtf8(ComposerModel::SetupNotQueued));
        EXPECT_TRUE(vm.composer().queuedMessages().isEmpty());
        EXPECT_FALSE(project.exists(QStringLiteral(".vantle/inbox.json")));
    }

    // Any other note goes masked, to the agent as to the screen.
    struct Case
    {
        QString typed;
        QString queued;
    } cases[] = {
        {QStringLiteral("export OPENAI_API_KEY=") + key, QStringLiteral("export OPENAI_API_KEY=••••••••")},
        {QStringLiteral("try with ") + key, QStringLiteral("try with ••••••••")},
    };
    QStringList expected;
    for (const Case &c : cases) {
        vm.composer().setInputText(c.typed);
        vm.composer().submit(false);
        expected.append(c.queued);
        EXPECT_TRUE(vm.composer().inputText().isEmpty());
    }
    EXPECT_EQ(vm.composer().queuedMessages(), expected);
    const QByteArray inbox = project.read(QStringLiteral(".vantle/inbox.json"));
    EXPECT_EQ(QJsonDocument::fromJson(inbox).object().value(QStringLiteral("messages")).toArray(),
              QJsonArray::fromStringList(expected));
    EXPECT_FALSE(inbox.contains(key.toUtf8()));

    script.held = false;
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }));
    EXPECT_EQ(script.ran.size(), 1);
}

TEST(SecretMask, console_lines)
{
    struct Row
    {
        const char *line;
        const char *shown;
    };
    const Row rows[] = {
        {"agent setup openai sk-proj-1234567890abcdefghij", "agent setup openai ••••••••"},
        {"plan setup xai plainkey123", "plan setup xai ••••••••"},
        {"setup openai plainkey123", "setup openai ••••••••"},
        {"$ setup claude plainkey123", "$ setup claude ••••••••"},
        {"  agent\tsetup  claude   plainkey123 extra", "  agent\tsetup  claude   •••••••• extra"},
        {"agent setup claude", "agent setup claude"},
        {"agent set up the database for me", "agent set up the database for me"},
        {"export OPENAI_API_KEY=abc123", "export OPENAI_API_KEY=••••••••"},
        {"db connect password='s3cret pass'", "db connect password=••••••••"},
        {"db add prod kind=postgres host=h user=app password=hunter2 port=5432",
         "db add prod kind=postgres host=h user=app password=•••••••• port=5432"},
        {"db add prod \"password=two words\" ssl=1", "db add prod \"password=••••••••\" ssl=1"},
        {"db add prod 'password=two words' 'user=a b'", "db add prod 'password=••••••••' 'user=a b'"},
        {"curl -H 'Authorization: Bearer abcdefghijklmnop'", "curl -H 'Authorization: Bearer ••••••••'"},
        {"use ghp_abcdefghijklmnopqrstuvwxyz123456 please", "use •••••••• please"},
        {"monkey=banana keyboard shortcuts", "monkey=banana keyboard shortcuts"},
        {"agent fix the login page", "agent fix the login page"},
        {"remote login https://relay.example me@example.com hunter22",
         "remote login https://relay.example me@example.com ••••••••"},
        {"remote signin https://relay.example me@x.com two words pass ",
         "remote signin https://relay.example me@x.com •••••••• "},
        {"remote login https://relay.example me@example.com", "remote login https://relay.example me@example.com"},
        {"remote connect https://t.example tok123 extra", "remote connect https://t.example •••••••• extra"},
        {"remote connect https://t.example", "remote connect https://t.example"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(SecretMask::maskConsoleLine(QString::fromUtf8(row.line)), QString::fromUtf8(row.shown)) << row.line;
}

TEST_F(SubmitTest, a_notify_worthy_command_clears_a_finished_todo_list)
{
    TerminalViewModel &vm = makeModel();
    project.write(QStringLiteral(".vantle/todos.json"), R"([{"content":"a","status":"completed"}])");
    vm.liveRun().reloadTodos();
    sendAndWait(QStringLiteral("pwd"));
    EXPECT_EQ(vm.liveRun().todos().size(), 1);

    sendAndWait(QStringLiteral("/test"));

    EXPECT_TRUE(vm.liveRun().todos().isEmpty());
    EXPECT_EQ(project.read(QStringLiteral(".vantle/todos.json")), QByteArray("[]"));
    EXPECT_EQ(log.permissionRequests <= 1, true);
}

TEST_F(SubmitTest, the_built_in_table_decides_which_slash_commands_clear_a_finished_todo_list)
{
    const struct
    {
        const char *line;
        bool clears;
    } rows[] = {
        {"/review the auth flow", true},
        {"/pipeline a timer", true},
        {"/deploy", false},
        {"/version", false},
        {"agent go", true},
        {"pwd", false},
    };
    TerminalViewModel &vm = makeModel();
    for (const auto &row : rows) {
        project.write(QStringLiteral(".vantle/todos.json"), R"([{"content":"a","status":"completed"}])");
        vm.liveRun().reloadTodos();
        ASSERT_EQ(vm.liveRun().todos().size(), 1);
        sendAndWait(QString::fromUtf8(row.line));
        EXPECT_EQ(vm.liveRun().todos().isEmpty(), row.clears) << row.line;
    }
}

TEST_F(SubmitTest, reply_parts_become_lines_cards_images_and_a_share_target)
{
    ConsoleReply reply;
    reply.parts = {ReplyPart::text(QStringLiteral("first")), ReplyPart::text(QString()),
                   ReplyPart::text(QStringLiteral("second\nline")), ReplyPart::share(QStringLiteral("/tmp/a.zip")),
                   ReplyPart::share(QStringLiteral("   ")), ReplyPart::share(QStringLiteral("/tmp/b.zip")),
                   ReplyPart::image(QStringLiteral(" shots/x.png")), ReplyPart::image(QStringLiteral(" ")),
                   // Text is shown as it is: old prefixes are not read any more.
                   ReplyPart::text(QStringLiteral("@@HTML@@<b>not a card</b>")),
                   ReplyPart::text(QStringLiteral("@@IMG@@ not/an/image.png")),
                   ReplyPart::card(QStringLiteral("<P>One</P><DIV>Two</DIV>"))};
    script.replies = {reply};
    script.actions = {SuggestedAction{QStringLiteral("a"), QStringLiteral("Next"), QStringLiteral("e30=")}};
    TerminalViewModel &vm = makeModel();
    sendAndWait(QStringLiteral("agent go"));

    const QList<TerminalLine> lines = vm.transcript().lines();
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[1].text, QStringLiteral("first"));
    EXPECT_EQ(lines[2].text, QStringLiteral("second\nline"));
    EXPECT_EQ(lines[3].text, QStringLiteral("shots/x.png"));
    EXPECT_EQ(lines[3].imageURL, QUrl::fromLocalFile(project.path() + QStringLiteral("/shots/x.png")));
    EXPECT_EQ(lines[4].text, QStringLiteral("@@HTML@@<b>not a card</b>"));
    EXPECT_FALSE(lines[4].html);
    EXPECT_EQ(lines[5].text, QStringLiteral("@@IMG@@ not/an/image.png"));
    EXPECT_FALSE(lines[5].imageURL);
    EXPECT_EQ(lines[6].text, QStringLiteral("One\nTwo"));
    EXPECT_EQ(lines[6].html, QStringLiteral("<P>One</P><DIV>Two</DIV>"));
    for (int i = 1; i < 6; ++i) {
        EXPECT_EQ(lines[i].style, TerminalLine::Style::plain);
        EXPECT_FALSE(lines[i].html) << i;
    }
    EXPECT_EQ(vm.agentRun().shareURL(), QUrl::fromLocalFile(QStringLiteral("/tmp/b.zip")));
    // Chips come only from a suggested-action run: an ordinary prompt's
    // actions leave them as they were.
    EXPECT_TRUE(vm.agentRun().suggestions().isEmpty());
    EXPECT_EQ(vm.agentRun().lastAgentReply(),
              QStringLiteral("first\nsecond\nline\n@@HTML@@<b>not a card</b>\n@@IMG@@ not/an/image.png"));
}

TEST_F(SubmitTest, a_card_line_reads_as_the_plain_text_of_its_page)
{
    struct Row
    {
        const char *html;
        const char *text;
    };
    const Row rows[] = {
        {"<P>one</P><DIV>two</DIV>", "one\ntwo"},
        {"a<br>b<br/>c<BR />d", "a\nb\nc\nd"},
        {"&amp;lt;b&amp;gt;", "&lt;b&gt;"},
        {"x&nbsp;&quot;y&quot;&#39;", "x \"y\"'"},
        {"a\n\n\n\n\nb", "a\n\nb"},
        {"  <span>trim</span>\n", "trim"},
        {"&amp;quot;x&amp;#39;", "&quot;x&#39;"},
        {"<html><head><style>:root{--accent:#0f0}</style></head><body><p>Done</p>"
         "<script>window.webkit.messageHandlers.resize.postMessage(1)</script></body></html>",
         "Done"},
        {"<STYLE type='text/css'>p{}</STYLE>kept", "kept"},
    };
    TerminalViewModel &vm = makeModel();
    for (const Row &row : rows) {
        script.replies = {ConsoleReply::card(QString::fromUtf8(row.html))};
        sendAndWait(QStringLiteral("pwd"));
        ASSERT_TRUE(vm.transcript().lines().last().html) << row.html;
        EXPECT_EQ(vm.transcript().lines().last().text, QString::fromUtf8(row.text)) << row.html;
        EXPECT_EQ(*vm.transcript().lines().last().html, QString::fromUtf8(row.html));
    }
}

TEST_F(SubmitTest, an_empty_answer_adds_no_line_but_replaces_the_suggestions)
{
    script.actions = {SuggestedAction{QStringLiteral("a"), QStringLiteral("Next"), QStringLiteral("e30=")}};
    TerminalViewModel &vm = makeModel();
    sendAndWait(QStringLiteral("agent first"));
    script.actions.clear();
    script.replies = {ConsoleReply()};
    sendAndWait(QStringLiteral("agent second"));

    EXPECT_EQ(vm.transcript().lines().last().text, QStringLiteral("$ agent second"));
    EXPECT_TRUE(vm.agentRun().suggestions().isEmpty());
    EXPECT_TRUE(vm.agentRun().lastAgentReply().isEmpty());
}

TEST_F(SubmitTest, a_long_reply_leaves_its_last_four_hundred_characters)
{
    script.replies = {ConsoleReply::text(QString(600, u'a') + QString(400, u'b'))};
    TerminalViewModel &vm = makeModel();
    sendAndWait(QStringLiteral("agent write"));
    EXPECT_EQ(vm.agentRun().lastAgentReply(), QString(400, u'b'));
}

TEST_F(SubmitTest, notifications_only_in_the_background_with_the_right_words)
{
    struct Row
    {
        const char *line;
        const char *output;
        bool active;
        const char *expected; // empty: none
        bool error = false;
        bool agentRan = true; // as the console says
    };
    const Row rows[] = {
        {"/build", "All good", false, "🔨 Build finished | Done with “/build”. Tap to see the result."},
        {"/test", "ok", false, "🧪 Tests finished | Done with “/test”. Tap to see the result."},
        {"agent make it", "BUILD FAILED at step 2", false,
         "⚠️ Agent stopped on an error | “agent make it” hit a problem — tap to check."},
        {"agent make it", "BUILD FAILED at step 2", true, ""},
        {"agent make it", "The runtime stopped.", false,
         "⚠️ Agent stopped on an error | “agent make it” hit a problem — tap to check.", true},
        {"pwd", "/x", false, "", false, false},
    };
    makeModel();
    for (const Row &row : rows) {
        log.notifications.clear();
        log.applicationActive = row.active;
        ConsoleReply reply = ConsoleReply::text(QString::fromUtf8(row.output));
        if (row.error)
            reply.error = QString::fromUtf8(row.output);
        // As the console hands it over.
        reply.classifyOutcome();
        script.replies = {reply};
        script.agentRan = row.agentRan;
        script.ran.clear();
        sendAndWait(QString::fromUtf8(row.line));
        EXPECT_EQ(log.notifications.join(u'\n'), QString::fromUtf8(row.expected)) << row.line;
    }
}

TEST_F(SubmitTest, replies_are_spoken_and_transcribed_only_for_agent_runs_in_voice_mode)
{
    VoiceMode voice(appServices.settings());
    script.replies = {ConsoleReply::text(QStringLiteral("Here you go"))};
    TerminalViewModel &vm = makeModel();
    sendAndWait(QStringLiteral("agent say hi"));
    EXPECT_EQ(log.spoken, QStringList{QStringLiteral("Here you go")});
    const QString transcript = QString::fromUtf8(project.read(QStringLiteral(".vantle/voice-transcript.md")));
    EXPECT_TRUE(transcript.startsWith(QStringLiteral("# Voice session transcript\n\n## ")));
    EXPECT_TRUE(transcript.contains(QStringLiteral("\n\n**You:** agent say hi\n\n**Robot:** Here you go\n")));

    script.agentRan = false;
    sendAndWait(QStringLiteral("pwd"));
    EXPECT_EQ(log.spoken.size(), 1);
    // A loop runs the agent, but its reply is not spoken.
    ConsoleReply looped = ConsoleReply::text(QStringLiteral("Looped"));
    looped.agentWorked = true;
    script.replies = {looped};
    sendAndWait(QStringLiteral("loop make tests"));
    EXPECT_EQ(log.spoken.size(), 1);
    EXPECT_EQ(
        QString::fromUtf8(project.read(QStringLiteral(".vantle/voice-transcript.md"))).count(QStringLiteral("## ")), 3);
    Q_UNUSED(vm)
}

TEST_F(SubmitTest, each_line_goes_with_a_snapshot_taken_when_it_is_sent)
{
    TerminalViewModel &vm = makeModel();
    int taken = 0;
    vm.services().consoleSnapshot = [&taken] {
        ConsoleSnapshot snapshot;
        snapshot.settings.provider = QStringLiteral("claude");
        snapshot.remoteModeHint = QStringLiteral("snapshot %1").arg(++taken);
        return snapshot;
    };
    sendAndWait(QStringLiteral("pwd"));
    sendAndWait(QStringLiteral("agent two"));

    ASSERT_EQ(script.requests.size(), 2);
    EXPECT_EQ(taken, 2);
    EXPECT_EQ(script.requests[0].line, QStringLiteral("pwd"));
    EXPECT_EQ(script.requests[0].snapshot.remoteModeHint, QStringLiteral("snapshot 1"));
    EXPECT_EQ(script.requests[1].line, QStringLiteral("agent two"));
    EXPECT_EQ(script.requests[1].snapshot.remoteModeHint, QStringLiteral("snapshot 2"));
    EXPECT_EQ(script.requests[1].snapshot.settings.provider, QStringLiteral("claude"));
}

TEST_F(SubmitTest, the_turn_log_line_keeps_the_first_eighty_whole_characters)
{
    struct Row
    {
        const char *name;
        QString line;
        QString logged;
    };
    // "agent " and 73 letters are 79 characters; the 80th takes several code units.
    const QString lead = QStringLiteral("agent ") + QString(73, u'x');
    const QString thumb = QStringLiteral("👍🏽");
    const QString accented = QStringLiteral("e\u0301");
    const Row rows[] = {
        {"plain text", QStringLiteral("agent ") + QString(100, u'y'), QStringLiteral("agent ") + QString(74, u'y')},
        {"an emoji at the cut", lead + thumb + QStringLiteral(" tail"), lead + thumb},
        {"an accent at the cut", lead + accented + QStringLiteral("tc"), lead + accented},
        {"short", QStringLiteral("agent hi ") + thumb, QStringLiteral("agent hi ") + thumb},
    };
    makeModel();
    for (const Row &row : rows) {
        sendAndWait(row.line);
        ASSERT_EQ(script.ran.last(), row.line) << row.name;
        appLogQueue().sync([] {});
        EXPECT_TRUE(
            appLogToday().contains(QStringLiteral("▶️ turn: ") + row.logged + QStringLiteral(" | poller=true\n")))
            << row.name << "\n"
            << appLogToday().right(400).toStdString();
    }
}
