/*
 * Drives the main window's root view through rail clicks, router commands and model calls, then
 * checks what the window shows and what the shared services hold. Each test builds a MacRootView
 * on the fixture's services, so a change made through the window can be read back from the same
 * stores. Commands set on the router may be answered later, which is why many checks wait for a
 * dialog or a cleared command. The window is a local of the test and goes before the project
 * folder and the services do.
 */
#include "WindowServices.h"

#include "app/AppMainWindowViews.h"
#include "app/MacRootView.h"
#include "app/MainWindowModel.h"
#include "chrome/FolderPicker.h"
#include "conversation-model/ConversationStore.h"
#include "runtime/SideChannel.h"
#include "conversation-model/TerminalViewModel.h"
#include "conversation-screen/TerminalView.h"
#include "conversation-screen/VoiceFaceView.h"
#include "mascots-screen/AgentAvatar.h"
#include "project/AppRouter.h"
#include "project/ProjectEnv.h"
#include "project/ProjectStore.h"
#include "config/SettingsStore.h"
#include "settings/SettingsDestinations.h"
#include "settings/SettingsView.h"
#include "support/RuntimeBridge.h"
#include "support/NoSpeechDispatcher.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TestServices.h"
#include "chrome/WindowControls.h"
#include "support/TempProject.h"
#include "support/Wait.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"
#include "voice/SpeechDispatcherEngine.h"
#include "voice/VoiceOutput.h"
#include "workspace/FileBrowserModel.h"
#include "workspace-screen/FileBrowserView.h"
#include "chrome/TextPrompt.h"

#include <QCoro/QCoroTask>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileInfo>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// The main window's content on its own, in a project of the test's own.
class MacRootViewTest : public ::testing::Test
{
protected:
    // Made first, so that it outlives the windows of the test.
    TestServices services;
    void SetUp() override { services.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true); }
    void TearDown() override
    {
        // A run a test left going ends here, not while the program exits.
        runtimeBridge().shutDown();
        // The order matters: the runtime is told to stop, calls still under way get a bounded time
        // to finish, and only then is the project root reset under them.
        PythonBridge::waitForPendingCalls(10000);

        resetProjectRootForTesting();
    }

    // Rail buttons carry object names such as "rail:chat", so `name` is the part after the colon.
    // The result is null when no button has that name.
    QToolButton *railButton(MacRootView &root, const char *name)
    {
        return root.findChild<QToolButton *>(QStringLiteral("rail:") + QLatin1String(name));
    }

    TempProject project;
};

TEST_F(MacRootViewTest, new_conversation_from_the_rail_starts_an_empty_one_on_the_chat_route)
{
    MacRootView root(windowServices(services), appMainWindowViews(services));
    root.resize(1100, 760);
    root.show();
    TerminalViewModel &chat = root.chatVM();
    // The line is put straight into the transcript, so no agent run starts. It still gives the
    // conversation something to save, and its title: "$ agent first question" is saved as "first
    // question", without the prompt sign and the command word.
    chat.transcript().appendLine(QStringLiteral("$ agent first question"), TerminalLine::Style::prompt);
    const QUuid first = chat.transcript().conversationID();
    // Moves away from the chat first, so that the later checks prove the button brings the window
    // back to it.
    QTest::mouseClick(railButton(root, "preview"), Qt::LeftButton);
    ASSERT_EQ(root.model().route(), MacRoute::preview);

    QTest::mouseClick(railButton(root, "newConversation"), Qt::LeftButton);

    EXPECT_TRUE(chat.transcript().lines().isEmpty());
    EXPECT_NE(chat.transcript().conversationID(), first);
    EXPECT_EQ(services.router().tab(), 0);
    EXPECT_EQ(root.model().route(), MacRoute::chat);
    EXPECT_EQ(root.currentContent()->objectName(), QStringLiteral("terminalView"));
    EXPECT_TRUE(railButton(root, "chat")->isChecked());
    ASSERT_EQ(services.conversations().conversations().size(), 1) << "the previous conversation was saved";
    EXPECT_EQ(services.conversations().conversations().first().title, QStringLiteral("first question"));

    // With a file tab in front, the new conversation starts behind it.
    project.write(QStringLiteral("main.py"), "print(1)\n");
    // The file tab stays in front this time: the transcript is emptied as before, but the content
    // is still the file and the rail's chat button is not checked.
    root.model().openFile(QUrl::fromLocalFile(project.filePath(QStringLiteral("main.py"))));
    chat.transcript().appendLine(QStringLiteral("$ agent second question"), TerminalLine::Style::prompt);
    QTest::mouseClick(railButton(root, "newConversation"), Qt::LeftButton);
    EXPECT_TRUE(chat.transcript().lines().isEmpty());
    EXPECT_EQ(root.model().content(), MainWindowModel::Content::fileTab);
    EXPECT_FALSE(railButton(root, "chat")->isChecked());
}

