/*
 * Checks that the widgets showing the mascot follow the state behind them: the mood of the run,
 * the word of the moment and the avatar style in the settings. The mood tests change files in the
 * project or call the model, then read the same ThinkingIndicator again, which must not be
 * replaced on the way. The word test swaps the clock for one it moves by hand, so no real time has
 * to pass. The avatar style is saved before each test and put back after it.
 */
#include "ScreenFixture.h"

#include "config/SettingsStore.h"
#include "conversation-screen/CenterOverlay.h"
#include "conversation-screen/LiveRunPanel.h"
#include "conversation-screen/RunPill.h"
#include "conversation-screen/TerminalView.h"
#include "conversation-screen/TerminalViewState.h"
#include "mascots-screen/ThinkingIndicator.h"
#include "mascots/MascotClock.h"
#include "support/TestMascot.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

class MascotFollowsStateTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        savedStyle = appServices.settings().avatarStyle();
    }
    void TearDown() override
    {
        // The setting outlives a single widget, so it is put back before the base fixture is taken
        // down.
        appServices.settings().setAvatarStyle(savedStyle);
        ScreenFixture::TearDown();
    }
    QString savedStyle;
};

} // namespace

TEST_F(MascotFollowsStateTest, the_thinking_mascot_takes_each_new_mood_and_keeps_its_clock)
{
    TerminalView view(model.get(), themeStore);
    view.resize(800, 600);
    view.show();
    startRun(true);
    ASSERT_EQ(view.centerOverlay()->indicator(), CenterOverlay::Indicator::thinking);
    // The mascot is made in a later turn of the event loop; a busy machine may take a few.
    ASSERT_TRUE(waitUntil([&] { return view.centerOverlay()->findChild<ThinkingIndicator *>() != nullptr; }));
    QPointer<ThinkingIndicator> indicator = view.centerOverlay()->findChild<ThinkingIndicator *>();
    ASSERT_NE(indicator, nullptr);
    // Kept for the end of the test, where an equal seed shows that the mascot did not start over.
    const int seed = indicator->seed();
    EXPECT_EQ(indicator->shownMood(), AgentFeeling::Mood::thinking);

    using Mood = AgentFeeling::Mood;
    // The steps build on each other and must run in this order, as each starts from the files and
    // the model state the one before it left. The loop checks right after each step, without
    // waiting.
    const std::function<void()> steps[] = {
        [&] { agentWrites(QStringLiteral(".vantle/stream.txt"), "@@FEEL@@ stuck"); },
        [&] { agentWrites(QStringLiteral(".vantle/perm_request.json"), R"({"id":"p-1","name":"run","cmd":"make"})"); },
        [&] {
            ASSERT_TRUE(model->liveRun().answerApproval(true));
            QFile::remove(project.filePath(QStringLiteral(".vantle/perm_request.json"))); // the runtime took the answer
        },
        [&] {
            // The line's next agent request starts without a feeling.
            project.write(QStringLiteral(".vantle/stream.txt"), "");
            beginAgentRequest();
        },
    };
    // The third mood is stuck again because the feeling from the first step is still in the stream
    // file: the approval only covered it while it was open. It takes the emptied stream and a new
    // request to get back to thinking.
    const Mood expected[] = {Mood::stuck, Mood::asking, Mood::stuck, Mood::thinking};
    for (int i = 0; i < 4; ++i) {
        steps[i]();
        // An open approval changes the mood but must not change which indicator the overlay shows.
        ASSERT_EQ(view.centerOverlay()->indicator(), CenterOverlay::Indicator::thinking) << i;
        EXPECT_EQ(model->avatarMood(), expected[i]) << i;
        EXPECT_EQ(indicator->shownMood(), expected[i]) << i;
    }
    // The same card all along: the mood changed, not the mascot's clock and word.
    EXPECT_EQ(view.centerOverlay()->findChild<ThinkingIndicator *>(), indicator.data());
    EXPECT_EQ(indicator->seed(), seed);
    finishRun();
}

