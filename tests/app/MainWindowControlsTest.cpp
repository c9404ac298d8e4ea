/*
 * Puts a whole MacRootView on the screen, works it with mouse clicks, drags and keys, and checks
 * that the widgets, MainWindowModel, the router and the stored defaults agree. The fixture sets a
 * temporary project as the root and clears the stored sizes before a test builds its window; the
 * tests then find rail buttons by object name and read the result from the model. Stored sizes and
 * the theme are state that reaches beyond a single window, so SetUp and TearDown put them back.
 * Where the layout or the window system acts later, the tests poll instead of checking at once.
 */
#include "WindowServices.h"

#include "app/MacRootView.h"
#include "app/MainWindowModel.h"
#include "app/MainWindowToolbar.h"
#include "chrome/ResizeHandle.h"
#include "app/RailButton.h"
#include "app/SidePanel.h"
#include "app/ThemeApplier.h"
#include "conversation-model/ConversationStore.h"
#include "conversation-model/TerminalViewModel.h"
#include "project/AppRouter.h"
#include "theme/Color.h"
#include "project/ProjectStore.h"
#include "theme/ThemeStore.h"
#include "platform/UserDefaults.h"
#include "chrome/SymbolIcons.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/TestServices.h"
#include "support/Wait.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// The rail, the toolbar and the side panel of a real main window content.
class MainWindowControls : public ::testing::Test
{
protected:
    // Made first, so that it outlives the windows of the test.
    TestServices services;
    void SetUp() override
    {

        // The root is set before any window is made, so a window from shownRoot starts with the
        // test project.
        services.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        // The drag test leaves a width of 560 in the defaults. Without this removal the 300
        // expected for a first opening would depend on the order of the tests.
        UserDefaults::standard().remove(QString::fromLatin1(MainWindowModel::PanelWidthKey));
        UserDefaults::standard().remove(QString::fromLatin1(MainWindowModel::TerminalHeightKey));
    }
    void TearDown() override
    {

        resetProjectRootForTesting();
        // The theme test ends on the light theme. The store can still be used here, since the
        // members of the fixture are destroyed after TearDown.
        services.theme().setTheme(AppTheme::matrix);
    }

    // The caller owns the window and must let it go before the test body ends, as it points to
    // services of the fixture. The views come by value, so a test that has factories moves them
    // in.
    std::unique_ptr<MacRootView> shownRoot(MainWindowViews views = {})
    {
        // Must come before the move below, and replaces a services pointer the caller may have
        // set.
        views.services = &services;
        auto root
            = std::make_unique<MacRootView>(windowServices(services), std::move(views), nullptr, &services.theme());
        root->resize(1320, 900); // room for the widest panel and a tall terminal beside the main column
        root->show();
        // A fatal ASSERT needs a function that returns void, so a window that is not exposed is
        // recorded as a failure and still returned.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        return root;
    }

    // The layout applies a new width on its next pass.
    static bool panelBecomes(MacRootView &root, int width)
    {
        // Gives false when the time runs out at another width, so the result has to be checked by
        // the caller.
        return waitUntil([&] { return root.sidePanel()->width() == width; });
    }

    // Looks the button up by its object name, "rail:" and the name, and gives null when there is
    // none. The first test asserts that every name used in this file exists, so the others use the
    // result directly.
    static RailButton *rail(MacRootView &root, const char *name)
    {
        return root.findChild<RailButton *>(QStringLiteral("rail:") + QLatin1String(name));
    }

    // Declared after services and so deleted before it; the folder is there during the test body
    // and TearDown.
    TempProject project;
};

} // namespace