TEST_F(MacRootViewTest, first_show_reads_the_saved_conversations_of_the_project)
{
    MacRootView root(windowServices(services), appMainWindowViews(services));
    // Read before the file below exists.
    ASSERT_TRUE(QCoro::waitFor(services.conversations().listed()));
    // The file is written straight into the project's conversations folder and not through the
    // store. The store's list therefore stays empty until the window is shown and the folder is
    // read again.
    const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-60);
    SavedConversation saved{QUuid::createUuid(), QStringLiteral("written elsewhere"), at, at, {}, {}};
    project.write(QString::fromLatin1(SideChannel::Conversations) + u'/' + saved.fileName(), saved.encode());
    ASSERT_TRUE(services.conversations().conversations().isEmpty());

    root.show();

    // Read again off the window thread; the list comes when the read lands.
    EXPECT_TRUE(services.conversations().isReading());
    // waitFor() runs an event loop until the read is done, which lets the result reach the
    // window's thread.
    ASSERT_TRUE(QCoro::waitFor(services.conversations().listed()));
    ASSERT_EQ(services.conversations().conversations().size(), 1);
    EXPECT_EQ(services.conversations().conversations().first().title, QStringLiteral("written elsewhere"));
}

TEST_F(MacRootViewTest, open_project_asks_for_a_folder_and_opens_the_chosen_one)
{
    project.mkdir(QStringLiteral("elsewhere/app"));
    const QString chosen = project.filePath(QStringLiteral("elsewhere/app"));
    // Starts from "not chosen", so the check after the dialog can only pass if opening the folder
    // set it.
    ProjectEnv::setProjectChosen(false);
    MacRootView root(windowServices(services), appMainWindowViews(services));
    root.show();

    services.router().setFileCommand(AppRouter::FileCommand::openProject);

    ASSERT_TRUE(waitUntil([&] { return root.findChild<FolderPicker *>() != nullptr; }));
    auto *picker = root.findChild<FolderPicker *>();
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Choose a project folder for the agent to work in"));
    // The picker is first moved to the parent folder, then the folder inside it is selected, so
    // Open takes "elsewhere/app" itself.
    picker->setDirectory(project.filePath(QStringLiteral("elsewhere")));
    picker->selectFile(chosen);
    QTest::mouseClick(picker->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open), Qt::LeftButton);

    EXPECT_EQ(services.project().path(), chosen);
    EXPECT_TRUE(services.project().isExternal());
    // The environment commands work in a project the user chose.
    EXPECT_TRUE(ProjectEnv::isProjectChosen());
    // The file browser hands the new root to the runtime on a worker.
    EXPECT_TRUE(waitUntil([&] { return !root.findChild<FileBrowserView *>()->model().isBusy(); }, 20000));
}

TEST_F(MacRootViewTest, open_project_during_an_agent_run_only_warns)
{
    MacRootView root(windowServices(services), appMainWindowViews(services));
    root.show();
    // Only the router's flag is set; no agent runs. The flag alone must be enough to hold the
    // folder picker back.
    services.router().setAgentRunning(true);

    services.router().setFileCommand(AppRouter::FileCommand::openProject);

    ASSERT_TRUE(
        waitUntil([&] { return root.findChild<QMessageBox *>(QStringLiteral("agentRunningAlert")) != nullptr; }));
    // Checked once the warning is up, when the command has been answered, so a missing picker
    // means that it was refused and not merely late.
    EXPECT_EQ(root.findChild<FolderPicker *>(), nullptr);
    auto *alert = root.findChild<QMessageBox *>(QStringLiteral("agentRunningAlert"));
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), QStringLiteral("The agent is still running"));
    EXPECT_EQ(alert->informativeText(),
              QStringLiteral("Changing project now would cut the run off mid-task and lose its output. "
                             "Stop it in the Terminal tab first, or wait for it to finish."));
    EXPECT_EQ(services.project().path(), project.path());
}

TEST_F(MacRootViewTest, entering_settings_again_starts_at_its_list)
{
    MacRootView root(windowServices(services), appMainWindowViews(services));
    root.resize(1100, 760);
    root.show();

    QTest::mouseClick(railButton(root, "settings"), Qt::LeftButton);
    auto *first = qobject_cast<SettingsView *>(root.currentContent());
    ASSERT_TRUE(first);
    first->open(SettingsPageId::appearance);
    // The depth counts the list itself: the list and the Appearance page make 2. Coming back must
    // give 1, the list alone.
    ASSERT_EQ(first->depth(), 2);
    // Becomes null when the view is deleted, so it can be tested after the view is gone, which a
    // plain pointer could not.
    const QPointer<SettingsView> firstView(first);

    QTest::mouseClick(railButton(root, "chat"), Qt::LeftButton);
    QTest::mouseClick(railButton(root, "settings"), Qt::LeftButton);

    auto *second = qobject_cast<SettingsView *>(root.currentContent());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->depth(), 1);
    EXPECT_EQ(second->currentTitle(), QStringLiteral("Settings"));
    // Deferred deletions wait for the event loop. Delivering them here lets the test see at once
    // that the old view is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstView.isNull()) << "the screen left behind is dropped";
}

} // namespace

