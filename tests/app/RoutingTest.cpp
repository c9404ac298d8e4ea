/*
 * Checks how links, the router's tab number and the main window's model agree on what is shown.
 * Links are parsed to a target, which maps to a tab number; the model follows the router's signals
 * and writes the tab back when a route is selected. File tabs, side panels and stored sizes are
 * checked on the same model, with no window made.
 */
#include "app/DeepLink.h"
#include "app/MainWindowModel.h"
#include "platform/UserDefaults.h"
#include "project/AppRouter.h"
#include "support/QtPrinters.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Each test gets a new router, which outlives the model made in the test's body.
class RouterFixture : public ::testing::Test
{
protected:
    AppRouter router;
    UserDefaults defaults;
};

using AppRouterTest = RouterFixture;

TEST_F(AppRouterTest, every_write_signals_also_when_the_value_is_equal)
{
    // The spies must exist before the first write, since they count only signals sent after they
    // are made.
    QSignalSpy tab(&router, &AppRouter::tabChanged);
    QSignalSpy command(&router, &AppRouter::fileCommandChanged);
    QSignalSpy help(&router, &AppRouter::helpRequestedChanged);

    router.setTab(0);
    router.setTab(0);
    router.setFileCommand(AppRouter::FileCommand::refresh);
    router.setFileCommand(AppRouter::FileCommand::refresh);
    router.requestHelp();
    router.requestHelp();

    EXPECT_EQ(tab.count(), 2);
    EXPECT_EQ(command.count(), 2);
    EXPECT_EQ(help.count(), 2);
    // The request is a running count, not a flag, so a second request differs from the first.
    EXPECT_EQ(router.helpRequested(), 2);
}

