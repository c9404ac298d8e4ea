// The iPhone page over its real model, with the fake developer tools first
// on PATH: what the page draws for the phones, the project, a deployment and
// the signing banner, in the colours of the theme shown.
#include "chrome/ElidedLabel.h"
#include "chrome/SymbolIcons.h"
#include "devices-screen/CapsuleBadge.h"
#include "devices-screen/DeviceRow.h"
#include "devices-screen/DevicesView.h"
#include "devices-screen/NoDevicesPanel.h"
#include "devices-screen/SigningBanner.h"
#include "devices-screen/SymbolLabel.h"
#include "devices/DevicesModel.h"
#include "support/FakeDeveloperTools.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/TestServices.h"
#include "support/TestTheme.h"
#include "support/Wait.h"
#include "theme/Color.h"
#include "theme/Theme.h"
#include "theme/ThemeStore.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// Upper limit in milliseconds, two minutes, for waits that depend on the fake tools having run.
// The waits for layout, for a newly chosen project and for the log text keep the default limit of
// waitUntil.
constexpr int ToolWaitMs = 120000;

// The role is a pointer to a Palette member, so one helper serves every colour. The palette is
// read at each call, so a colour fetched before setTheme is stale afterwards and must be fetched
// again.
QColor themeColour(const ThemeStore &themeStore, QString Palette::*role)
{
    return Color::fromHex(themeStore.palette().*role);
}

// The result keeps its alpha of 0.6. It equals a widget's colour only if the widget holds the
// translucent colour itself, not one already mixed with its ground.
QColor quiet(const ThemeStore &themeStore)
{
    return Color::withOpacity(themeColour(themeStore, &Palette::plain), 0.6);
}

// Takes no theme, so the warning colour is expected to be the same in each of them. The
// dereference relies on the name being known.
QColor orange()
{
    return *Color::fromName(QStringLiteral("orange"));
}

// Reads the palette rather than drawn pixels, so it also works for a widget that is hidden.
QColor inkOf(const QWidget *widget)
{
    return widget->palette().color(QPalette::WindowText);
}

// The caption size of the theme's text, in the system monospace or its fixed-pitch stand-in.
QFont monospacedCaption(const ThemeStore &themeStore)
{
    // Only the point size comes from the theme's scaled font; the family is chosen by appFont.
    return appFont(AppFont::systemMono, themeStore.font(0.85).pointSizeF());
}

// `over` laid on the opaque `under`.
QColor blended(const QColor &over, const QColor &under)
{
    // Each channel is weighted by the alpha of `over`: a red of 1.0 at alpha 0.25 on a red of 0.2
    // gives 0.25 + 0.15 = 0.4. The result is opaque, since fromRgbF is given no alpha.
    const double a = over.alphaF();
    return QColor::fromRgbF(over.redF() * a + under.redF() * (1 - a), over.greenF() * a + under.greenF() * (1 - a),
                            over.blueF() * a + under.blueF() * (1 - a));
}

// Equal but for rounding.
bool near(const QColor &a, const QColor &b)
{
    // Channels run from 0 to 255 and may differ by up to 2: 100 matches 102 but not 103. Alpha is
    // not compared.
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
           && std::abs(a.blue() - b.blue()) <= 2;
}

// Builds the answer part of a tool rule. It is a plain JSON object, so a caller can add further
// keys before handing it over, as the deployment test does with `waitFor`.
QJsonObject prints(const QString &out, int exit = 0)
{
    return {{QStringLiteral("stdout"), out}, {QStringLiteral("exit"), exit}};
}

// Members are destroyed in reverse order of declaration, so the view would go before the services
// and the theme store it was given. TearDown ends it earlier still, while everything it uses is
// alive. A test sets its tool rules first and then calls open(), which starts the page and waits
// for it to settle.
class DevicesViewTest : public ::testing::Test
{
protected:
    TestTheme themeStore;

