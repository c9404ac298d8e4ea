// The devices side panel inside the main window with the fake developer
// tools on PATH; pictures of both pages in a dark and a light theme go under
// /tmp for a person to look at.
#include "WindowServices.h"

#include "app/AppMainWindowViews.h"
#include "app/MacRootView.h"
#include "app/MainWindowModel.h"
#include "app/ThemeApplier.h"
#include "conversation-model/ConversationStore.h"
#include "theme/Color.h"
#include "project/ProjectStore.h"
#include "theme/Theme.h"
#include "theme/ThemeStore.h"
#include "devices-screen/DeviceRow.h"
#include "devices-screen/DeviceSkin.h"
#include "devices-screen/DevicesPanel.h"
#include "devices-screen/DevicesView.h"
#include "devices-screen/SimulatorMenuButton.h"
#include "devices-screen/SimulatorPlaceholder.h"
#include "devices-screen/SimulatorSheet.h"
#include "devices-screen/SimulatorView.h"
#include "devices/DeviceSettings.h"
#include "devices/DevicesModel.h"
#include "devices/SimulatorModel.h"
#include "chrome/ElidedLabel.h"
#include "chrome/SheetChrome.h"
#include "chrome/TextPrompt.h"
#include "support/FakeDeveloperTools.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/TestServices.h"
#include "support/Wait.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

constexpr int DevicesToolWaitMs = 120000;

class DevicesInApp : public ::testing::Test
{
protected:
    // Made first, so that it outlives the windows of the test.
    TestServices services;
    void SetUp() override
    {

        services.deviceSettings().setDevicesTab({});
        services.deviceSettings().setSimulatorID({});
        services.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    }
    void TearDown() override
    {
        services.theme().setTheme(AppTheme::matrix);

        resetProjectRootForTesting();
    }

    DevicesPanel *openPanel(MacRootView &root)
    {
        root.resize(1300, 900);
        root.show();
        root.model().setPanel(MacPanel::devices);
        return root.findChild<DevicesPanel *>();
    }

    // The most opaque pixel of the symbol a toolbar button shows in its
    // current state.
    static QColor symbolInk(QToolButton *button)
    {
        const QImage image = button->icon()
                                 .pixmap(button->iconSize(), 2.0, button->isEnabled() ? QIcon::Normal : QIcon::Disabled)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        QColor ink(0, 0, 0, 0);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() > ink.alpha())
                    ink = pixel;
            }
        }
        return ink;
    }

    // Lets the new colours reach the panel's widgets before a picture is
    // taken: a first rendering polishes them under the new style.
    static void settle(QWidget *panel)
    {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        panel->grab();
        QApplication::processEvents();
    }

    // The widgets inside the side panel and its sheets, which restyle
    // through style sheets, have the current theme's colours.
    void expectThemed(QWidget *view)
    {
        const QPalette wanted = ThemeApplier::widgetPalette(services.theme().palette());
        auto *button = view->findChild<QPushButton *>();
        ASSERT_NE(button, nullptr);
        // The active colours: a disabled button reads its dimmed ones by default.
        for (QPalette::ColorRole role : {QPalette::Button, QPalette::ButtonText})
            EXPECT_EQ(button->palette().color(QPalette::Active, role), wanted.color(QPalette::Active, role));
    }

    // The picture's name follows the colours the widgets really have.
    static QString shade()
    {
        return QApplication::palette().window().color().lightness() < 128 ? QStringLiteral("dark")
                                                                           : QStringLiteral("light");
    }

    // Saves a picture for a look by eye, when pictures are wanted.
    static bool shoot(QWidget &widget, const QString &name)
    {
        return saveScreenshot(widget, QStringLiteral("devices-") + name);
    }

    // The simulator menu's rows as shown: sections as "# <title>", the
    // divider as "--".
    static QStringList rowsOf(QMenu *menu)
    {
        QStringList rows;
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                rows << (action->text().isEmpty() ? QStringLiteral("--") : QStringLiteral("# ") + action->text());
            else
                rows << action->text();
        }
        return rows;
    }

    // Opens the simulator menu, which runs until it closes, and hands the
    // open menu to `whileOpen`, which must close it.
    static void withOpenMenu(SimulatorView *page, const std::function<void(QMenu *)> &whileOpen)
    {
        QMenu *menu = page->simulatorMenu()->menu();
        bool handled = false;
        QTimer::singleShot(0, menu, [&] {
            EXPECT_TRUE(waitUntil([&] { return menu->isVisible(); }));
            whileOpen(menu);
            handled = true;
        });
        page->simulatorMenu()->click();
        EXPECT_TRUE(waitUntil([&] { return handled && !menu->isVisible(); }));
    }

    static QString logOf(QWidget *page) { return page->findChild<QPlainTextEdit *>()->toPlainText(); }

    TempProject project;
};