TEST(DeepLinkTest, parses_app_scheme_and_web_links)
{
    UserDefaults::standard().setValue(QStringLiteral("app.websiteURL"),
                                      QStringLiteral("https://www.example-maker.test"));
    // In the app's own scheme the target is the host, or the path when there is no host, in any
    // letter case. A web link needs a lower-case `open` segment with the target after it:
    // /a/open/design gives design, while /settings alone gives nothing.
    const struct
    {
        const char *url;
        std::optional<DeepLinkTarget> target;
    } cases[] = {
        {"vantleagent://settings", DeepLinkTarget::settings},
        {"VANTLEAGENT://Design", DeepLinkTarget::design},
        {"vantleagent://open/settings", std::nullopt},
        {"vantleagent:preview", DeepLinkTarget::preview},
        {"vantleagent:///files", DeepLinkTarget::files},
        {"vantleagent://terminal?x=1#y", DeepLinkTarget::conversation},
        {"vantleagent://chat", DeepLinkTarget::conversation},
        {"vantleagent://notebooks", DeepLinkTarget::notebook},
        {"vantleagent://notebook", DeepLinkTarget::notebook},
        {"vantleagent://file", std::nullopt},
        {"vantleagent://", std::nullopt},
        {"https://example-maker.test/open/settings.html", DeepLinkTarget::settings},
        {"https://www.example-maker.test/a/open/design", DeepLinkTarget::design},
        {"https://example-maker.test/settings", std::nullopt},
        {"https://example-maker.test/Open/settings", std::nullopt},
        {"https://example-maker.test/open", std::nullopt},
        {"https://elsewhere.test/open/settings", std::nullopt},
        {"https://docs.EXAMPLE-maker.test/open/preview", DeepLinkTarget::preview},
        {"https://evilexample-maker.test/open/settings", std::nullopt},
        {"https://example-maker.test.evil.test/open/settings", std::nullopt},
        {"file:///tmp/a.swift", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseDeepLink(QUrl(QString::fromLatin1(c.url))), c.target) << c.url;
    // These numbers are the router's tabs; 4 is the one that selects the settings route in the
    // model test below.
    EXPECT_EQ(tabForDeepLink(DeepLinkTarget::notebook), 3);
    EXPECT_EQ(tabForDeepLink(DeepLinkTarget::settings), 4);
}

using MainWindowModelTest = RouterFixture;

TEST_F(MainWindowModelTest, route_and_router_tab_stay_in_step)
{
    MainWindowModel model(router, defaults);

    // From the model to the router: selecting the route writes its tab number.
    model.selectRoute(MacRoute::design);
    EXPECT_EQ(router.tab(), 2);
    EXPECT_EQ(model.content(), MainWindowModel::Content::design);

    // And the other way: a tab written to the router changes the route.
    router.setTab(4);
    EXPECT_EQ(model.route(), MacRoute::settings);
    EXPECT_EQ(model.content(), MainWindowModel::Content::settings);

    // The files tab shows the conversation; leaving another route writes 0 back.
    router.setTab(3);
    EXPECT_EQ(model.route(), MacRoute::chat);
    EXPECT_EQ(router.tab(), 0);

    // Already on chat: the tab keeps its value.
    router.setTab(3);
    EXPECT_EQ(router.tab(), 3);
    EXPECT_EQ(model.content(), MainWindowModel::Content::conversation);

    // A number without a route of its own falls to chat and is not an error.
    router.setTab(17);
    EXPECT_EQ(model.route(), MacRoute::chat);
}

TEST_F(MainWindowModelTest, file_command_brings_the_files_panel)
{
    MainWindowModel model(router, defaults);
    router.setFileCommand(AppRouter::FileCommand::refresh);
    EXPECT_EQ(model.panel(), MacPanel::files);

    // Moved to another panel first, so the next command has something to change.
    model.setPanel(MacPanel::sourceControl);
    router.setFileCommand(AppRouter::FileCommand::newFile);
    EXPECT_EQ(model.panel(), MacPanel::files);

    // Clearing the command is a write that signals too, but it must not close or switch the panel.
    router.setFileCommand(std::nullopt);
    EXPECT_EQ(model.panel(), MacPanel::files);

    // Toggling the open panel closes it; toggling a different one replaces it, so devices gives
    // way to assets.
    model.togglePanel(MacPanel::files);
    EXPECT_EQ(model.panel(), std::nullopt);
    model.togglePanel(MacPanel::devices);
    model.togglePanel(MacPanel::assets);
    EXPECT_EQ(model.panel(), MacPanel::assets);
}

TEST_F(MainWindowModelTest, active_file_tab_stays_in_front_of_router_changes)
{
    MainWindowModel model(router, defaults);
    model.openFile(QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")));
    EXPECT_EQ(model.content(), MainWindowModel::Content::fileTab);

    // The route changes underneath while the file stays in front.
    router.setTab(1);
    EXPECT_EQ(model.route(), MacRoute::preview);
    EXPECT_EQ(model.content(), MainWindowModel::Content::fileTab);

    // Preview is already the route here, yet choosing it still brings its content in front of the
    // file.
    model.selectRoute(MacRoute::preview);
    EXPECT_EQ(model.content(), MainWindowModel::Content::preview);
    EXPECT_EQ(model.openFiles().size(), 1) << "the tab stays in the strip";
}

TEST_F(MainWindowModelTest, sizes_default_and_stay_within_bounds)
{
    MainWindowModel model(router, defaults);
    EXPECT_EQ(model.panelWidth(), 300);
    EXPECT_EQ(model.terminalHeight(), 220);

    // 900 is cut to the upper bound 560, and 10 is raised to the lower bound 120.
    model.setPanelWidth(900);
    model.setTerminalHeight(10);
    EXPECT_EQ(model.panelWidth(), 560);
    EXPECT_EQ(model.terminalHeight(), 120);
    // The bounded width is what gets stored, not the 900 asked for.
    EXPECT_EQ(UserDefaults::standard().value(QStringLiteral("mac.panelWidth")).toDouble(), 560);
}

TEST(MacPanelTest, raw_values_round_trip)
{
    for (MacPanel panel : {MacPanel::files, MacPanel::sourceControl, MacPanel::devices, MacPanel::assets})
        EXPECT_EQ(macPanelFromRawValue(macPanelRawValue(panel)), panel);
    // Raw values are matched by exact case, and an unknown one gives no panel, not a default.
    EXPECT_EQ(macPanelFromRawValue(QStringLiteral("Files")), std::nullopt);
}

} // namespace