    // Two phones for the listing.
    void listPhones()
    {
        // A phone that is connected and one that is not, without an OS version.
        const QJsonObject listing = QJsonDocument::fromJson(R"({"result": {"devices": [
            {"hardwareProperties": {"udid": "UDID-1", "marketingName": "iPhone 15"},
             "deviceProperties": {"name": "Ann's phone", "osVersionNumber": "17.4"},
             "connectionProperties": {"tunnelState": "connected"}},
            {"hardwareProperties": {"udid": "UDID-2", "marketingName": "iPhone 13"},
             "deviceProperties": {"name": "Bob's phone"},
             "connectionProperties": {}}]}})")
                                        .object();
        // Has to be set before open(), which waits for the listing to end. The second phone lacks
        // both a tunnel state and an OS version, which is why its row is expected to read
        // "unavailable" and "iPhone 13" with no iOS part.
        tools.rule(QStringLiteral("xcrun"), {QStringLiteral("devicectl"), QStringLiteral("list")},
                   {{QStringLiteral("writeJson"), listing}});
    }

    // An empty folder with this name is enough for the page to find a project, and its name is the
    // text the tests expect to see.
    void SetUp() override { project.mkdir(QStringLiteral("App.xcworkspace")); }

    void TearDown() override
    {
        // The order matters: the page goes first, then the thread pool is drained, so no pooled
        // job is still running when the fixture's members are destroyed.
        themeStore.setTheme(AppTheme::matrix);
        view.reset();
        QThreadPool::globalInstance()->waitForDone();
        // The chosen folder lives in the shared device settings, not in the model, so a
        // short-lived model can clear it after the page's own model is gone.
        DevicesModel(services.tools(), services.deviceSettings()).setProjectPathOverride({});
    }

    // The page for `folder`, shown, once its listing has ended and its project was looked for.
    DevicesView &open(const QString &folder)
    {
        // A temporary model stores the folder in the shared settings before the view builds its
        // own model, so the page's first lookup already uses it.
        DevicesModel(services.tools(), services.deviceSettings()).setProjectPathOverride(folder);
        view = std::make_unique<DevicesView>(services.tools(), services.deviceSettings(), themeStore);
        // A spy records only signals sent after it is made, so it is attached before the wait lets
        // the event loop run.
        QSignalSpy listed(&view->model(), &DevicesModel::refreshFinished);
        view->resize(420, 760);
        view->show();
        // The listing and the project lookup end independently, so both are awaited. EXPECT is
        // used because ASSERT macros can't be used in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return !listed.isEmpty() && lookedUp(); }, ToolWaitMs));
        return *view;
    }

    // The symbol shows for a found project and for a missing one, so this tells that the lookup
    // has ended, not how.
    bool lookedUp() const { return view->projectSymbol()->isVisibleTo(view.get()); }

    // Gives null when the index is out of range. Rows are fetched anew at each call rather than
    // kept, and waits that run during a deployment test for null before using one.
    DeviceRow *row(int index) const { return view->rows().value(index); }

    TestServices services;
    FakeDeveloperTools tools;
    TempProject project;
    std::unique_ptr<DevicesView> view;
};

