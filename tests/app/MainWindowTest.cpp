/*
 * Builds the full MainWindow with the application's own views and follows it from sign-in to the
 * main content, then through the rail, the menus and the router. The account store decides what
 * ContentView holds: while the sign-in view is there the root view is null, and the other way
 * round. A test that needs the rail therefore sets the account to skipped before it makes the
 * window. Clicks and menu commands are checked both in the router and in the object name of the
 * view that comes up.
 */
#include "app/AppMainWindowViews.h"
#include "app/ContentView.h"
#include "app/MacRootView.h"
#include "app/MainWindow.h"
#include "app/MainWindowModel.h"
#include "accounts/AccountStore.h"
#include "project/AppRouter.h"
#include "WindowServices.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TestServices.h"

#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using vantle::test::saveScreenshot;

namespace {

// Finds the menu by object name and the action by its exact visible text, ellipsis included. Gives
// null when either is missing, so callers assert the result before they use it.
QAction *menuAction(QMainWindow &window, const QString &menuName, const QString &title)
{
    auto *menu = window.menuBar()->findChild<QMenu *>(menuName);
    if (!menu)
        return nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

// Needs a root view with content in it; the pointer is not checked.
QString contentName(MacRootView &root)
{
    return root.currentContent()->objectName();
}

class MainWindowTest : public ::testing::Test
{
protected:
    // Made first, so that it outlives the windows of the test.
    vantle::test::TestServices services;
    void SetUp() override
    {
        // The account state is loaded anew before the window is made, as the first test counts on
        // starting at sign-in.
        services.account().reloadForTesting();
    }
};

TEST_F(MainWindowTest, opens_at_default_size_with_sign_in_until_skipped)
{
    MainWindow window(vantle::test::windowServices(services), appMainWindowViews(services));
    window.show();
    EXPECT_EQ(window.size(), QSize(1180, 820));
    EXPECT_EQ(window.minimumSize(), QSize(900, 600));

    ContentView *content = window.contentView();
    ASSERT_NE(content->signInView(), nullptr);
    EXPECT_EQ(content->rootView(), nullptr);

    auto *skip = content->signInView()->findChild<QPushButton *>(QStringLiteral("continueWithoutAccount"));
    ASSERT_NE(skip, nullptr);
    // The checks after the click do not wait: the root view has to replace the sign-in view within
    // the click itself.
    QTest::mouseClick(skip, Qt::LeftButton);

    ASSERT_NE(content->rootView(), nullptr);
    EXPECT_EQ(content->signInView(), nullptr);
    // The choice is kept in the account store and not just in the view, which is gone by now.
    EXPECT_TRUE(services.account().skipped());
    EXPECT_EQ(contentName(*content->rootView()), QStringLiteral("terminalView"));
    saveScreenshot(window, QStringLiteral("main-window"));

    // The same switch backwards, driven by the store alone. A root view pointer taken earlier must
    // not be used after this.
    services.account().setSkipped(false);
    EXPECT_EQ(content->rootView(), nullptr) << "the main window ends when sign-in returns";
}

TEST_F(MainWindowTest, rail_and_menus_switch_routes_and_panels)
{
    services.account().setSkipped(true);
    MainWindow window(vantle::test::windowServices(services), appMainWindowViews(services));
    window.show();
    window.activateWindow();
    // The Ctrl+R below is a menu shortcut, and Qt matches those only in the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    MacRootView *root = window.contentView()->rootView();
    ASSERT_NE(root, nullptr);

    QTest::mouseClick(root->findChild<QToolButton *>(QStringLiteral("rail:design")), Qt::LeftButton);
    EXPECT_EQ(services.router().tab(), 2);
    EXPECT_EQ(contentName(*root), QStringLiteral("designView"));

    QTest::mouseClick(root->findChild<QToolButton *>(QStringLiteral("rail:settings")), Qt::LeftButton);
    EXPECT_EQ(contentName(*root), QStringLiteral("settingsView"));

    QAction *refresh = menuAction(window, QStringLiteral("fileMenu"), QStringLiteral("Refresh"));
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
    // Sent as a key to the window instead of triggering the action, so the shortcut itself is
    // tested.
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(services.router().fileCommand(), AppRouter::FileCommand::refresh);
    // No rail button was clicked for this panel: the refresh command has to bring up the file
    // browser by itself.
    ASSERT_NE(root->currentPanel(), nullptr);
    EXPECT_EQ(root->currentPanel()->objectName(), QStringLiteral("fileBrowserView"));
    EXPECT_EQ(root->currentPanel()->width(), 300);

    QTest::mouseClick(root->findChild<QToolButton *>(QStringLiteral("rail:devices")), Qt::LeftButton);
    EXPECT_EQ(root->currentPanel()->objectName(), QStringLiteral("devicesPanel"));
    QTest::mouseClick(root->findChild<QToolButton *>(QStringLiteral("rail:devices")), Qt::LeftButton);
    EXPECT_EQ(root->currentPanel(), nullptr);

    QAction *help = menuAction(window, QStringLiteral("helpMenu"), QStringLiteral("VantleAgent Help"));
    ASSERT_NE(help, nullptr);
    help->trigger();
    help->trigger();
    // The router counts requests. With a plain flag, the second one would look the same as the
    // first.
    EXPECT_EQ(services.router().helpRequested(), 2);
    saveScreenshot(window, QStringLiteral("main-window-panel"));
}

TEST_F(MainWindowTest, file_menu_has_the_commands_in_order_with_distinct_shortcuts)
{
    MainWindow window(vantle::test::windowServices(services), appMainWindowViews(services));
    auto *menu = window.menuBar()->findChild<QMenu *>(QStringLiteral("fileMenu"));
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    QSet<QString> shortcuts;
    for (QAction *action : menu->actions()) {
        // Separators have no text of their own, so a dash stands for them and their places are
        // compared as well.
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
        if (!action->shortcut().isEmpty())
            shortcuts.insert(action->shortcut().toString());
    }
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("New Project…"), QStringLiteral("Open Project…"), QStringLiteral("-"),
                           QStringLiteral("New Folder…"), QStringLiteral("New File…"), QStringLiteral("Add Files…"),
                           QStringLiteral("Refresh"), QStringLiteral("-"), QStringLiteral("Close Project"),
                           QStringLiteral("Show Hidden Files"), QStringLiteral("-"), QStringLiteral("Quit")}));
    // The menu has 12 entries, 3 of them separators. Nine different shortcuts for nine commands
    // mean that each has one and no two share it.
    EXPECT_EQ(shortcuts.size(), 9);
}

} // namespace
