#include "WindowServices.h"

#include "accounts/AccountStore.h"
#include "app/ContentView.h"
#include "app/MacRootView.h"
#include "app/MainWindow.h"
#include "app/MainWindowToolbar.h"
#include "conversation-model/ConversationStore.h"
#include "diagnostics/HelpEntry.h"
#include "project/ProjectStore.h"
#include "render/FullScreenHTML.h"
#include "render/RenderTestSupport.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/TestServices.h"
#include "support/Wait.h"

#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <memory>

using namespace vantle::test;

namespace {

// The help action of the main window: the real window, its conversation's
// console on its own thread, and the help sheet.
class HelpAction : public ::testing::Test
{
protected:
    // Made first, so that it outlives the windows of the test.
    TestServices services;
    void SetUp() override
    {

        services.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        services.account().setSkipped(true);
    }
    void TearDown() override
    {
        services.account().setSkipped(false);
        services.account().reloadForTesting();

        resetProjectRootForTesting();
    }

    static QAction *helpMenuItem(MainWindow &window)
    {
        auto *menu = window.menuBar()->findChild<QMenu *>(QStringLiteral("helpMenu"));
        for (QAction *action : menu ? menu->actions() : QList<QAction *>()) {
            if (action->text() == QStringLiteral("VantleAgent Help"))
                return action;
        }
        return nullptr;
    }

    // Waits for the sheet, checks it holds the console's page, and closes it.
    static void expectSheetThenClose(MacRootView &root, const char *from)
    {
        ASSERT_TRUE(waitUntil([&] { return root.showHelp(); }, 20000)) << from;
        FullScreenHTML *sheet = root.helpSheet();
        EXPECT_EQ(sheet->title(), QStringLiteral("Help")) << from;
        EXPECT_FALSE(root.helpHTML().isEmpty()) << from;
        EXPECT_EQ(sheet->html(), root.helpHTML()) << from;
        EXPECT_TRUE(sheet->isModal() || sheet->windowModality() != Qt::NonModal) << from;
        sheet->closeViewer();
        ASSERT_TRUE(waitUntil([&] { return !root.showHelp(); })) << from;
    }

    TempProject project;
};

// Also run on the virtual display (see CMakeLists.txt), where the web view
// is composed into its window as on a desktop.
using HelpOnDisplay = HelpAction;

} // namespace

TEST_F(HelpAction, menu_toolbar_and_header_each_show_the_consoles_page_also_before_the_console_exists)
{
    MainWindowViews views;
    views.theme = &services.theme();
    MainWindow window(windowServices(services), views);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MacRootView *root = window.contentView()->rootView();
    ASSERT_NE(root, nullptr);

    // Straight after the window opens, before its conversation made a console.
    QAction *menuItem = helpMenuItem(window);
    ASSERT_NE(menuItem, nullptr);
    menuItem->trigger();
    expectSheetThenClose(*root, "Help menu");

    QTest::mouseClick(root->toolbar()->helpButton(), Qt::LeftButton);
    expectSheetThenClose(*root, "toolbar");

    auto *header = root->findChild<QToolButton *>(QStringLiteral("helpButton"));
    ASSERT_NE(header, nullptr);
    QTest::mouseClick(header, Qt::LeftButton);
    expectSheetThenClose(*root, "conversation header");
}

TEST_F(HelpAction, two_requests_fetch_twice_and_open_one_sheet)
{
    MainWindowViews views;
    views.theme = &services.theme();
    MainWindow window(windowServices(services), views);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MacRootView *root = window.contentView()->rootView();
    QSignalSpy shown(root, &MacRootView::showHelpChanged);

    // What the requests touch goes in as parameters, which their frames keep:
    // a closure's captures would be gone if a failed wait left them running.
    auto finished = std::make_shared<int>(0);
    const auto request = [](MacRootView *view, std::shared_ptr<int> count) -> QCoro::Task<> {
        co_await view->runHelpAction();
        ++*count;
    };
    request(root, finished);
    QTest::mouseClick(root->toolbar()->helpButton(), Qt::LeftButton);
    request(root, finished);
    ASSERT_TRUE(waitUntil([&] { return *finished == 2 && root->showHelp(); }, 20000));
    EXPECT_EQ(shown.count(), 1) << "the sheet came up once";
    EXPECT_EQ(root->findChildren<FullScreenHTML *>().size(), 1);
}

TEST_F(HelpOnDisplay, the_help_sheet_shows_its_index_on_the_screen)
{
    MainWindowViews views;
    views.theme = &services.theme();
    MainWindow window(windowServices(services), views);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MacRootView *root = window.contentView()->rootView();
    QTest::mouseClick(root->toolbar()->helpButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return root->showHelp(); }, 20000));
    FullScreenHTML *sheet = root->helpSheet();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    QWebEngineView *view = sheet->webView();
    ASSERT_TRUE(waitForLoad(view->page(), 20000));

    const QString text = evaluate(view->page(), QStringLiteral("document.body.innerText")).toString();
    for (const HelpEntry &entry : HelpEntry::all())
        EXPECT_TRUE(text.contains(entry.summary)) << entry.summary.toStdString();

    // The page, not the window's own background, is what the user sees.
    EXPECT_TRUE(waitUntil([&] { return !isOneColour(shownOnScreen(*view)); }, 15000));
    ASSERT_TRUE(saveScreenshot(shownOnScreen(*sheet), QStringLiteral("help-sheet")));
}