TEST_F(MacRootViewTest, file_menu_commands_open_the_file_browser_and_run_once_each)
{
    ProjectEnv::setProjectChosen(true);
    MacRootView root(windowServices(services), appMainWindowViews(services));
    root.show();
    ASSERT_EQ(root.currentPanel(), nullptr);
    ASSERT_EQ(root.findChild<FileBrowserView *>(), nullptr) << "made when its panel opens";

    // The command opens the Files panel; the browser made for it runs it once.
    services.router().setFileCommand(AppRouter::FileCommand::newFolder);
    // Looked up without a wait: the panel and its browser must exist by the time setFileCommand()
    // returns. The dialog may come later and is waited for.
    auto *browser = root.findChild<FileBrowserView *>();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(root.currentPanel(), browser);
    EXPECT_TRUE(
        waitUntil([&] { return root.findChildren<TextPrompt *>(QStringLiteral("createDialog")).size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !services.router().fileCommand().has_value(); }));
    // Counted again after the command was cleared, since a second run of it would have left a
    // second dialog.
    EXPECT_EQ(root.findChildren<TextPrompt *>(QStringLiteral("createDialog")).size(), 1);

    // With the panel closed, a command opens it again and the new browser runs it.
    root.model().setPanel(std::nullopt);
    services.router().setFileCommand(AppRouter::FileCommand::toggleHidden);
    browser = qobject_cast<FileBrowserView *>(root.currentPanel());
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(waitUntil([&] { return browser->model().showHidden(); }));
    // The pending command must be cleared before the same one is set again, so that the second
    // toggle counts as a new command. The first turned hidden files on, the second turns them off,
    // this time with the browser already open and no wait.
    ASSERT_TRUE(waitUntil([&] { return !services.router().fileCommand().has_value(); }));
    services.router().setFileCommand(AppRouter::FileCommand::toggleHidden);
    EXPECT_FALSE(browser->model().showHidden()) << "the same command twice acts twice";
    // The browser may still be working for the last toggle; the test lets it finish before the
    // window is destroyed.
    EXPECT_TRUE(waitUntil([&] { return !browser->model().isBusy(); }, 20000));
}

TEST_F(MacRootViewTest, a_new_files_sheet_closes_with_its_close_control)
{
    ProjectEnv::setProjectChosen(true);
    MacRootView root(windowServices(services), appMainWindowViews(services));
    root.resize(1100, 760);
    root.show();
    // Each kind of file opens in its own viewer, each with its own close control.
    for (const QString &name : {QStringLiteral("notes.txt"), QStringLiteral("read me.md"), QStringLiteral("icon.png")}) {
        services.router().setFileCommand(AppRouter::FileCommand::newFile);
        TextPrompt *create = nullptr;
        // The visibility test matters from the second name on: a closed dialog of the round before
        // may still be found under this name, and the wait goes on until a shown one turns up.
        ASSERT_TRUE(waitUntil([&] {
            create = root.findChild<TextPrompt *>(QStringLiteral("createDialog"));
            return create && create->isVisible();
        }));
        create->field()->setText(name);
        create->accept();
        // Closing may delete the sheet, so it is held by a QPointer. The wait after the click
        // tests for null before it asks whether the sheet is visible.
        QPointer<QDialog> sheet;
        ASSERT_TRUE(waitUntil([&] {
            sheet = root.findChild<QDialog *>(QStringLiteral("fileViewerSheet"));
            return sheet && sheet->isVisible();
        })) << name.toStdString();
        // Named by the file's suffix, so the three rounds save different pictures: "icon.png"
        // gives "new-file-sheet-png".
        saveScreenshot(*sheet, QStringLiteral("new-file-sheet-") + QFileInfo(name).suffix());
        QAbstractButton *close = nullptr;
        // The sheet can hold more than one set of window controls, so hidden ones are passed over
        // and the close button is taken from a visible one.
        for (WindowControls *controls : sheet->findChildren<WindowControls *>())
            if (controls->isVisible())
                close = controls->buttonWidget(WindowControls::Button::close);
        ASSERT_NE(close, nullptr) << name.toStdString();
        QTest::mouseClick(close, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); })) << name.toStdString();
        auto *browser = root.findChild<FileBrowserView *>();
        ASSERT_NE(browser, nullptr);
        // A hidden sheet is not enough: the model must also have let go of the file it was
        // viewing, while the file itself stays in the project.
        EXPECT_FALSE(browser->model().viewing().has_value()) << name.toStdString();
        EXPECT_TRUE(project.exists(name));
    }
}