QJsonObject fakePrints(const QString &out, int exit = 0)
{
    return {{QStringLiteral("stdout"), out}, {QStringLiteral("exit"), exit}};
}

} // namespace

TEST_F(DevicesInApp, the_simulator_page_boots_shows_the_screen_takes_a_tap_and_builds_and_runs)
{
    FakeDeveloperTools tools;
    tools.setSimulators(
        {{QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-17-5"),
          QJsonArray{QJsonObject{{"udid", "U15"}, {"name", "iPhone 15"}, {"state", "Shutdown"}},
                     QJsonObject{{"udid", "PAD"}, {"name", "iPad Air"}, {"state", "Shutdown"}}}},
         {QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-18-2"),
          QJsonArray{QJsonObject{{"udid", "U16"}, {"name", "iPhone 16"}, {"state", "Shutdown"}}}}});
    {
        QFile screen(tools.path(QStringLiteral("screen.json")));
        screen.open(QIODevice::WriteOnly);
        screen.write(R"({"width": 390, "height": 844})");
    }
    tools.rule(QStringLiteral("idb"), {QStringLiteral("describe")},
               fakePrints(QStringLiteral("width_points=390 height_points=844\n")));
    tools.rule(QStringLiteral("xcrun"), {QStringLiteral("xcodebuild"), QStringLiteral("-list")},
               fakePrints(QStringLiteral("{\"workspace\": {\"schemes\": [\"App\"]}}")));
    tools.rule(QStringLiteral("xcrun"), {QStringLiteral("xcodebuild")},
               {{QStringLiteral("stdout"), QStringLiteral("** BUILD SUCCEEDED **\n")},
                {QStringLiteral("products"), QStringLiteral("Debug-iphonesimulator")},
                {QStringLiteral("buildApps"), QJsonArray{QJsonObject{{"name", "App.app"}, {"bundleId", "com.example.App"}}}}});
    project.mkdir(QStringLiteral("App.xcworkspace"));
    services.deviceSettings().setSimulatorID(QStringLiteral("U15"));

    // Made before the window, as the application does.
    ThemeApplier applier(services.theme());
    MacRootView root(windowServices(services), appMainWindowViews(services));
    root.model().setPanelWidth(300);
    DevicesPanel *panel = openPanel(root);
    ASSERT_NE(panel, nullptr);
    auto *page = qobject_cast<SimulatorView *>(panel->page());
    ASSERT_NE(page, nullptr);
    SimulatorModel &simulators = page->model();
    EXPECT_EQ(panel->pageSwitch()->currentIndex(), 0);
    EXPECT_EQ(root.model().panelWidth(), 420);

    SimulatorMenuButton *menu = page->simulatorMenu();
    ASSERT_TRUE(waitUntil([&] { return simulators.sims().size() == 3; }, DevicesToolWaitMs));
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_EQ(menu->popupMode(), QToolButton::InstantPopup);
    EXPECT_TRUE(menu->autoRaise());
    EXPECT_EQ(menu->name(), QStringLiteral("iPhone 15"));
    EXPECT_EQ(menu->detail(), QStringLiteral("  iOS 17.5"));
    // As wide as its label once the header has laid out the new one.
    EXPECT_TRUE(waitUntil([&] { return menu->width() == menu->sizeHint().width(); }));
    EXPECT_EQ(menu->detailColour(), Color::withOpacity(Color::fromHex(services.theme().palette().plain), 0.6));
    EXPECT_EQ(rowsOf(menu->menu()), (QStringList{"# iOS 18.2", "iPhone 16", "# iOS 17.5", "iPhone 15", "iPad Air", "--",
                                                 "Refresh list"}));
    // The shut-down placeholder, with its own Boot button.
    SimulatorPlaceholder *placeholder = page->screenPlaceholder();
    ASSERT_TRUE(waitUntil([&] { return placeholder->isVisible(); }));
    EXPECT_EQ(placeholder->symbol(), QStringLiteral("iphone"));
    EXPECT_EQ(placeholder->title()->text(), QStringLiteral("iPhone 15 is shut down"));
    EXPECT_EQ(placeholder->caption()->text(), QStringLiteral("Boot it to see the screen here."));
    EXPECT_TRUE(placeholder->bootButton()->isVisible());
    EXPECT_EQ(placeholder->bootButton()->text(), QStringLiteral("Boot simulator"));

    QToolButton *bootButton = page->toolbarButton(SimulatorView::Command::Power);
    ASSERT_NE(bootButton, nullptr);
    EXPECT_EQ(bootButton->toolTip(), QStringLiteral("Boot"));
    placeholder->bootButton()->click();
    ASSERT_TRUE(waitUntil([&] { return logOf(page).contains(QStringLiteral("▶ Booting iPhone 15…")); }, DevicesToolWaitMs));
    // Booted is marked in the menu once the list says so.
    ASSERT_TRUE(waitUntil([&] { return rowsOf(menu->menu()).contains(QStringLiteral("iPhone 15  ●")); },
                          DevicesToolWaitMs));
    EXPECT_EQ(rowsOf(menu->menu()), (QStringList{"# iOS 18.2", "iPhone 16", "# iOS 17.5", "iPhone 15  ●", "iPad Air",
                                                 "--", "Refresh list"}));
    // The live screen arrives and input opens once idb has read the size.
    ASSERT_TRUE(waitUntil([&] { return page->skin()->cursor().shape() == Qt::PointingHandCursor; }, DevicesToolWaitMs));

    const QRectF screen = page->skin()->screenRect();
    QTest::mouseClick(page->skin(), Qt::LeftButton, {}, screen.center().toPoint());
    ASSERT_TRUE(waitUntil(
        [&] { return !tools.argsOf(QStringLiteral("idb"), {QStringLiteral("ui"), QStringLiteral("tap")}).isEmpty(); },
        DevicesToolWaitMs));
    const QStringList tap = tools.argsOf(QStringLiteral("idb"), {QStringLiteral("ui"), QStringLiteral("tap")}).first();
    EXPECT_EQ(tap.mid(0, 4), (QStringList{"ui", "tap", "--udid", "U15"}));

    ASSERT_TRUE(waitUntil([&] { return !simulators.frame().isNull(); }, DevicesToolWaitMs));
    EXPECT_EQ(simulators.frame().size(), QSize(390, 844));
    // A new frame leaves the menu's rows alone.
    QPointer<QAction> firstRow = menu->menu()->actions().value(1);
    ASSERT_FALSE(firstRow.isNull());
    QSignalSpy frames(&simulators, &SimulatorModel::frameChanged);
    ASSERT_TRUE(frames.wait(DevicesToolWaitMs));
    EXPECT_FALSE(firstRow.isNull());
    for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        services.theme().setTheme(theme);
        settle(panel);
        expectThemed(panel);
        EXPECT_TRUE(shoot(*panel, QStringLiteral("simulator-") + shade()));
    }

    // The larger copy in its sheet shows the same screen, has no expand
    // button and leaves the side panel's width alone.
    root.model().setPanelWidth(300);
    ASSERT_NE(page->expandButton(), nullptr);
    EXPECT_EQ(page->expandButton()->toolTip(), QStringLiteral("Expand"));
    page->expandButton()->click();
    QPointer<SimulatorSheet> sheet = page->sheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible() && !sheet->page()->skin()->image().isNull(); },
                          DevicesToolWaitMs));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->chrome()->titleLabel()->text(), QStringLiteral("iOS Simulator"));
    EXPECT_EQ(sheet->minimumSize(), QSize(480, 620));
    EXPECT_EQ(sheet->size(), QSize(540, 760));
    EXPECT_EQ(sheet->page()->expandButton(), nullptr);
    EXPECT_EQ(root.model().panelWidth(), 300);
    for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        services.theme().setTheme(theme);
        settle(sheet);
        expectThemed(sheet);
        EXPECT_TRUE(shoot(*sheet, QStringLiteral("sheet-") + shade()));
    }
    sheet->chrome()->windowControls()->buttonWidget(WindowControls::Button::close)->click();
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    EXPECT_EQ(page->sheet(), nullptr);
    EXPECT_TRUE(logOf(page).contains(QStringLiteral("▶ Booting iPhone 15…")));

    QToolButton *build = page->toolbarButton(SimulatorView::Command::BuildAndRun);
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(build->toolTip(), QStringLiteral("Build & Run the current iOS project"));
    ASSERT_TRUE(waitUntil([&] { return build->isEnabled(); }, DevicesToolWaitMs));
    EXPECT_FALSE(page->buildSpinner()->isVisible());
    build->click();
    // While it works the button rests and a spinner turns over it.
    EXPECT_FALSE(build->isEnabled());
    EXPECT_TRUE(page->buildSpinner()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return logOf(page).contains(QStringLiteral("✅ Running on iPhone 15.")); }, DevicesToolWaitMs));

    // The open menu, in each theme; the second time it chooses iPhone 16,
    // whose placeholder replaces the live screen at once.
    for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        services.theme().setTheme(theme);
        settle(panel);
        withOpenMenu(page, [&](QMenu *open) {
            EXPECT_EQ(rowsOf(open).last(), QStringLiteral("Refresh list"));
            EXPECT_TRUE(shoot(*open, QStringLiteral("simulator-menu-") + shade()));
            if (theme == AppTheme::matrix) {
                open->close();
                return;
            }
            const QList<QAction *> rows = open->actions();
            const auto chosen = std::find_if(rows.begin(), rows.end(),
                                             [](QAction *row) { return row->text() == QStringLiteral("iPhone 16"); });
            ASSERT_NE(chosen, rows.end());
            open->setActiveAction(*chosen);
            QTest::keyClick(open, Qt::Key_Return);
        });
    }
    EXPECT_EQ(services.deviceSettings().simulatorID(), QStringLiteral("U16"));
    EXPECT_TRUE(simulators.frame().isNull());
    EXPECT_TRUE(page->skin()->image().isNull());
    EXPECT_EQ(menu->name(), QStringLiteral("iPhone 16"));
    EXPECT_EQ(menu->detail(), QStringLiteral("  iOS 18.2"));
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_EQ(placeholder->title()->text(), QStringLiteral("iPhone 16 is shut down"));
    EXPECT_FALSE(simulators.isPolling());
    for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        services.theme().setTheme(theme);
        settle(panel);
        EXPECT_TRUE(shoot(*panel, QStringLiteral("simulator-chosen-") + shade()));
        // The dark screen keeps its light text in every theme.
        EXPECT_EQ(placeholder->title()->palette().color(QPalette::WindowText), QColor(Qt::white));
    }

    // The phone page, kept across a new panel.
    panel->pageSwitch()->setCurrentIndex(1);
    EXPECT_EQ(services.deviceSettings().devicesTab(), QStringLiteral("dev"));
    auto *phones = qobject_cast<DevicesView *>(panel->page());
    ASSERT_NE(phones, nullptr);
    for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        services.theme().setTheme(theme);
        settle(panel);
        expectThemed(panel);
        EXPECT_TRUE(shoot(*panel, QStringLiteral("no-phones-") + shade()));
    }

    // The shared driver stops its live screen before the fake tools go.
    simulators.shutdown();
    EXPECT_TRUE(waitUntil([&] { return !simulators.isPolling(); }, DevicesToolWaitMs));
    QThreadPool::globalInstance()->waitForDone();
}