TEST_F(MainWindowControls, rail_buttons_carry_their_symbols_titles_and_colours)
{
    auto root = shownRoot();
    const struct
    {
        const char *name;
        const char *symbol;
        const char *title;
    } buttons[] = {
        {"newConversation", "square.and.pencil", "New Conversation"},
        {"chat", "terminal", "Chat"},
        {"preview", "safari", "Preview"},
        {"design", "hammer.fill", "Design"},
        {"files", "folder", "Files"},
        {"sourceControl", "arrow.triangle.branch", "Source Control"},
        {"devices", "iphone", "Devices"},
        {"assets", "photo.on.rectangle.angled", "Assets"},
        {"terminal", "terminal.fill", "Terminal"},
        {"settings", "gearshape", "Settings"},
    };
    const Palette palette = services.theme().palette();
    for (const auto &b : buttons) {
        RailButton *button = rail(*root, b.name);
        // Fatal, since the lines below use the pointer; the name tells which entry of the table is
        // missing.
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->symbol(), QLatin1String(b.symbol));
        // The button and the table could agree on a symbol that cannot be drawn, so the icon set
        // is asked as well.
        EXPECT_TRUE(SymbolIcons::has(button->symbol())) << b.symbol;
        EXPECT_EQ(button->toolTip(), QLatin1String(b.title));
        EXPECT_EQ(button->size(), QSize(44, 38));
    }
    // Chat is the route of a new window, so its symbol has the full accent colour. A button that
    // is not lit, such as preview, has the plain colour at 60 % opacity.
    EXPECT_EQ(rail(*root, "chat")->symbolColor(), Color::fromHex(palette.accent));
    QColor dimmed = Color::fromHex(palette.plain);
    dimmed.setAlphaF(0.6);
    EXPECT_EQ(rail(*root, "preview")->symbolColor(), dimmed);

    // Settings sits at the bottom of the rail at any window height.
    for (int height : {780, 1100}) {
        root->resize(1320, height);
        // The window system may apply the new size later; measured too early, the button would
        // still be at its old place.
        ASSERT_TRUE(waitUntil([&] { return root->height() == height; }));
        QWidget *settings = rail(*root, "settings");
        // Maps the lower edge of the button into the window: it has to end 10 pixels above the
        // bottom, at 770 for a height of 780 and at 1090 for 1100.
        EXPECT_EQ(settings->mapTo(root.get(), QPoint(0, settings->height())).y(), height - 10) << height;
    }
}

TEST_F(MainWindowControls, panels_toggle_switch_and_close_from_the_header)
{
    auto root = shownRoot();
    MainWindowModel &model = root->model();
    QTest::mouseClick(rail(*root, "files"), Qt::LeftButton);
    ASSERT_EQ(model.panel(), MacPanel::files);
    EXPECT_TRUE(rail(*root, "files")->isChecked());
    EXPECT_EQ(root->sidePanel()->title(), QStringLiteral("FILES"));
    // No view factories were passed to shownRoot, so the panel shows a placeholder that carries
    // the name of the panel.
    EXPECT_EQ(root->currentPanel()->objectName(), QStringLiteral("placeholder:Files"));

    // A click on another button switches in one step: the panel changes, and the button of the old
    // one goes out.
    QTest::mouseClick(rail(*root, "devices"), Qt::LeftButton);
    EXPECT_EQ(model.panel(), MacPanel::devices);
    EXPECT_EQ(root->sidePanel()->title(), QStringLiteral("DEVICES"));
    EXPECT_FALSE(rail(*root, "files")->isChecked());

    // A second click on the button of the open panel closes it; the model then holds no panel at
    // all.
    QTest::mouseClick(rail(*root, "devices"), Qt::LeftButton);
    EXPECT_EQ(model.panel(), std::nullopt);
    EXPECT_FALSE(root->sidePanel()->isVisible());

    QTest::mouseClick(rail(*root, "assets"), Qt::LeftButton);
    QToolButton *close = root->sidePanel()->closeButton();
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
    // The header's button has to reach the model too, or the rail button would stay lit beside a
    // closed panel.
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(model.panel(), std::nullopt);
    EXPECT_FALSE(rail(*root, "assets")->isChecked());
}