// The page is opened once and the theme switched under it, so the second pass checks that existing
// widgets take on the new colours.
TEST_F(DevicesViewTest, each_phone_shows_its_state_on_a_capsule_in_the_theme_colours)
{
    listPhones();
    DevicesView &page = open(project.path());
    for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        themeStore.setTheme(theme);
        SCOPED_TRACE(qPrintable(rawValue(theme)));
        const QColor accent = themeColour(themeStore, &Palette::accent);
        // Built inside the loop because the expected colours depend on the theme just set.
        const struct
        {
            QString name;
            QString detail;
            QString badge;
            QColor fill;
            QColor ink;
            bool installable;
        } expected[] = {
            {"Ann's phone", "iPhone 15 · iOS 17.4", "connected", Color::withOpacity(accent, 0.2), accent, true},
            {"Bob's phone", "iPhone 13", "unavailable", themeColour(themeStore, &Palette::border), quiet(themeStore),
             false},
        };
        // Stops the test here if the count is wrong, since row(i) would otherwise be null and
        // dereferenced below.
        ASSERT_EQ(page.rows().size(), 2);
        for (int i = 0; i < 2; ++i) {
            DeviceRow *shown = row(i);
            EXPECT_TRUE(shown->isVisibleTo(&page));
            EXPECT_EQ(shown->nameLabel()->fullText(), expected[i].name);
            EXPECT_EQ(shown->detailLabel()->fullText(), expected[i].detail);
            EXPECT_EQ(shown->symbol()->symbol(), QStringLiteral("iphone"));
            EXPECT_EQ(shown->symbol()->colour(), quiet(themeStore));
            EXPECT_EQ(inkOf(shown->nameLabel()), themeColour(themeStore, &Palette::plain));
            EXPECT_EQ(inkOf(shown->detailLabel()), quiet(themeStore));
            EXPECT_EQ(shown->badge()->text(), expected[i].badge);
            EXPECT_EQ(shown->badge()->fill(), expected[i].fill);
            EXPECT_EQ(shown->badge()->ink(), expected[i].ink);
            EXPECT_EQ(inkOf(shown->badge()), expected[i].ink);
            ASSERT_NE(shown->installButton(), nullptr);
            EXPECT_EQ(shown->installButton()->isEnabled(), expected[i].installable);
            EXPECT_EQ(shown->progress(), nullptr);
        }
        // The project found: a hammer in the secondary colour and its file name, quiet.
        EXPECT_EQ(page.projectSymbol()->symbol(), QStringLiteral("hammer.fill"));
        // The hammer uses opacity 0.5, not the 0.6 of the quiet text beside it.
        EXPECT_EQ(page.projectSymbol()->colour(), Color::withOpacity(themeColour(themeStore, &Palette::plain), 0.5));
        EXPECT_TRUE(page.projectName()->isVisible());
        EXPECT_EQ(page.projectName()->fullText(), QStringLiteral("App.xcworkspace"));
        EXPECT_EQ(page.projectName()->elideMode(), Qt::ElideMiddle);
        EXPECT_EQ(inkOf(page.projectName()), quiet(themeStore));
        EXPECT_FALSE(page.projectMissing()->isVisible());
        EXPECT_EQ(inkOf(page.teamHint()), quiet(themeStore));
        EXPECT_EQ(page.teamField()->font(), monospacedCaption(themeStore));
        EXPECT_EQ(page.teamField()->width(), 130);
        // The page's own ground, seen in the header's padding.
        EXPECT_EQ(page.grab().toImage().pixelColor(2, 2), themeColour(themeStore, &Palette::background));
        EXPECT_TRUE(saveScreenshot(page, QStringLiteral("devices-iphone-page-%1").arg(rawValue(theme))));
    }
    // No deployment yet: no log, no banner.
    EXPECT_FALSE(page.logArea()->isVisible());
    EXPECT_FALSE(page.signingBanner()->isVisible());
    EXPECT_FALSE(page.noDevicesPanel()->isVisible());
    // The labels were only asked for the name of their symbol; this checks that an icon exists
    // under that name.
    EXPECT_TRUE(SymbolIcons::has(QStringLiteral("iphone")));
    EXPECT_TRUE(SymbolIcons::has(QStringLiteral("hammer.fill")));
}

// However narrow the panel, every row stays inside it: the action goes
// under the capsule rather than past the edge.
TEST_F(DevicesViewTest, a_narrow_page_puts_the_action_under_the_capsule)
{
    listPhones();
    DevicesView &page = open(project.path());
    // 1200 is wide enough for the button to sit beside the capsule, and 240 forces it below. Going
    // from wide to narrow on one page also checks that existing rows rearrange.
    for (const auto &[width, besideWanted] : {std::pair{1200, true}, std::pair{240, false}}) {
        SCOPED_TRACE(width);
        const bool beside = besideWanted; // a lambda cannot take a structured binding before C++20 in clang 14
        page.resize(width, 760);
        ASSERT_TRUE(waitUntil([&] { return row(0)->actionBeside() == beside && row(1)->actionBeside() == beside; }));
        // Lets layout events still queued after the switch run before positions are measured.
        QCoreApplication::processEvents();
        // The row is checked against the page and the button against its row, so together they
        // keep the button inside the page. The page's actual width is used, as it can stay wider
        // than the 240 asked for.
        for (DeviceRow *shown : page.rows()) {
            // The page itself may not go below its header's width.
            EXPECT_LE(shown->mapTo(&page, QPoint(shown->width(), 0)).x(), page.width());
            EXPECT_LE(shown->installButton()->geometry().right(), shown->width());
            EXPECT_GT(shown->nameLabel()->width(), 0);
        }
    }
}