TEST_F(DevicesInApp, the_simulator_toolbar_follows_boot_input_recording_and_the_log)
{
    FakeDeveloperTools tools;
    tools.setSimulators({{QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-17-5"),
                          QJsonArray{QJsonObject{{"udid", "U15"}, {"name", "iPhone 15"}, {"state", "Shutdown"}}}}});
    {
        QFile screen(tools.path(QStringLiteral("screen.json")));
        screen.open(QIODevice::WriteOnly);
        screen.write(R"({"width": 390, "height": 844})");
    }
    tools.rule(QStringLiteral("idb"), {QStringLiteral("describe")},
               fakePrints(QStringLiteral("width_points=390 height_points=844\n")));
    project.mkdir(QStringLiteral("App.xcworkspace"));
    // A stored choice that is no longer listed: the first simulator stands in.
    services.deviceSettings().setSimulatorID(QStringLiteral("GONE"));

    ThemeApplier applier(services.theme());
    MacRootView root(windowServices(services), appMainWindowViews(services));
    DevicesPanel *panel = openPanel(root);
    ASSERT_NE(panel, nullptr);
    auto *page = qobject_cast<SimulatorView *>(panel->page());
    ASSERT_NE(page, nullptr);
    SimulatorModel &simulators = page->model();
    using Command = SimulatorView::Command;

    enum class Ink { plain, dimmed, green, red };
    struct Row
    {
        Command command;
        QString toolTip;
        bool enabled;
        Ink ink;
    };
    const auto expectRows = [&](const char *state, const QList<Row> &rows) {
        const QColor plain = Color::fromHex(services.theme().palette().plain);
        for (const Row &row : rows) {
            QToolButton *button = page->toolbarButton(row.command);
            const QColor wanted = row.ink == Ink::green ? *Color::fromName(QStringLiteral("green"))
                                  : row.ink == Ink::red ? *Color::fromName(QStringLiteral("red"))
                                                        : plain;
            const int alpha = row.ink == Ink::dimmed ? qRound(0.35 * 255) : 255;
            const QColor ink = symbolInk(button);
            EXPECT_EQ(button->toolTip(), row.toolTip) << state;
            EXPECT_EQ(button->isEnabled(), row.enabled) << state << " " << qPrintable(row.toolTip);
            EXPECT_NEAR(ink.red(), wanted.red(), 4) << state << " " << qPrintable(row.toolTip);
            EXPECT_NEAR(ink.green(), wanted.green(), 4) << state << " " << qPrintable(row.toolTip);
            EXPECT_NEAR(ink.blue(), wanted.blue(), 4) << state << " " << qPrintable(row.toolTip);
            EXPECT_NEAR(ink.alpha(), alpha, 3) << state << " " << qPrintable(row.toolTip);
            EXPECT_EQ(button->size(), QSize(34, 30));
            EXPECT_EQ(button->iconSize(), QSize(15, 15));
        }
    };

    // Shut down: only Build & Run (the project has a workspace), the log and Boot answer.
    // The shared driver may still hold an earlier listing: wait for this one.
    ASSERT_TRUE(waitUntil([&] { return simulators.sims().size() == 1 && simulators.selectedSimulator().has_value(); },
                          DevicesToolWaitMs));
    EXPECT_EQ(page->simulatorMenu()->name(), QStringLiteral("iPhone 15"));
    EXPECT_EQ(page->simulatorMenu()->detail(), QStringLiteral("  iOS 17.5"));
    EXPECT_EQ(services.deviceSettings().simulatorID(), QStringLiteral("U15"));
    ASSERT_TRUE(waitUntil([&] { return page->toolbarButton(Command::BuildAndRun)->isEnabled(); }, DevicesToolWaitMs));
    expectRows("shut down", {
                                {Command::BuildAndRun, "Build & Run the current iOS project", true, Ink::plain},
                                {Command::Screenshot, "Save a screenshot to screenshots/", false, Ink::dimmed},
                                {Command::Record, "Record video to screenshots/", false, Ink::dimmed},
                                {Command::Appearance, "Toggle light / dark", false, Ink::dimmed},
                                {Command::Home, "Home button", false, Ink::dimmed},
                                {Command::Type, "Type into the simulator", false, Ink::dimmed},
                                {Command::OpenApp, "Open in Simulator.app", false, Ink::dimmed},
                                {Command::Log, "Show log", true, Ink::plain},
                                {Command::Power, "Boot", true, Ink::plain},
                            });
    EXPECT_EQ(page->symbolOf(Command::Record), QStringLiteral("video"));
    EXPECT_EQ(page->toolbar()->height(), 42);
    EXPECT_FALSE(page->displayMenu()->isEnabled());
    QLabel *hint = page->findChild<QLabel *>(QStringLiteral("simulatorInputHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(page->statusDot()->toolTip(), QStringLiteral("Shut down"));
    EXPECT_EQ(page->statusDot()->size(), QSize(8, 8));

    // The log shows only while its button is on.
    EXPECT_FALSE(page->logView()->isVisible());
    page->toolbarButton(Command::Log)->click();
    EXPECT_TRUE(page->logView()->isVisible());
    EXPECT_EQ(page->logView()->height(), 120);
    EXPECT_EQ(page->logView()->placeholderText(), QStringLiteral("Nothing yet."));
    // The monospaced face the theme hands out for code, at the caption size.
    const QFont logFont = page->logView()->font();
    const double captionSize = services.theme().font(0.85).pointSizeF();
    EXPECT_EQ(logFont.families(), appFont(AppFont::systemMono, captionSize).families());
    EXPECT_EQ(logFont.styleHint(), appFont(AppFont::systemMono, captionSize).styleHint());
    EXPECT_DOUBLE_EQ(logFont.pointSizeF(), captionSize);
    EXPECT_LT(logFont.pointSizeF(), services.theme().font(1.0).pointSizeF());

    // Booted with idb and the screen size read: everything answers, the power is green.
    page->toolbarButton(Command::Power)->click();
    ASSERT_TRUE(waitUntil([&] { return simulators.canInteract(); }, DevicesToolWaitMs));
    expectRows("booted", {
                             {Command::Screenshot, "Save a screenshot to screenshots/", true, Ink::plain},
                             {Command::Record, "Record video to screenshots/", true, Ink::plain},
                             {Command::Appearance, "Toggle light / dark", true, Ink::plain},
                             {Command::Home, "Home button", true, Ink::plain},
                             {Command::Type, "Type into the simulator", true, Ink::plain},
                             {Command::OpenApp, "Open in Simulator.app", true, Ink::plain},
                             {Command::Log, "Hide log", true, Ink::plain},
                             {Command::Power, "Shut down", true, Ink::green},
                         });
    EXPECT_TRUE(page->logView()->toPlainText().contains(QStringLiteral("▶ Booting iPhone 15…")));
    EXPECT_TRUE(shoot(*page, QStringLiteral("simulator-log")));
    EXPECT_TRUE(page->displayMenu()->isEnabled());
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(page->statusDot()->toolTip(), QStringLiteral("Booted"));
    const QList<QAction *> display = page->displayMenu()->menu()->actions();
    ASSERT_EQ(display.size(), 2);
    EXPECT_EQ(display[0]->text(), simulators.dark() ? QStringLiteral("Light appearance") : QStringLiteral("Dark appearance"));
    EXPECT_EQ(display[1]->text(), QStringLiteral("Open in Simulator.app"));

    // Home reaches idb for the stored simulator.
    const QStringList uiButton{QStringLiteral("ui"), QStringLiteral("button")};
    page->toolbarButton(Command::Home)->click();
    ASSERT_TRUE(waitUntil([&] { return !tools.argsOf(QStringLiteral("idb"), uiButton).isEmpty(); }, DevicesToolWaitMs));
    EXPECT_EQ(tools.argsOf(QStringLiteral("idb"), uiButton), (QList<QStringList>{{"ui", "button", "--udid", "U15", "HOME"}}));

    // The typing prompt: Send types the text, Cancel drops it, an empty
    // Send sends nothing; either closes the prompt and empties the field.
    const auto openPrompt = [&]() -> TextPrompt * {
        page->toolbarButton(Command::Type)->click();
        TextPrompt *prompt = page->typingPrompt();
        EXPECT_NE(prompt, nullptr);
        if (prompt)
            EXPECT_TRUE(waitUntil([&] { return prompt->isVisible(); }));
        return prompt;
    };
    const auto closes = [&](TextPrompt *prompt, QPushButton *button) {
        QPointer<TextPrompt> open(prompt);
        button->click();
        EXPECT_TRUE(waitUntil([&] { return open.isNull() && page->typingPrompt() == nullptr; }));
    };
    TextPrompt *prompt = openPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->windowModality(), Qt::WindowModal);
    EXPECT_EQ(prompt->titleLabel()->text(), QStringLiteral("Type into the simulator"));
    EXPECT_EQ(prompt->messageLabel()->text(), QStringLiteral("Sent as keystrokes to whatever field is focused on the device."));
    EXPECT_EQ(prompt->field()->placeholderText(), QStringLiteral("Text"));
    EXPECT_TRUE(prompt->field()->text().isEmpty());
    EXPECT_EQ(prompt->acceptButton()->text(), QStringLiteral("Send"));
    EXPECT_EQ(prompt->cancelButton()->text(), QStringLiteral("Cancel"));
    QTest::keyClicks(prompt->field(), QStringLiteral("two words"));
    for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        services.theme().setTheme(theme);
        settle(prompt);
        EXPECT_TRUE(shoot(*prompt, QStringLiteral("typing-") + shade()));
    }
    closes(prompt, prompt->acceptButton());
    prompt = openPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->field()->text().isEmpty());
    QTest::keyClicks(prompt->field(), QStringLiteral("dropped"));
    closes(prompt, prompt->cancelButton());
    prompt = openPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->field()->text().isEmpty());
    closes(prompt, prompt->acceptButton());
    prompt = openPrompt();
    ASSERT_NE(prompt, nullptr);
    QTest::keyClicks(prompt->field(), QStringLiteral("last"));
    closes(prompt, prompt->acceptButton());
    const QStringList uiText{QStringLiteral("ui"), QStringLiteral("text")};
    ASSERT_TRUE(waitUntil([&] { return tools.argsOf(QStringLiteral("idb"), uiText).size() == 2; }, DevicesToolWaitMs));
    // Each input runs on its own, so the two may arrive in either order.
    QStringList typed;
    for (const QStringList &run : tools.argsOf(QStringLiteral("idb"), uiText))
        typed << run.mid(0, 4).join(u' ') + u'|' + run.mid(4).join(u'|');
    typed.sort();
    EXPECT_EQ(typed, (QStringList{"ui text --udid U15|last", "ui text --udid U15|two words"}));

    // Recording: the stop symbol in red, still enabled.
    page->toolbarButton(Command::Record)->click();
    ASSERT_TRUE(simulators.recording());
    expectRows("recording", {{Command::Record, "Stop recording", true, Ink::red}});
    EXPECT_EQ(page->symbolOf(Command::Record), QStringLiteral("stop.circle.fill"));
    page->toolbarButton(Command::Record)->click();
    ASSERT_TRUE(waitUntil([&] { return !simulators.recording(); }, DevicesToolWaitMs));
    expectRows("recorded", {{Command::Record, "Record video to screenshots/", true, Ink::plain}});

    page->toolbarButton(Command::Log)->click();
    EXPECT_FALSE(page->logView()->isVisible());
    EXPECT_EQ(page->toolbarButton(Command::Log)->toolTip(), QStringLiteral("Show log"));

    simulators.shutdown();
    EXPECT_TRUE(waitUntil([&] { return !simulators.isPolling(); }, DevicesToolWaitMs));
    QThreadPool::globalInstance()->waitForDone();
}