// Speech that cannot be played is said under the voice-only face: the
// window's voice is a real speech-dispatcher one that finds no daemon.
TEST_F(MacRootViewTest, failed_speech_is_said_under_the_voice_only_face)
{
    NoSpeechDispatcher noDaemon;
    // Declared before the window, which gets only a pointer to it, so the voice is destroyed after
    // the window that uses it. For the same reason the missing daemon is set up before the engine
    // and lasts longer than it.
    VoiceOutput voice(services.settings(), std::make_unique<SpeechDispatcherEngine>());
    MainWindowViews views = appMainWindowViews(services);
    views.voiceOutput = &voice;
    services.settings().setVoiceOnlyOutput(true);
    // Puts the setting back on every way out, also when an ASSERT ends the test early. It is
    // declared before the window and so runs after the window is gone.
    const auto voiceOnlyOff = qScopeGuard([this] { services.settings().setVoiceOnlyOutput(false); });
    MacRootView root(windowServices(services), std::move(views));
    root.resize(1100, 760);
    root.show();
    auto *conversation = root.findChild<TerminalView *>();
    ASSERT_NE(conversation, nullptr);
    QLabel *error = conversation->voiceFace()->audioErrorLabel();
    ASSERT_TRUE(waitUntil([&] { return conversation->voiceFace()->isVisible(); }));
    // Nothing has been spoken yet, so the label must still be hidden; this ties the error below to
    // the call of speak().
    EXPECT_FALSE(error->isVisible());

    voice.speak(QStringLiteral("Done, the tests pass."), false);
    EXPECT_TRUE(waitUntil([&] { return error->isVisible(); }, 120'000));
    // Only the text up to the opening bracket is fixed here, as the reason follows it. The label
    // as a whole is compared with the voice's own error text.
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("Replies can't be spoken: speech-dispatcher is not available (")))
        << qPrintable(error->text());
    EXPECT_EQ(error->text(), voice.audioError());
    EXPECT_TRUE(saveScreenshot(*conversation, QStringLiteral("voice-face-audio-error")));
}

TEST_F(MacRootViewTest, every_avatar_of_the_window_shares_the_programs_pokes_and_voice)
{
    MacRootView root(windowServices(services), appMainWindowViews(services));
    auto *conversation = root.findChild<TerminalView *>();
    ASSERT_NE(conversation, nullptr);
    // Addresses are compared, not values: the conversation must use the very objects of the
    // services, since an equal copy would not see later changes.
    EXPECT_EQ(&conversation->mascot().poke, &services.mascotPoke());
    EXPECT_EQ(&conversation->mascot().voice, &services.mascotVoice());
    const QList<AgentAvatar *> avatars = root.findChildren<AgentAvatar *>();
    // Without this an empty list would let the loop below pass with nothing checked.
    ASSERT_FALSE(avatars.isEmpty());
    for (AgentAvatar *avatar : avatars) {
        EXPECT_EQ(&avatar->links().poke, &services.mascotPoke());
        EXPECT_EQ(&avatar->links().voice, &services.mascotVoice());
    }
}

TEST_F(MacRootViewTest, the_window_and_its_conversation_follow_the_programs_theme)
{
    MacRootView root(windowServices(services), appMainWindowViews(services));
    auto *conversation = root.findChild<TerminalView *>();
    ASSERT_NE(conversation, nullptr);
    EXPECT_EQ(&root.theme(), &services.theme());
    EXPECT_EQ(&conversation->theme(), &services.theme());
    const AppTheme before = services.theme().theme();
    // Picks a theme that surely differs from the current one: light gives amber, and any other
    // gives light. Setting the current theme again would prove nothing.
    const AppTheme other = before == AppTheme::light ? AppTheme::amber : AppTheme::light;
    services.theme().setTheme(other);
    // Read right after setTheme(), so the style sheet must be rebuilt within that call. The
    // background is turned into the same hex text that the style sheet uses.
    EXPECT_TRUE(conversation->styleSheet().contains(Color::hexString(Color::fromHex(Palette::forTheme(other).background))));
    services.theme().setTheme(before);
}

TEST_F(MacRootViewTest, the_window_and_its_avatars_read_the_programs_one_settings_store)
{
    MacRootView root(windowServices(services), appMainWindowViews(services));
    EXPECT_EQ(&root.chatVM().settings(), &services.settings());
    // Follows the chain one step further: the chat reads the services' settings store, and that
    // store reads the services' defaults.
    EXPECT_EQ(&services.settings().defaults(), &services.defaults());
    for (AgentAvatar *avatar : root.findChildren<AgentAvatar *>())
        EXPECT_EQ(&avatar->links().settings, &services.settings());
}