// The first phone is connected and could otherwise be installed on, so its disabled button here is
// due to the missing project alone.
TEST_F(DevicesViewTest, a_folder_without_a_project_warns_in_orange_and_no_phone_can_be_installed)
{
    listPhones();
    QTemporaryDir empty;
    DevicesView &page = open(empty.path());
    EXPECT_EQ(page.projectSymbol()->symbol(), QStringLiteral("questionmark.folder"));
    EXPECT_EQ(page.projectSymbol()->colour(), orange());
    EXPECT_TRUE(page.projectMissing()->isVisible());
    EXPECT_FALSE(page.projectName()->isVisible());
    EXPECT_EQ(page.projectMissing()->text(),
              QStringLiteral("No iOS project found in ") + QDir(empty.path()).dirName());
    EXPECT_EQ(inkOf(page.projectMissing()), orange());
    for (DeviceRow *shown : page.rows())
        EXPECT_FALSE(shown->installButton()->isEnabled()) << qPrintable(shown->nameLabel()->fullText());
    EXPECT_TRUE(SymbolIcons::has(QStringLiteral("questionmark.folder")));

    // Choosing the project's folder finds it.
    page.model().setProjectPathOverride(project.path());
    // Waits for the name, because the symbol is already visible from the first lookup and would
    // not show that a second one has ended.
    ASSERT_TRUE(waitUntil([&] { return page.projectName()->fullText() == QStringLiteral("App.xcworkspace"); }));
    EXPECT_EQ(page.projectSymbol()->symbol(), QStringLiteral("hammer.fill"));
    EXPECT_FALSE(page.projectMissing()->isVisible());
    EXPECT_TRUE(row(0)->installButton()->isEnabled());
}

// No rule is set for the phone listing, so the page ends up without rows.
TEST_F(DevicesViewTest, without_phones_the_empty_state_fills_the_page)
{
    open(project.path());
    NoDevicesPanel *empty = view->noDevicesPanel();
    EXPECT_TRUE(empty->isVisible());
    EXPECT_TRUE(view->rows().isEmpty());
    EXPECT_EQ(empty->symbol()->symbol(), QStringLiteral("iphone.slash"));
    EXPECT_EQ(empty->symbol()->colour(), quiet(themeStore));
    EXPECT_EQ(empty->title()->text(), QStringLiteral("No iOS devices"));
    EXPECT_EQ(empty->description()->text(),
              QStringLiteral("Connect an iPhone via USB (unlock + trust), then Refresh."));
    EXPECT_EQ(inkOf(empty->title()), themeColour(themeStore, &Palette::plain));
    EXPECT_EQ(inkOf(empty->description()), quiet(themeStore));
    // It takes the room the phone list would: everything under the header but the hidden banner and log.
    EXPECT_GT(empty->height(), view->height() / 2);
    EXPECT_FALSE(view->logArea()->isVisible());
    EXPECT_FALSE(view->signingBanner()->isVisible());
    EXPECT_TRUE(saveScreenshot(*view, QStringLiteral("devices-iphone-none-matrix")));
    // Switched while the panel is on show, so its labels must recolour in place.
    themeStore.setTheme(AppTheme::light);
    EXPECT_EQ(empty->symbol()->colour(), quiet(themeStore));
    EXPECT_EQ(inkOf(empty->description()), quiet(themeStore));
    EXPECT_TRUE(saveScreenshot(*view, QStringLiteral("devices-iphone-none-light")));
}