TEST_F(MainWindowControls, a_panel_view_is_made_each_time_its_panel_opens_and_opens_files_in_tabs)
{
    // Declared before the window because the factory keeps a reference to it.
    int made = 0;
    MainWindowViews views;
    views.files = [&made](MacRootView &root, QWidget *parent) -> QWidget * {
        ++made;
        auto *browser = new QToolButton(parent);
        browser->setObjectName(QStringLiteral("fileBrowser"));
        const QUrl file = QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("main.py")));
        // The window is the context of the connection, so the slot is dropped with it and the
        // reference to root cannot be used later. The URL is copied into the lambda. The test does
        // not create main.py; it checks only that a file tab comes to the front.
        QObject::connect(browser, &QToolButton::clicked, &root, [&root, file] { root.model().openFile(file); });
        return browser;
    };
    auto root = shownRoot(std::move(views));
    QTest::mouseClick(rail(*root, "files"), Qt::LeftButton);
    ASSERT_EQ(root->currentPanel()->objectName(), QStringLiteral("fileBrowser"));
    QTest::mouseClick(qobject_cast<QToolButton *>(root->currentPanel()), Qt::LeftButton);
    EXPECT_EQ(root->model().content(), MainWindowModel::Content::fileTab);
    EXPECT_EQ(root->model().panel(), MacPanel::files) << "the panel stays open";

    // Source control has no view in this build: its placeholder shows.
    QTest::mouseClick(rail(*root, "sourceControl"), Qt::LeftButton);
    EXPECT_EQ(root->currentPanel()->objectName(), QStringLiteral("placeholder:Source Control"));
    QTest::mouseClick(rail(*root, "files"), Qt::LeftButton);
    // The first opening made one view and the return from Source Control made the second. A view
    // kept while another panel was shown would leave the count at 1.
    EXPECT_EQ(made, 2);

    // A notebook link (the files tab) brings the Files panel.
    QTest::mouseClick(rail(*root, "files"), Qt::LeftButton);
    // The panel has to be closed here, otherwise the check after setTab would hold without the
    // router doing anything.
    ASSERT_EQ(root->model().panel(), std::nullopt);
    services.router().setTab(3);
    EXPECT_EQ(root->model().panel(), MacPanel::files);
}

TEST_F(MainWindowControls, the_panel_opens_at_the_stored_width_and_drags_stay_within_bounds)
{
    auto root = shownRoot();
    QTest::mouseClick(rail(*root, "files"), Qt::LeftButton);
    EXPECT_TRUE(panelBecomes(*root, 300)) << "the default";
    // The stored width is taken up when the panel opens, so the panel is closed first, 260 is
    // stored, and only then is it opened again.
    root->model().setPanel(std::nullopt);
    UserDefaults::standard().setValue(QString::fromLatin1(MainWindowModel::PanelWidthKey), 260.0);
    QTest::mouseClick(rail(*root, "files"), Qt::LeftButton);
    // Fatal, because the sums of the drags below start from 260.
    ASSERT_TRUE(panelBecomes(*root, 260));

    auto *handle = root->findChild<ResizeHandle *>(QStringLiteral("panelResizeHandle"));
    // In the handle's own coordinates: the middle of its thickness, 60 pixels down.
    const QPoint grip(ResizeHandle::Thickness / 2, 60);
    // The handle travels with the edge of the panel, so the drag is planned in global coordinates
    // and mapped back at each step. It moves half way and then all the way: for 40 the pointer is
    // at +20 and then at +40 from the press. Code that added each offset to the current width
    // would end 60 wider, not 40.
    const auto dragBy = [&](int dx) {
        const QPoint pressed = handle->mapToGlobal(grip);
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        // Each move is given where the pointer is, from the handle's place now.
        QTest::mouseMove(handle, handle->mapFromGlobal(pressed + QPoint(dx / 2, 0)));
        QTest::mouseMove(handle, handle->mapFromGlobal(pressed + QPoint(dx, 0)));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(pressed + QPoint(dx, 0)));
        EXPECT_FALSE(handle->startSize().has_value()) << "a drag forgets its start when it ends";
    };

    dragBy(40);
    EXPECT_TRUE(panelBecomes(*root, 300));
    dragBy(30); // from its own start, 300, not the first drag's 260
    EXPECT_TRUE(panelBecomes(*root, 330));
    // 330 - 600 is far below zero, so the width stops at the lower bound of 220.
    dragBy(-600);
    EXPECT_TRUE(panelBecomes(*root, 220));
    // 220 + 900 would be 1120; the width stops at the upper bound of 560.
    dragBy(900);
    EXPECT_TRUE(panelBecomes(*root, 560));
    // The bounded width is stored, not the 1120 the pointer asked for.
    EXPECT_EQ(UserDefaults::standard().value(QString::fromLatin1(MainWindowModel::PanelWidthKey)).toDouble(), 560.0);

    // A new window (as after a restart) opens the panel at the last width.
    root.reset();
    // The first window is gone by now, so the 560 cannot come from its model.
    auto next = shownRoot();
    QTest::mouseClick(rail(*next, "files"), Qt::LeftButton);
    EXPECT_TRUE(panelBecomes(*next, 560));
}

