/*
 * Runs the terminal panel with a live shell inside the program's window, while a fake runtime
 * plays the agent. A request travels from a submitted prompt through the runtime to the shell, and
 * its answer is read back from the transcript's new lines. The fake's answer has to be set before
 * the prompt is submitted, and the shell's prompt has to be on screen before a command is sent.
 * Other tests follow the panel's height and the layout around it. Shell, runs and window sizes
 * change asynchronously, so the tests poll with time limits before they measure.
 */
#include "InAppTest.h"
#include "app/ContentView.h"
#include "app/MacRootView.h"
#include "app/MainWindow.h"
#include "app/MainWindowModel.h"
#include "app/StartUpTasks.h"
#include "app/VantleAgentApp.h"
#include "bridges-screen/IntegratedTerminalView.h"
#include "bridges-screen/TerminalPanelView.h"
#include "bridges/TerminalRegistry.h"
#include "bridges/TerminalSession.h"
#include "conversation-screen/TranscriptList.h"
#include "chrome/ResizeHandle.h"
#include "conversation-model/TerminalViewModel.h"
#include "accounts/AccountStore.h"
#include "project/AppRouter.h"
#include "project/ChildEnvironment.h"
#include "project/ProjectStore.h"
#include "config/SettingsStore.h"
#include "runtime/PythonBridge.h"
#include "support/FakeRuntime.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/Wait.h"

#include <QFile>
#include <QLineEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <csignal>

using namespace vantle::test;

namespace {

// The terminal panel in the whole program: the rail's button shows it, the
// agent types into it through the console's run.
class TerminalInApp : public InAppTest
{
protected:
    // The base class goes first, so that realHome() gives the home in force for the test when the
    // file is written there.
    void SetUp() override
    {
        InAppTest::SetUp();
        // zsh (the default shell) reads this, not a new-user menu.
        QFile rc(ChildEnvironment::realHome() + QStringLiteral("/.zshrc"));
        ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
        // The prompt is short and fixed. Its dollar sign makes the trimmed screen text non-empty,
        // which the tests take as the sign that the shell is ready. The file is closed when rc
        // goes out of scope.
        rc.write("PS1='$ '\n");
    }
    void TearDown() override
    {
        InAppTest::TearDown();
        ChildEnvironment::resetForTesting();
    }

    // Gives null when the window could not be opened, so callers assert the result before they use
    // it.
    MacRootView *openRoot() { return openWindow() ? window->contentView()->rootView() : nullptr; }

    // The agent's reply to a prompt whose run asks the terminal for `command`.
    QString agentRunsInTerminal(MacRootView &root, const QJsonObject &request)
    {
        // The scripted answer has a single step that carries the request, for example id "p1" with
        // command "pwd". It must be in place before submit, which starts the run.
        runtime().setAnswer(QStringLiteral("agent_ios.send"),
                            QJsonObject{{"steps", QJsonArray{QJsonObject{{"term_request", request}}}}});
        TerminalViewModel &vm = root.chatVM();
        // Only lines from this index on are read later, so the answer to an earlier request cannot
        // be taken for this one.
        const qsizetype before = vm.transcript().lines().size();
        vm.composer().setInputText(QStringLiteral("agent run it"));
        vm.composer().submit(true);
        // The reply names the request's id ("no answer" when none came).
        const QString id = request.value("id").toString();
        QString all;
        // The result of the wait is ignored. After the time limit the text gathered so far is
        // returned, and the caller's own check fails with that text printed.
        waitUntil(
            [&] {
                // Built anew at each poll, because a line may still change while the run goes on.
                // A line's html is taken where it has one, otherwise its plain text.
                all.clear();
                for (const TerminalLine &line : vm.transcript().lines().mid(before))
                    all += (line.html ? *line.html : line.text) + u'\n';
                // Both parts are needed: the run can end before its answer is in the transcript,
                // and the id can appear while the run is still going. The prompt's own line does
                // not match, since "agent run it" holds neither text.
                return !vm.agentRun().isRunning() && (all.contains(id) || all.contains(QStringLiteral("no answer")));
            },
            60000);
        return all;
    }

