/*
 * Runs a live run panel through agent runs that the test itself writes, and checks which stage it
 * shows and how its texts are coloured. A run here is startRun, then text put into files under
 * .vantle with agentWrites, then finishRun; the panel follows the model it shares with the
 * fixture. The reasoning and reply widgets are looked up by object name and must outlive a run, so
 * a theme change has to reach them even while they are hidden. The theme is put back after each
 * test.
 */
#include "ScreenFixture.h"

#include "config/AccountScope.h"
#include "conversation-screen/LiveRunPanel.h"
#include "conversation-screen/RoundedPanel.h"
#include "conversation-screen/TerminalViewState.h"
#include "mascots-screen/ThinkingIndicator.h"
#include "render/HeightCachingLabel.h"
#include "render/StreamingText.h"
#include "support/Screenshot.h"
#include "support/TestMascot.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

class LiveRunPanelStageTest : public ScreenFixture
{
protected:
    // Restores the theme while the base fixture is still set up, and only then lets the base take
    // itself down.
    void TearDown() override
    {
        themeStore.setTheme(savedTheme);
        ScreenFixture::TearDown();
    }
    // Read while the fixture object is built, after its base and before the test body, so it holds
    // the theme from before the test's own changes.
    AppTheme savedTheme = themeStore.theme();
};

} // namespace

TEST_F(LiveRunPanelStageTest, the_transcript_stage_is_kept_between_runs_resting_while_hidden_and_taking_a_new_theme)
{
    TerminalViewState state;
    TestMascot mascot(appServices.settings());
    LiveRunPanel panel(*model, state, mascot.links, themeStore);
    panel.resize(700, 500);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // A QPointer turns null when its widget is deleted, so a stage that was rebuilt between the
    // runs would fail the comparison further down.
    QPointer<HeightCachingLabel> reasoning = panel.findChild<HeightCachingLabel *>(QStringLiteral("liveReasoning"));
    QPointer<StreamingText> reply = panel.findChild<StreamingText *>(QStringLiteral("liveReply"));
    ASSERT_TRUE(reasoning && reply);
    // Made with the panel, it waits hidden: its frames do not run.
    EXPECT_FALSE(reply->frameTimer()->isActive());

    startRun(true);
    agentWrites(QStringLiteral(".vantle/think.txt"), "Reading the tests first.");
    agentWrites(QStringLiteral(".vantle/stream.txt"), "Looking around");
    ASSERT_EQ(panel.stage(), LiveRunPanel::Stage::transcript);
    EXPECT_EQ(panel.shownReasoning(), QStringLiteral("Reading the tests first."));
    EXPECT_TRUE(reply->frameTimer()->isActive());
    finishRun();
    EXPECT_EQ(panel.stage(), LiveRunPanel::Stage::thinking);
    // The thinking mascot is made in a later turn; until then the kept stage stays.
    ASSERT_TRUE(waitUntil([&] { return panel.findChild<ThinkingIndicator *>() != nullptr; }));
    // Asked relative to the panel, so the answer tells whether the stage itself is hidden and does
    // not depend on the window.
    EXPECT_FALSE(reply->isVisibleTo(&panel));
    EXPECT_FALSE(reply->frameTimer()->isActive());

    // A theme chosen between runs colours the kept texts.
    themeStore.setTheme(savedTheme == AppTheme::light ? AppTheme::matrix : AppTheme::light);
    // Read after the switch, so the expected colour comes from the new palette. The switch goes to
    // matrix when light was saved and to light otherwise, which makes it a real change in both
    // cases.
    const QColor plain = Color::fromHex(themeStore.palette().plain);
    EXPECT_EQ(reasoning->styleSheet(), textColorCss(Color::withOpacity(plain, 0.65)));

    startRun(true);
    agentWrites(QStringLiteral(".vantle/think.txt"), "Second run, same stage.");
    ASSERT_EQ(panel.stage(), LiveRunPanel::Stage::transcript);
    // The lookup must find the very widget from before the first run, not an equal new one.
    EXPECT_EQ(panel.findChild<HeightCachingLabel *>(QStringLiteral("liveReasoning")), reasoning.data());
    // The second run's reasoning replaces the first run's text; nothing of it is left in front.
    EXPECT_EQ(panel.shownReasoning(), QStringLiteral("Second run, same stage."));
    finishRun();
}

TEST_F(LiveRunPanelStageTest, a_theme_chosen_during_a_run_colours_the_open_panel_and_its_header)
{
    // Starting from matrix makes the later switch to light a real change, whatever theme was
    // saved.
    themeStore.setTheme(AppTheme::matrix);
    TerminalViewState state;
    TestMascot mascot(appServices.settings());
    LiveRunPanel panel(*model, state, mascot.links, themeStore);
    panel.resize(700, 500);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    startRun(true);
    agentWrites(QStringLiteral(".vantle/think.txt"), "Reading the tests first.");
    agentWrites(QStringLiteral(".vantle/stream.txt"), "Looking around");
    ASSERT_EQ(panel.stage(), LiveRunPanel::Stage::transcript);

    themeStore.setTheme(AppTheme::light);
    const Palette light = themeStore.palette();
    // The stage's empty lower part shows the panel's own background.
    auto *stage = panel.findChild<QScrollArea *>(QStringLiteral("liveTranscript"));
    ASSERT_NE(stage, nullptr);
    // The point is four pixels above the bottom of the viewport, halfway across: (300, 296) for a
    // viewport of 600 by 300. It is mapped to the panel's coordinates because the picture is taken
    // of the whole panel.
    const QPoint empty = stage->viewport()->mapTo(&panel, QPoint(stage->viewport()->width() / 2,
                                                               stage->viewport()->height() - 4));
    const QImage shot = panel.grab().toImage();
    // Compared as #rrggbb names, which leave out alpha.
    EXPECT_EQ(QColor(shot.pixel(empty)).name(), Color::fromHex(light.background).name());
    auto *title = panel.findChild<QLabel *>(QStringLiteral("liveRunTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->styleSheet(), textColorCss(Color::fromHex(light.accent)));
    auto *reasoning = panel.findChild<HeightCachingLabel *>(QStringLiteral("liveReasoning"));
    EXPECT_EQ(reasoning->styleSheet(), textColorCss(Color::withOpacity(Color::fromHex(light.plain), 0.65)));
    // A picture for a look by eye, when pictures are wanted.
    saveScreenshot(panel, QStringLiteral("live-panel-after-a-theme-switch"));
    finishRun();
}
