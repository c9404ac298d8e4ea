/*
 * Types `ui list` and `ui new` on the conversation screen and checks both the answering card and
 * the route of the main window. Listing must leave the route alone, while creating a screen must
 * switch to design and make the new file current. The listing comes first, while home.json is the
 * one screen the test has written, so that its count of 1 holds.
 */
#include "app/ContentView.h"
#include "app/DesignInAppTest.h"
#include "app/MacRootView.h"
#include "app/MainWindow.h"
#include "app/MainWindowModel.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// The `ui` commands typed on the conversation screen of the whole program.
class DesignCommandsInApp : public DesignInAppTest
{
};

TEST_F(DesignCommandsInApp, ui_new_opens_the_design_route_and_ui_list_shows_its_card)
{
    project.write(u"design/home.json"_qs, R"({"title": "Home", "root": {"type": "vstack"}})");
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    screen->window()->resize(1180, 820);
    MainWindowModel &model = window->contentView()->rootView()->model();

    const auto listed = cardAnswering(*screen, u"ui list"_qs);
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->text.contains(u"Screens (1):"_qs)) << listed->text.toStdString();
    EXPECT_TRUE(listed->text.contains(u"✓ design/home.json"_qs)) << listed->text.toStdString();
    EXPECT_NE(model.content(), MainWindowModel::Content::design) << "listing stays on the conversation";
    saveCardShots(*screen, *listed, u"ui-list-card"_qs);

    const auto created = cardAnswering(*screen, u"ui new login"_qs);
    ASSERT_TRUE(created);
    EXPECT_TRUE(created->text.contains(u"Created a blank screen “login”."_qs)) << created->text.toStdString();
    // The card alone does not show that the route has changed, so the model is polled.
    EXPECT_TRUE(waitUntil([&] { return model.content() == MainWindowModel::Content::design; }, 30000));
    // The typed name `login` has gained the design folder and the .json extension.
    EXPECT_EQ(designSpecs().currentFile(), u"design/login.json"_qs);
    EXPECT_TRUE(saveScreenshot(*screen->window(), u"ui-new-design-route"_qs));
}

} // namespace