TEST_F(DevicesInApp, the_devices_page_lists_a_phone_and_a_signing_failure_shows_the_banner)
{
    FakeDeveloperTools tools;
    const QJsonObject listing = QJsonDocument::fromJson(R"({"result": {"devices": [{
        "hardwareProperties": {"udid": "UDID-1", "marketingName": "iPhone 15"},
        "deviceProperties": {"name": "Ann's phone", "osVersionNumber": "17.4"},
        "connectionProperties": {"tunnelState": "connected"}}]}})")
                                    .object();
    tools.rule(QStringLiteral("xcrun"), {QStringLiteral("devicectl"), QStringLiteral("list")},
               {{QStringLiteral("writeJson"), listing}});
    tools.rule(QStringLiteral("xcrun"), {QStringLiteral("xcodebuild"), QStringLiteral("-list")},
               fakePrints(QStringLiteral("{\"workspace\": {\"schemes\": [\"App\"]}}")));
    tools.rule(QStringLiteral("xcrun"), {QStringLiteral("xcodebuild")},
               fakePrints(QStringLiteral("error: No Accounts were found\n"), 65));
    project.mkdir(QStringLiteral("App.xcworkspace"));
    services.deviceSettings().setDevicesTab(QStringLiteral("dev"));

    ThemeApplier applier(services.theme());
    MacRootView root(windowServices(services), appMainWindowViews(services));
    DevicesPanel *panel = openPanel(root);
    ASSERT_NE(panel, nullptr);
    auto *phones = qobject_cast<DevicesView *>(panel->page());
    ASSERT_NE(phones, nullptr);
    QWidget *banner = phones->findChild<QWidget *>(QStringLiteral("signingBanner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->isVisible());

    // The phone's row, whose button opens once the project has been found.
    const auto installButton = [&]() -> QPushButton * {
        for (QPushButton *button : phones->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Build && Install") && button->isEnabled())
                return button;
        }
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return installButton() != nullptr; }, DevicesToolWaitMs));
    ASSERT_EQ(phones->rows().size(), 1);
    EXPECT_EQ(phones->rows().front()->nameLabel()->fullText(), QStringLiteral("Ann's phone"));
    EXPECT_EQ(phones->rows().front()->detailLabel()->fullText(), QStringLiteral("iPhone 15 · iOS 17.4"));
    installButton()->click();
    ASSERT_TRUE(waitUntil([&] { return banner->isVisible(); }, DevicesToolWaitMs));
    EXPECT_TRUE(logOf(phones).contains(QStringLiteral("One-time signing setup needed")));

    for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        services.theme().setTheme(theme);
        settle(panel);
        expectThemed(panel);
        EXPECT_TRUE(shoot(*panel, QStringLiteral("phones-") + shade()));
    }
    QThreadPool::globalInstance()->waitForDone();
}

