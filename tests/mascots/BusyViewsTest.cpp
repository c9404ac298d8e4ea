/*
 * Checks the busy-state widgets without waiting for real time. The spinner, word, seconds, mood
 * and angle rules are static functions of elapsed seconds, so a test passes a number and compares
 * the result. Only the card test needs a clock: it installs one in MascotClock, moves a local time
 * forward, calls tick() and reads what the card shows. That clock is shared state, so it has to be
 * taken out again before the test ends.
 */
#include "mascots/MascotClock.h"
#include "mascots/PipelinePhaseBadge.h"
#include "mascots/RotatingSparkle.h"
#include "mascots/ThinkingIndicator.h"
#include "support/QtPrinters.h"

#include <QLabel>
#include <gtest/gtest.h>

using Mood = AgentFeeling::Mood;

TEST(ThinkingIndicatorTest, clock_drives_spinner_word_seconds_and_mood)
{
    const auto &words = ThinkingIndicator::words();
    ASSERT_EQ(words.size(), 20);
    EXPECT_EQ(ThinkingIndicator::spinnerAt(0), QStringLiteral("⠋"));
    // A spinner frame lasts 0.08 s.
    EXPECT_EQ(ThinkingIndicator::spinnerAt(0.08), QStringLiteral("⠙"));
    EXPECT_EQ(ThinkingIndicator::spinnerAt(0.8), QStringLiteral("⠋")); // once round every 0.8 s

    EXPECT_EQ(ThinkingIndicator::wordAt(0, 7), words.at(7));
    EXPECT_EQ(ThinkingIndicator::wordAt(2.99, 7), words.at(7));
    // The second argument is the starting index and the word moves on every 3 s: 7 + 1 = 8. From
    // 19 the next index is 20, which wraps to 0.
    EXPECT_EQ(ThinkingIndicator::wordAt(3.0, 7), words.at(8));
    EXPECT_EQ(ThinkingIndicator::wordAt(3.0, 19), QStringLiteral("Thinking"));

    EXPECT_EQ(ThinkingIndicator::secondsTextAt(59.99), QStringLiteral("(59s)"));
    EXPECT_EQ(ThinkingIndicator::secondsTextAt(60), QStringLiteral("(60s)"));
    EXPECT_EQ(ThinkingIndicator::secondsTextAt(3725), QStringLiteral("(3725s)")); // never minutes

    EXPECT_EQ(ThinkingIndicator::avatarMoodAt(Mood::thinking, 90), Mood::thinking);
    // The change comes after 90 s, not at it, and a mood other than thinking stays as it is
    // however long it lasts.
    EXPECT_EQ(ThinkingIndicator::avatarMoodAt(Mood::thinking, 90.08), Mood::longHaul);
    EXPECT_EQ(ThinkingIndicator::avatarMoodAt(Mood::asking, 500), Mood::asking);
}

TEST(ThinkingIndicatorTest, the_card_counts_from_when_it_came_up)
{
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
    // The lambda holds a reference, so assigning to now moves the card's clock.
    MascotClock::setNowForTesting([&now] { return now; });
    ThinkingIndicator card(Mood::thinking, std::nullopt, nullptr, 19);
    EXPECT_EQ(card.shownSpinner(), QStringLiteral("⠋"));
    EXPECT_EQ(card.shownWord(), QStringLiteral("Concocting…"));
    EXPECT_EQ(card.shownSeconds(), QStringLiteral("(0s)"));
    now = now.addMSecs(91'000);
    card.tick();
    // 91 s hold 30 full word changes of 3 s, so the index is (30 + 19) % 20 = 9.
    EXPECT_EQ(card.shownWord(), ThinkingIndicator::words().at((30 + 19) % 20) + QStringLiteral("…"));
    EXPECT_EQ(card.shownSeconds(), QStringLiteral("(91s)"));
    EXPECT_EQ(card.shownMood(), Mood::longHaul);
    // The installed lambda refers to the local now, which is gone once the test returns.
    MascotClock::setNowForTesting(nullptr);
}

TEST(PipelinePhaseBadgeTest, phase_text_picks_the_step)
{
    // Case is ignored, but the bare word "plan" is not enough for step 0. Text that matches
    // neither of the first two steps, even empty text, lands on the last.
    const struct
    {
        const char *phase;
        int step;
    } cases[] = {
        {"Planning the app", 0},
        {"PLANNING", 0},
        {"Scaffolding the app", 1},
        {"building views", 1},
        {"Reviewing", 2},
        {"revising the plan", 2},
        {"plan", 2},
        {"", 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PipelinePhaseBadge::stepIndex(QString::fromUtf8(c.phase)), c.step) << c.phase;

    PipelinePhaseBadge badge(QStringLiteral("Scaffolding the app"));
    const QList<QLabel *> steps = badge.stepLabels();
    ASSERT_EQ(steps.size(), 3);
    EXPECT_FALSE(steps.at(0)->font().bold());
    EXPECT_TRUE(steps.at(1)->font().bold());
    // The 0.3 marks a step still ahead; a finished step is neither bold nor dimmed.
    EXPECT_TRUE(steps.at(2)->styleSheet().contains(QStringLiteral("0.3")));
    EXPECT_FALSE(steps.at(0)->styleSheet().contains(QStringLiteral("0.3")));
}

TEST(RotatingSparkleTest, angle_turns_clockwise_at_its_speed)
{
    EXPECT_DOUBLE_EQ(RotatingSparkle::angleAt(0, 0.9), 0);
    // The speed is in turns per second: 0.9 × 360 = 324, and after 2 s 648 wraps to 288. Negative
    // time is held at 0, where plain wrapping would give half a turn.
    EXPECT_NEAR(RotatingSparkle::angleAt(1, 0.9), 324, 1e-9);
    EXPECT_NEAR(RotatingSparkle::angleAt(2, 0.9), 288, 1e-9);
    EXPECT_DOUBLE_EQ(RotatingSparkle::angleAt(-5, 0.9), 0);
}