TEST_F(MainWindowControls, toolbar_and_rail_new_conversation_routes_and_terminal)
{
    auto root = shownRoot();
    MainWindowModel &model = root->model();
    MainWindowToolbar *toolbar = root->toolbar();
    EXPECT_EQ(toolbar->helpButton()->toolTip(), QStringLiteral("Help — commands & tools"));
    EXPECT_EQ(toolbar->newConversationButton()->toolTip(), QStringLiteral("New Conversation"));
    EXPECT_TRUE(toolbar->newConversationButton()->shortcut().isEmpty()) << "Ctrl+N stays with New File…";

    // New Conversation from the toolbar while a file tab is active: the file stays in front.
    project.write(QStringLiteral("notes.md"), "# notes\n");
    // The file exists in the project before it is opened, and its tab is the first one.
    model.openFile(QUrl::fromLocalFile(project.path() + QStringLiteral("/notes.md")));
    // Gives the transcript a line, so that the empty transcript after New Conversation proves
    // something.
    root->chatVM().transcript().appendLine(QStringLiteral("$ agent hello"), TerminalLine::Style::prompt);
    QTest::mouseClick(rail(*root, "preview"), Qt::LeftButton);
    // The click on preview put the route in front; this brings the file back over it. Route and
    // visible content now differ, which is the case the next checks need.
    model.setActiveFileTabID(model.openFiles().first().id);
    EXPECT_FALSE(rail(*root, "preview")->isChecked()) << "no route is lit behind an active file tab";
    QTest::mouseClick(toolbar->newConversationButton(), Qt::LeftButton);
    EXPECT_TRUE(root->chatVM().transcript().lines().isEmpty());
    EXPECT_EQ(model.content(), MainWindowModel::Content::fileTab);
    // The route goes from preview to chat behind the file tab, and the chat button stays unlit
    // because the file is what is shown.
    EXPECT_EQ(model.route(), MacRoute::chat);
    EXPECT_FALSE(rail(*root, "chat")->isChecked());
    // The route's own button brings its content back; the tab stays in the strip.
    QTest::mouseClick(rail(*root, "chat"), Qt::LeftButton);
    EXPECT_EQ(model.content(), MainWindowModel::Content::conversation);
    EXPECT_TRUE(rail(*root, "chat")->isChecked());
    EXPECT_EQ(model.openFiles().size(), 1);

    // The terminal comes back at the height it had.
    model.setTerminalHeight(300);
    // The height was set while no terminal was open, so the new panel has to read it from the
    // model.
    QTest::mouseClick(rail(*root, "terminal"), Qt::LeftButton);
    // Each opening makes a new panel (a new shell) at the stored height.
    ASSERT_TRUE(waitUntil([&] {
        // The pointer is tested first, since there may be no panel yet, and the height is right
        // only after a layout pass.
        return root->terminalPanel() && root->terminalPanel()->isVisible() && root->terminalPanel()->height() == 300;
    })) << (root->terminalPanel() ? root->terminalPanel()->height() : -1);
    EXPECT_TRUE(rail(*root, "terminal")->isChecked());
    QTest::mouseClick(rail(*root, "terminal"), Qt::LeftButton);
    // Closing has to remove the panel, not just hide it: the pointer must become null.
    EXPECT_TRUE(waitUntil([&] { return !root->terminalPanel(); }));
    EXPECT_FALSE(rail(*root, "terminal")->isChecked());
    QTest::mouseClick(rail(*root, "terminal"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] {
        return root->terminalPanel() && root->terminalPanel()->isVisible() && root->terminalPanel()->height() == 300;
    }));
}