    static FakeRuntime &runtime() { return FakeRuntime::shared(); }
};

TEST_F(TerminalInApp, the_agent_types_into_the_open_terminal_and_gets_its_output)
{
    MacRootView *root = openRoot();
    ASSERT_NE(root, nullptr);
    // No panel: the runtime hears so at once.
    const QString without = agentRunsInTerminal(*root, {{"id", "p0"}, {"command", "pwd"}});
    EXPECT_TRUE(without.contains(QStringLiteral("No Terminal panel is open."))) << without.toStdString();

    root->findChild<QToolButton *>(QStringLiteral("rail:terminal"))->click();
    TerminalPanelView *panel = root->terminalPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->height(), int(root->model().terminalHeight()));
    // Waits for the shell's prompt, so that the command is not typed before the shell reads input.
    ASSERT_TRUE(
        waitUntil([&] { return !panel->terminal()->session().screen().screenText().trimmed().isEmpty(); }, 10000));

    const QString reply = agentRunsInTerminal(*root, {{"id", "p1"}, {"command", "pwd"}});
    EXPECT_TRUE(reply.contains(QStringLiteral("exitCode"))) << reply.toStdString();
    // The output of pwd is the project's folder, which shows that the shell was started there.
    EXPECT_TRUE(reply.contains(project.path())) << reply.toStdString();
    // The marker on the visible screen carries the request's id, so the command ran in this very
    // terminal and not in a process beside it.
    EXPECT_TRUE(panel->terminal()->session().screen().screenText().contains(QStringLiteral("__VANTLE_DONE_p1___0")));
    saveScreenshot(*window, QStringLiteral("terminal-window"));
}

TEST_F(TerminalInApp, hiding_the_panel_ends_its_shell_and_the_height_is_kept)
{
    MacRootView *root = openRoot();
    ASSERT_NE(root, nullptr);
    MainWindowModel &model = root->model();
    window->resize(MainWindow::DefaultWidth, 1180); // room for the tallest terminal
    ASSERT_TRUE(waitUntil([&] { return window->height() == 1180; }));
    model.setTerminalOpen(true);
    ASSERT_NE(root->terminalPanel(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return root->terminalPanel()->height() == 220; }));
    // The number is noted while the panel exists; once it is hidden, there is no session left to
    // ask.
    const pid_t shell = root->terminalPanel()->terminal()->session().process()->pid();
    EXPECT_NE(app->services().terminals().view(), nullptr);

    // Dragging the handle up makes the panel taller, up to its limit.
    root->terminalHandle()->dragChanged(-100);
    root->terminalHandle()->dragEnded();
    // Up is negative, so a drag of -100 takes the height from 220 to 320. The next one starts from
    // there and would reach 1320, but is held at 600.
    EXPECT_EQ(model.terminalHeight(), 320);
    EXPECT_EQ(root->terminalPanel()->height(), 320);
    root->terminalHandle()->dragChanged(-1000);
    root->terminalHandle()->dragEnded();
    EXPECT_EQ(root->terminalPanel()->height(), 600);

    model.setTerminalOpen(false);
    // Checked without a wait: the panel is gone and the registry has let go of its view by the
    // time setTerminalOpen returns.
    EXPECT_EQ(root->terminalPanel(), nullptr);
    EXPECT_EQ(app->services().terminals().view(), nullptr);
    EXPECT_FALSE(root->terminalHandle()->isVisible());
    // Signal 0 sends nothing and only asks whether the process exists. An ended child that nobody
    // has waited for still counts as existing, so this also needs the shell to be reaped.
    EXPECT_TRUE(waitUntil([&] { return ::kill(shell, 0) != 0; }, 10000));

    // A new window (the next start) opens the panel at the height left.
    app.reset();
    // The old root view and the model reference above belonged to the app just destroyed. Root is
    // set again here and the model is reached through it; the old reference must not be used any
    // more.
    root = openRoot();
    ASSERT_NE(root, nullptr);
    window->resize(MainWindow::DefaultWidth, 1180);
    ASSERT_TRUE(waitUntil([&] { return window->height() == 1180; }));
    root->model().setTerminalOpen(true);
    ASSERT_NE(root->terminalPanel(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return root->terminalPanel()->height() == 600; }));
}