TEST_F(DevicesInApp, without_the_tools_the_panel_names_xcrun)
{
    MacRootView root(windowServices(services), appMainWindowViews(services));
    DevicesPanel *panel = openPanel(root);
    ASSERT_NE(panel, nullptr);
    auto *page = qobject_cast<SimulatorView *>(panel->page());
    ASSERT_NE(page, nullptr);
    SimulatorPlaceholder *placeholder = page->screenPlaceholder();
    ASSERT_TRUE(waitUntil([&] { return placeholder->caption()->text().contains(QStringLiteral("xcrun is not installed")); }));
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_EQ(placeholder->symbol(), QStringLiteral("iphone.slash"));
    EXPECT_EQ(placeholder->title()->text(), QStringLiteral("No simulators found"));
    EXPECT_FALSE(placeholder->bootButton()->isVisible());
    EXPECT_EQ(page->simulatorMenu()->name(), QStringLiteral("No simulator"));
    EXPECT_EQ(page->simulatorMenu()->detail(), QStringLiteral("  "));
    EXPECT_TRUE(page->simulatorMenu()->isEnabled());
    EXPECT_EQ(rowsOf(page->simulatorMenu()->menu()), (QStringList{"--", "Refresh list"}));
    settle(page);
    shoot(*page, QStringLiteral("no-tools"));
    panel->pageSwitch()->setCurrentIndex(1);
    auto *phones = qobject_cast<DevicesView *>(panel->page());
    ASSERT_NE(phones, nullptr);
    bool named = false;
    for (QLabel *label : phones->findChildren<QLabel *>())
        named = named || label->text().contains(QStringLiteral("xcrun is not installed"));
    EXPECT_TRUE(named);
}

TEST_F(DevicesInApp, the_chosen_page_is_kept_across_a_restart)
{
    for (const auto &[stored, simulatorPage] : QList<std::pair<QString, bool>>{
             {QString(), true}, {QStringLiteral("sim"), true}, {QStringLiteral("dev"), false}, {QStringLiteral("x"), false}}) {
        services.deviceSettings().setDevicesTab(stored);
        MacRootView root(windowServices(services), appMainWindowViews(services));
        DevicesPanel *panel = openPanel(root);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(qobject_cast<SimulatorView *>(panel->page()) != nullptr, simulatorPage) << qPrintable(stored);
        EXPECT_EQ(qobject_cast<DevicesView *>(panel->page()) != nullptr, !simulatorPage) << qPrintable(stored);
        EXPECT_EQ(panel->pageSwitch()->currentIndex(), simulatorPage ? 0 : 1);
    }
}