TEST_F(MainWindowControls, window_with_a_panel_open_in_a_dark_and_a_light_theme)
{
    // Applied by hand after each theme change below, so the new colours are in place before the
    // window is grabbed.
    ThemeApplier applier(services.theme());
    auto root = shownRoot();
    QTest::mouseClick(rail(*root, "files"), Qt::LeftButton);
    QTest::mouseClick(rail(*root, "terminal"), Qt::LeftButton);
    for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        services.theme().setTheme(theme);
        applier.apply();
        const QImage shot = root->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        // The panel column is painted in the theme's surface colour.
        const QPoint inPanel = root->sidePanel()->mapTo(root.get(), QPoint(root->sidePanel()->width() / 2, 3));
        // The point is in logical pixels and the image in device pixels: at a ratio of 2, (150, 3)
        // is read at (300, 6). name() gives red, green and blue without alpha, so only the visible
        // colour is compared.
        EXPECT_EQ(QColor(shot.pixel(inPanel * shot.devicePixelRatio())).name(),
                  Color::fromHex(services.theme().palette().surface).name())
            << rawValue(theme).toStdString();
        // The theme is part of the name, so the second picture does not replace the first.
        saveScreenshot(shot, QStringLiteral("window-panel-%1").arg(rawValue(theme)));
    }
}

TEST_F(MainWindowControls, sheet_flags_follow_their_sheets_however_they_go)
{
    int made = 0;
    MainWindowViews views;
    // Only the profile sheet gets a factory; the counter shows how often the window asks for it.
    views.profile = [&made](MacRootView &, QWidget *parent) {
        ++made;
        auto *sheet = new QDialog(parent);
        sheet->setObjectName(QStringLiteral("profileSheet"));
        return sheet;
    };
    auto root = shownRoot(std::move(views));

    root->setShowProfile(true);
    ASSERT_TRUE(root->showProfile());
    // The factory passes on the parent it is given, so the sheet can be found below the window.
    auto *sheet = root->findChild<QDialog *>(QStringLiteral("profileSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    root->setShowProfile(true);
    EXPECT_EQ(made, 1) << "one sheet at a time";

    // The sheet's own close control (Escape) clears the flag.
    QTest::keyClick(sheet, Qt::Key_Escape);
    // The flag may follow the end of the dialog a little later, so it is polled. A flag left on
    // would make the next setShowProfile(true) look like a repeat.
    EXPECT_TRUE(waitUntil([&] { return !root->showProfile(); }));

    // So does clearing the flag from the window's side.
    root->setShowProfile(true);
    ASSERT_TRUE(root->showProfile());
    root->setShowProfile(false);
    EXPECT_TRUE(waitUntil([&] { return !root->showProfile(); }));
    // The first sheet is not used again: opening after Escape made a second one.
    EXPECT_EQ(made, 2);

    // No sign-in view in this build: asking for it opens nothing.
    root->setShowLogin(true);
    // The flag stays off when there is no factory, so it never tells of a sheet that is not there.
    EXPECT_FALSE(root->showLogin());
}