// Whether all of the widget lies inside the window and a press at its centre reaches it.
bool shownWhole(QWidget *widget)
{
    QWidget *window = widget->window();
    const QRect shown(widget->mapTo(window, QPoint()), widget->size());
    // childAt gives the innermost visible child at that point, so a widget covered by another one
    // fails even though its rectangle lies inside the window. For a composite such as the composer
    // the hit may be a widget within it, hence the ancestor test.
    QWidget *hit = window->childAt(shown.center());
    return widget->isVisible() && window->rect().contains(shown) && hit && (hit == widget || widget->isAncestorOf(hit));
}

TEST_F(TerminalInApp, a_tall_terminal_leaves_the_conversation_its_input)
{
    MacRootView *root = openRoot();
    ASSERT_NE(root, nullptr);
    auto *conversation = window->findChild<TerminalView *>();
    ASSERT_NE(conversation, nullptr);
    ASSERT_TRUE(waitUntil([&] { return conversation->isVisible(); }, 30000));
    QLineEdit *input = conversation->composer()->inputField();
    MainWindowModel &model = root->model();
    // Set before the panel opens, so that it asks for its full height from the start.
    model.setTerminalHeight(MainWindowModel::MaxTerminalHeight);
    model.setTerminalOpen(true);
    ASSERT_NE(root->terminalPanel(), nullptr);

    // A window of an ordinary height keeps it; the terminal gives up what the conversation needs.
    const QSize ordinary(1400, 900);
    window->resize(ordinary);
    EXPECT_TRUE(waitUntil([&] { return root->terminalPanel()->isVisible() && window->size() == ordinary; }))
        << window->height();
    // The window has its new size by now, but layout work may still be queued; it has to run
    // before positions are measured.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownWhole(input));
    EXPECT_TRUE(shownWhole(conversation->composer()));
    EXPECT_GE(root->terminalPanel()->height(), int(MainWindowModel::MinTerminalHeight));
    EXPECT_LT(root->terminalPanel()->height(), int(MainWindowModel::MaxTerminalHeight));
    // Squeezing the panel changes only its place in the layout. The model's number stays, and that
    // is how the panel gets its full height back in the taller window below.
    EXPECT_EQ(model.terminalHeight(), MainWindowModel::MaxTerminalHeight) << "the chosen height is kept";
    saveScreenshot(*window, QStringLiteral("terminal-tall-in-ordinary-window"));

    // With room enough the terminal has its whole height, the input still in view.
    window->resize(1400, 1180);
    EXPECT_TRUE(waitUntil([&] { return root->terminalPanel()->height() == MainWindowModel::MaxTerminalHeight; }));
    EXPECT_TRUE(shownWhole(input));
}

// Whether every row of the transcript lies within its view, side to side.
bool rowsFitTheView(TranscriptList &list, const TerminalViewModel &vm)
{
    QWidget *view = list.scrollArea()->viewport();
    // Content wider than the view means sideways scrolling, whatever the single rows do.
    if (list.scrollArea()->widget()->width() > view->width())
        return false;
    for (const TerminalLine &line : vm.transcript().lines()) {
        QWidget *row = list.rowFor(line.id);
        // A line may have no row widget; there is nothing to measure then.
        if (!row)
            continue;
        const QRect place(row->mapTo(view, QPoint(0, 0)), row->size());
        // QRect::right() is the last column inside, so "greater or equal" is the exact limit: in a
        // view 800 wide, a row of 800 at the left edge ends at 799 and fits, one of 801 ends at
        // 800 and does not.
        if (place.left() < 0 || place.right() >= view->width())
            return false;
        // Measured on its own, since a child's rectangle can reach past that of its row.
        if (auto *bubble = row->findChild<QWidget *>(QStringLiteral("promptBubble"))) {
            const QRect shown(bubble->mapTo(view, QPoint(0, 0)), bubble->size());
            if (shown.right() >= view->width())
                return false;
        }
    }
    return true;
}