TEST_F(MascotFollowsStateTest, the_centred_card_grows_with_a_longer_word_and_stays_centred)
{
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
    // The clock reads the local variable by reference, so assigning to it moves the time for the
    // mascot.
    MascotClock::setNowForTesting([&now] { return now; });
    // A failed ASSERT returns early, and the guard still removes the clock then. It is declared
    // before the view, so the view is destroyed first and the clock goes before the variable it
    // reads.
    const auto restoreClock = qScopeGuard([] { MascotClock::setNowForTesting(nullptr); });
    TerminalView view(model.get(), themeStore);
    view.resize(800, 600);
    view.show();
    startRun(true);
    CenterOverlay *overlay = view.centerOverlay();
    ASSERT_TRUE(waitUntil([&] { return overlay->findChild<ThinkingIndicator *>() != nullptr; }));
    QPointer<ThinkingIndicator> card = overlay->findChild<ThinkingIndicator *>();

    // The words come round every three seconds from the card's own seed: on to
    // the shortest word, then to the longest.
    const QStringList &words = ThinkingIndicator::words();
    // Counts from the card's seed and wraps round: with 10 words and a seed of 8, three steps lead
    // to index 1.
    const auto wordAfter = [&](int steps) { return words.at((card->seed() + steps) % words.size()); };
    int shortest = 0;
    int longest = 0;
    // The results are steps from the seed, not positions in the list. Among words of equal length
    // the first one reached wins.
    for (int steps = 0; steps < words.size(); ++steps) {
        if (wordAfter(steps).size() < wordAfter(shortest).size())
            shortest = steps;
        if (wordAfter(steps).size() > wordAfter(longest).size())
            longest = steps;
    }
    // Keeps the clock moving forward. With 10 words, the shortest at step 7 and the longest at
    // step 2, the longest becomes step 12: the same word one round later, at 36 seconds after 21.
    if (longest < shortest)
        longest += int(words.size());
    // A copy, since both moves are counted from the start while the variable itself is
    // overwritten.
    const QDateTime start = now;
    now = start.addSecs(3 * shortest);
    // Called by hand so that the card reads the moved clock now.
    card->tick();
    ASSERT_EQ(card->shownWord(), wordAfter(shortest) + QStringLiteral("…"));
    ASSERT_TRUE(waitUntil([&] { return overlay->size() == card->sizeHint(); }));
    const QSize before = overlay->size();

    now = start.addSecs(3 * longest);
    card->tick();
    // The card must have survived the change of word; a replaced one would leave the pointer null.
    ASSERT_TRUE(card);
    ASSERT_EQ(card->shownWord(), wordAfter(longest) + QStringLiteral("…"));
    ASSERT_TRUE(waitUntil([&] { return overlay->size() == card->sizeHint(); }));
    EXPECT_GT(overlay->width(), before.width());
    EXPECT_EQ(card->geometry(), overlay->rect());
    const QPoint middle = overlay->parentWidget()->rect().center();
    // Whole pixels allow a difference of one: an overlay 101 wide in a parent 800 wide starts at
    // 349 or 350, which puts its centre at 399 or 400 against the parent's 399.
    EXPECT_LE(std::abs(overlay->geometry().center().x() - middle.x()), 1);
    EXPECT_LE(std::abs(overlay->geometry().center().y() - middle.y()), 1);
    finishRun();
}

TEST_F(MascotFollowsStateTest, the_panel_title_and_the_pill_follow_the_mascot_setting)
{
    appServices.settings().setAvatarStyle(QStringLiteral("robot"));
    TerminalViewState state;
    TestMascot mascot(appServices.settings());
    LiveRunPanel panel(*model, state, mascot.links, themeStore);
    RunPill pill(themeStore, appServices.settings());
    auto *title = panel.findChild<QLabel *>(QStringLiteral("liveRunTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Robot working…"));
    EXPECT_EQ(pill.shownText(), QStringLiteral("Robot working… tap to expand"));

    // The capitalised "Fox" is not taken as a style and shows as Robot. The title and the pill
    // were made before these changes, so they must update in place.
    for (const auto &[style, name] :
         {std::pair{"owl", "Owl"}, std::pair{"Fox", "Robot"}, std::pair{"dragon", "Dragon"}}) {
        appServices.settings().setAvatarStyle(QString::fromLatin1(style));
        EXPECT_EQ(title->text(), QString::fromLatin1(name) + QStringLiteral(" working…")) << style;
        EXPECT_EQ(pill.shownText(), QString::fromLatin1(name) + QStringLiteral(" working… tap to expand")) << style;
    }
}