TEST_F(DevicesViewTest, a_deployment_shows_progress_then_the_log_and_the_signing_banner)
{
    // The fake build is held until this file exists, which lets the test look at the running state
    // without racing the build's end.
    const QString release = tools.path(QStringLiteral("release-build"));
    tools.rule(QStringLiteral("xcrun"), {QStringLiteral("xcodebuild"), QStringLiteral("-list")},
               prints(QStringLiteral("{\"workspace\": {\"schemes\": [\"App\"]}}")));
    // The build is made to fail with a message about accounts, and this failure is what brings up
    // the signing banner.
    QJsonObject failing = prints(QStringLiteral("error: No Accounts were found\n"), 65);
    failing.insert(QStringLiteral("waitFor"), release);
    tools.rule(QStringLiteral("xcrun"), {QStringLiteral("xcodebuild")}, failing);
    listPhones();
    DevicesView &page = open(project.path());
    // Clicking a disabled button does nothing, so the test stops here rather than wait for a
    // deployment that never started.
    ASSERT_TRUE(row(0)->installButton()->isEnabled());

    QTest::mouseClick(row(0)->installButton(), Qt::LeftButton);
    // While it builds: progress in that phone's row, the log under a divider.
    ASSERT_TRUE(waitUntil([&] { return row(0) && row(0)->progress() && page.logArea()->isVisible(); }, ToolWaitMs));
    // The progress text takes the button's place: a row has one or the other.
    EXPECT_EQ(row(0)->installButton(), nullptr);
    EXPECT_EQ(inkOf(row(0)->progress()), quiet(themeStore));
    EXPECT_FALSE(row(1)->installButton()->isEnabled());
    EXPECT_TRUE(page.model().log().contains(QStringLiteral("Building")));
    EXPECT_FALSE(page.signingBanner()->isVisible());

    // Opening for writing creates the file, and the temporary QFile closes it at once. The held
    // build then goes on to fail.
    QFile(release).open(QIODevice::WriteOnly);
    // The banner and the return of the button are awaited separately, so the test does not depend
    // on which comes first.
    ASSERT_TRUE(waitUntil([&] { return page.signingBanner()->isVisible(); }, ToolWaitMs));
    ASSERT_TRUE(waitUntil([&] { return row(0) && row(0)->installButton(); }, ToolWaitMs));
    EXPECT_TRUE(row(0)->installButton()->isEnabled());
    // The view may lag behind the model's log, so the texts are awaited as equal before the
    // content is checked.
    ASSERT_TRUE(waitUntil([&] { return page.logView()->toPlainText() == page.model().log(); }));
    EXPECT_TRUE(page.logView()->toPlainText().contains(QStringLiteral("One-time signing setup needed")));
    EXPECT_TRUE(page.logView()->isReadOnly());
    EXPECT_EQ(page.logView()->height(), 200);

    SigningBanner *banner = page.signingBanner();
    EXPECT_EQ(banner->symbol()->symbol(), QStringLiteral("signature"));
    EXPECT_EQ(banner->symbol()->colour(), orange());
    EXPECT_EQ(banner->title()->text(), QStringLiteral("One-time signing setup needed"));
    EXPECT_EQ(banner->openButton()->text(), QStringLiteral("Open in Xcode"));
    EXPECT_TRUE(SymbolIcons::has(QStringLiteral("signature")));
    EXPECT_TRUE(SymbolIcons::has(QStringLiteral("arrow.up.forward.app")));
    // The banner lies between the list and the log.
    EXPECT_LT(banner->geometry().bottom(), page.logArea()->geometry().top());
    for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        themeStore.setTheme(theme);
        SCOPED_TRACE(qPrintable(rawValue(theme)));
        EXPECT_EQ(page.logView()->font(), monospacedCaption(themeStore));
        EXPECT_EQ(inkOf(banner->title()), themeColour(themeStore, &Palette::plain));
        EXPECT_EQ(inkOf(banner->text()), quiet(themeStore));
        // The banner's orange ground and the log's surface, where no text is drawn.
        const QImage picture = page.grab().toImage();
        // Two pixels in from the top right corner, clear of the banner's text. QRect's right edge
        // is left + width - 1, so a banner 420 wide at x = 0 is sampled at x = 417.
        const QPoint bannerCorner = banner->geometry().topRight() + QPoint(-2, 2);
        EXPECT_TRUE(near(picture.pixelColor(bannerCorner),
                         blended(SigningBanner::groundColour(), themeColour(themeStore, &Palette::background))))
            << picture.pixelColor(bannerCorner).name().toStdString();
        QWidget *logViewport = page.logView()->viewport();
        // The viewport is grabbed by itself, so the coordinates are its own. The sample lies near
        // the bottom left, below the last line of the log.
        const QImage logPicture = logViewport->grab().toImage();
        EXPECT_EQ(logPicture.pixelColor(2, logPicture.height() - 2), themeColour(themeStore, &Palette::surface));
        // The row is back to its connected look after the failed deployment, and follows the theme
        // again.
        EXPECT_EQ(row(0)->badge()->fill(), Color::withOpacity(themeColour(themeStore, &Palette::accent), 0.2));
        EXPECT_TRUE(saveScreenshot(page, QStringLiteral("devices-iphone-deployed-%1").arg(rawValue(theme))));
    }
}

} // namespace
