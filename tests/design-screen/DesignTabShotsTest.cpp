/*
 * Fills a toolbar and a layers sheet with a small fixed screen and saves pictures of them. For
 * each of two themes it takes the bar as a column and as a row and then the layers, six pictures
 * in all. The theme has to be set before the bars are built and photographed, and pending events
 * are handled before each picture.
 */
#include "config/SettingsStore.h"
#include "design-screen/FloatingToolbar.h"
#include "design-screen/LayersView.h"
#include "platform/UserDefaults.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"
#include "platform/ReduceMotion.h"
#include "support/Screenshot.h"
#include "support/TestTheme.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using vantle::test::saveScreenshot;

using vantle::test::screenshotFolder;
namespace {

// Pictures of the bar (column and row) and of the layers sheet in a dark
// and a light theme, for a person to look at; written only when
// VANTLE_SCREENSHOT_DIR names a folder.
TEST(DesignTabShots, bar_and_layers_in_dark_and_light)
{
    if (screenshotFolder().isEmpty())
        GTEST_SKIP() << "VANTLE_SCREENSHOT_DIR is not set";
    // Without motion, a picture cannot catch a widget halfway through an animation. The empty
    // function at the end takes this override away again.
    setReduceMotionForTesting([] { return true; });

    vantle::test::TestTheme theme;
    UserDefaults settingsDefaults;
    SettingsStore settings{settingsDefaults};
    UISpecStore store;
    ASSERT_TRUE(store.apply(QStringLiteral(R"({"root": {"type": "vstack", "children": [
        {"type": "text", "text": "Welcome back"},
        {"type": "card", "children": [{"type": "button", "label": "Sign in", "x": 400},
                                      {"type": "textfield", "placeholder": "Email"}]},
        {"type": "image", "systemName": "star.fill"}, {"type": "streak"}]}})")));
    // Selects the card, the second child, so the layers are drawn with a selection.
    store.setSelectedID(store.root()->children().at(1)->id());

    QWidget tab;
    tab.resize(720, 560);
    tab.setAutoFillBackground(true);
    tab.show();
    FloatingToolbar toolbar(FloatingToolbar::Actions{}, &tab, theme, settings);
    toolbar.setFlags(true, false, true);
    toolbar.show();
    LayersView layers(theme, store);
    layers.resize(380, 420);
    layers.show();

    for (const auto &[name, look] : {std::pair{"dark", AppTheme::matrix}, std::pair{"light", AppTheme::light}}) {
        theme.setTheme(look);
        QPalette colours = tab.palette();
        // The tab is a plain QWidget that knows nothing of the theme, so its background is
        // coloured by hand.
        colours.setColor(QPalette::Window, Color::fromHex(theme.palette().background));
        tab.setPalette(colours);
        for (const char *orient : {"v", "h"}) {
            // The place is stored before the bar is built, so the new bar can start from it. "v"
            // is the column and "h" the row.
            ToolbarPlace{0.5, 0.5, QString::fromLatin1(orient)}.store(settings);
            FloatingToolbar shown(FloatingToolbar::Actions{}, &tab, theme, settings);
            shown.setFlags(true, false, true);
            // The first bar shares the same parent and would otherwise be in the picture too.
            toolbar.hide();
            shown.show();
            QCoreApplication::processEvents();
            const QString kind = QLatin1String(orient) == u"h" ? QStringLiteral("row") : QStringLiteral("column");
            EXPECT_TRUE(saveScreenshot(tab, QStringLiteral("design-toolbar-%1-%2").arg(kind, QLatin1String(name))));
        }
        // The rows of the layers may arrive later, and an empty sheet must not be photographed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !layers.rows().isEmpty(); }, 30000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(layers, QStringLiteral("design-layers-%1").arg(QLatin1String(name))));
    }
    setReduceMotionForTesting({});
}

} // namespace