TEST_F(TerminalInApp, the_transcript_stays_as_wide_as_its_view_after_the_agent_ran_commands_in_the_terminal)
{
    MacRootView *root = openRoot();
    ASSERT_NE(root, nullptr);
    auto *conversation = window->findChild<TerminalView *>();
    ASSERT_NE(conversation, nullptr);
    TranscriptList *list = conversation->transcript();
    TerminalViewModel &vm = root->chatVM();
    root->findChild<QToolButton *>(QStringLiteral("rail:terminal"))->click();
    TerminalPanelView *panel = root->terminalPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(
        waitUntil([&] { return !panel->terminal()->session().screen().screenText().trimmed().isEmpty(); }, 10000));

    // A listing of the project's modules: the answer comes back as one line
    // of escaped text with nothing to break it at.
    for (int i = 0; i < 30; ++i)
        project.write(QStringLiteral("modules/module_%1.py").arg(i), "pass\n");
    // Lists module_0.py to module_29.py; the last of these names is used at the end to find the
    // answer again.
    const QString reply = agentRunsInTerminal(*root, {{"id", "w1"}, {"command", "ls -1 modules"}});
    ASSERT_TRUE(reply.contains(QStringLiteral("exitCode"))) << reply.toStdString();
    EXPECT_TRUE(waitUntil([&] { return rowsFitTheView(*list, vm); }, 10000));

    // Newer replies turn that card into its text, as a long session does.
    runtime().setAnswer(QStringLiteral("agent_ios.send"), QStringLiteral("Done"));
    // Runs once more than the limit, so the listing's card has LiveCardLimit + 1 newer replies
    // behind it.
    for (int i = 0; i <= TranscriptList::LiveCardLimit; ++i) {
        const qsizetype before = vm.transcript().lines().size();
        vm.composer().setInputText(
            QStringLiteral("agent next step %1 of the plan, and say what was done in a few words, "
                           "so this prompt wraps over more than one line of its bubble")
                .arg(i));
        vm.composer().submit(true);
        // Waiting only for the run's end could pass before the run has begun, so the transcript
        // must have grown as well.
        ASSERT_TRUE(
            waitUntil([&] { return !vm.agentRun().isRunning() && vm.transcript().lines().size() > before; }, 60000))
            << i;
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(waitUntil([&] { return rowsFitTheView(*list, vm); }, 10000))
        << list->scrollArea()->widget()->width() << " in " << list->scrollArea()->viewport()->width();
    // The narrowest window as well.
    const int narrow = std::max(window->minimumWidth(), window->minimumSizeHint().width());
    window->resize(narrow, window->height());
    ASSERT_TRUE(waitUntil([&] { return window->width() == narrow; })) << window->width() << " for " << narrow;
    EXPECT_TRUE(waitUntil([&] { return rowsFitTheView(*list, vm); }, 10000))
        << list->scrollArea()->widget()->width() << " in " << list->scrollArea()->viewport()->width();
    // The terminal's answer, now a text row, for a look by eye.
    for (const TerminalLine &line : vm.transcript().lines()) {
        if (line.text.contains(QStringLiteral("module_29")))
            list->scrollArea()->ensureWidgetVisible(list->rowFor(line.id));
    }
    saveScreenshot(*window, QStringLiteral("terminal-transcript-width"));
}

} // namespace
