#include "mascots-screen/CountUpText.h"
#include "mascots-screen/PipelinePhaseBadge.h"
#include "mascots-screen/RotatingSparkle.h"
#include "mascots-screen/ThinkingIndicator.h"
#include "mascots/MascotClock.h"
#include "platform/ReduceMotion.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TestMascot.h"
#include "support/TestSettings.h"
#include "support/TestTheme.h"
#include "support/Wait.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vantle::test;
using Mood = AgentFeeling::Mood;

namespace {

// The clock every busy view made meanwhile reads: it moves only when told.
class SteppedClock
{
public:
    SteppedClock()
    {
        MascotClock::setNowForTesting([this] { return now; });
    }
    ~SteppedClock() { MascotClock::setNowForTesting(nullptr); }
    void advance(double seconds) { now = now.addMSecs(qint64(seconds * 1000)); }

    QDateTime now = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
};

// A colour as the style sheets of the busy views write it.
QString rgbPart(const QString &hex)
{
    const QColor colour = Color::fromHex(hex);
    return QStringLiteral("rgba(%1,%2,%3,").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

class ThemeSwitch : public ::testing::Test
{
protected:
    TestTheme themeStore;

    void SetUp() override
    {
        before = themeStore.theme();
        themeStore.setTheme(AppTheme::matrix);
    }
    void TearDown() override { themeStore.setTheme(before); }

    AppTheme before = AppTheme::matrix;
};

} // namespace

TEST(ThinkingIndicatorTest, clock_drives_spinner_word_seconds_and_mood)
{
    const auto &words = ThinkingIndicator::words();
    ASSERT_EQ(words.size(), 20);
    EXPECT_EQ(ThinkingIndicator::spinnerAt(0), QStringLiteral("⠋"));
    EXPECT_EQ(ThinkingIndicator::spinnerAt(0.08), QStringLiteral("⠙"));
    EXPECT_EQ(ThinkingIndicator::spinnerAt(0.8), QStringLiteral("⠋")); // once round every 0.8 s

    EXPECT_EQ(ThinkingIndicator::wordAt(0, 7), words.at(7));
    EXPECT_EQ(ThinkingIndicator::wordAt(2.99, 7), words.at(7));
    EXPECT_EQ(ThinkingIndicator::wordAt(3.0, 7), words.at(8));
    EXPECT_EQ(ThinkingIndicator::wordAt(3.0, 19), QStringLiteral("Thinking"));

    EXPECT_EQ(ThinkingIndicator::secondsTextAt(59.99), QStringLiteral("(59s)"));
    EXPECT_EQ(ThinkingIndicator::secondsTextAt(60), QStringLiteral("(60s)"));
    EXPECT_EQ(ThinkingIndicator::secondsTextAt(3725), QStringLiteral("(3725s)")); // never minutes

    EXPECT_EQ(ThinkingIndicator::avatarMoodAt(Mood::thinking, 90), Mood::thinking);
    EXPECT_EQ(ThinkingIndicator::avatarMoodAt(Mood::thinking, 90.08), Mood::longHaul);
    EXPECT_EQ(ThinkingIndicator::avatarMoodAt(Mood::asking, 500), Mood::asking);
}

TEST(ThinkingIndicatorTest, the_card_counts_from_when_it_came_up)
{
    TestTheme themeStore;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
    MascotClock::setNowForTesting([&now] { return now; });
    TestSettings stored;
    TestMascot mascot(stored.settings);
    ThinkingIndicator card(Mood::thinking, std::nullopt, mascot.links, themeStore, nullptr, 19);
    EXPECT_EQ(card.shownSpinner(), QStringLiteral("⠋"));
    EXPECT_EQ(card.shownWord(), QStringLiteral("Concocting…"));
    EXPECT_EQ(card.shownSeconds(), QStringLiteral("(0s)"));
    now = now.addMSecs(91'000);
    card.tick();
    EXPECT_EQ(card.shownWord(), ThinkingIndicator::words().at((30 + 19) % 20) + QStringLiteral("…"));
    EXPECT_EQ(card.shownSeconds(), QStringLiteral("(91s)"));
    EXPECT_EQ(card.shownMood(), Mood::longHaul);
    MascotClock::setNowForTesting(nullptr);
}

TEST(PipelinePhaseBadgeTest, phase_text_picks_the_step)
{
    TestTheme themeStore;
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

    PipelinePhaseBadge badge(QStringLiteral("Scaffolding the app"), themeStore);
    const QList<QLabel *> steps = badge.stepLabels();
    ASSERT_EQ(steps.size(), 3);
    EXPECT_FALSE(steps.at(0)->font().bold());
    EXPECT_TRUE(steps.at(1)->font().bold());
    EXPECT_TRUE(steps.at(2)->styleSheet().contains(QStringLiteral("0.3")));
    EXPECT_FALSE(steps.at(0)->styleSheet().contains(QStringLiteral("0.3")));
}

TEST(RotatingSparkleTest, angle_turns_clockwise_at_its_speed)
{
    EXPECT_DOUBLE_EQ(RotatingSparkle::angleAt(0, 0.9), 0);
    EXPECT_NEAR(RotatingSparkle::angleAt(1, 0.9), 324, 1e-9);
    EXPECT_NEAR(RotatingSparkle::angleAt(2, 0.9), 288, 1e-9);
    EXPECT_DOUBLE_EQ(RotatingSparkle::angleAt(-5, 0.9), 0);
}

TEST(ThinkingIndicatorTest, its_own_timer_moves_the_seconds_on_once_a_second)
{
    TestTheme themeStore;
    SteppedClock clock;
    TestSettings stored;
    TestMascot mascot(stored.settings);
    ThinkingIndicator card(Mood::thinking, std::nullopt, mascot.links, themeStore, nullptr, 0);
    QSignalSpy seconds(&card, &ThinkingIndicator::secondsChanged);
    card.show();
    ASSERT_EQ(card.shownSeconds(), QStringLiteral("(0s)"));
    for (qint64 second : {1, 2, 3}) {
        clock.advance(1.0);
        ASSERT_TRUE(waitUntil([&] { return card.shownSeconds() == QStringLiteral("(%1s)").arg(second); }));
        EXPECT_EQ(card.secondsText()->text(), card.shownSeconds());
    }
    // One signal per new number, however many frames drew it.
    ASSERT_EQ(seconds.size(), 3);
    EXPECT_EQ(seconds.last().at(0).toLongLong(), 3);
}

TEST(CountUpTextTest, a_new_number_rolls_in_only_while_shown_and_motion_is_welcome)
{
    const struct
    {
        bool shown;
        bool reduceMotion;
        bool rolls;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const auto &c : cases) {
        setReduceMotionForTesting([&c] { return c.reduceMotion; });
        CountUpText counter;
        counter.setText(QStringLiteral("(9s)"));
        counter.setVisible(c.shown);
        counter.setText(QStringLiteral("(10s)"));
        EXPECT_EQ(counter.text(), QStringLiteral("(10s)"));
        EXPECT_EQ(counter.roll() < 1.0, c.rolls) << c.shown << c.reduceMotion;
        // Whatever the way, the number stands still in the end.
        EXPECT_TRUE(waitUntil([&] { return counter.roll() == 1.0; }));
    }
    setReduceMotionForTesting({});
}

TEST_F(ThemeSwitch, the_busy_cards_take_the_new_theme_while_they_are_up)
{
    TestSettings stored;
    TestMascot mascot(stored.settings);
    ThinkingIndicator card(Mood::thinking, std::nullopt, mascot.links, themeStore, nullptr, 7);
    PipelinePhaseBadge badge(QStringLiteral("Building views"), themeStore);
    card.show();
    badge.show();
    themeStore.setTheme(AppTheme::light);
    const Palette palette = themeStore.palette();
    const QString accent = rgbPart(palette.accent);
    ASSERT_NE(accent, rgbPart(Palette::forTheme(AppTheme::matrix).accent));

    EXPECT_TRUE(card.wordLabel()->styleSheet().contains(accent)) << card.wordLabel()->styleSheet().toStdString();
    EXPECT_TRUE(card.spinnerLabel()->styleSheet().contains(accent + QStringLiteral("0.65")));
    EXPECT_EQ(card.secondsText()->color(), Color::withOpacity(Color::fromHex(palette.accent), 0.5));
    EXPECT_EQ(card.wordLabel()->font(), themeStore.font(1.2));

    for (QLabel *step : badge.stepLabels())
        EXPECT_TRUE(step->styleSheet().contains(accent)) << step->text().toStdString();
    for (QLabel *chevron : badge.chevrons())
        EXPECT_TRUE(chevron->styleSheet().contains(accent + QStringLiteral("0.3")));
    EXPECT_TRUE(badge.phaseLabel()->styleSheet().contains(accent + QStringLiteral("0.8")));
    EXPECT_EQ(badge.spinner()->palette().color(QPalette::Highlight), Color::fromHex(palette.accent));
    EXPECT_TRUE(badge.stepLabels().at(1)->font().bold());
    saveScreenshot(card, QStringLiteral("thinking-card-after-switch-to-light"));
    saveScreenshot(badge, QStringLiteral("phase-badge-after-switch-to-light"));
}

TEST(ThinkingIndicatorTest, the_card_fits_each_new_word)
{
    TestTheme themeStore;
    SteppedClock clock;
    // Seed 9 starts at Brewing; three seconds later comes Marinating, then
    // Computing: a longer word widens the card, a shorter one narrows it.
    TestSettings stored;
    TestMascot mascot(stored.settings);
    ThinkingIndicator card(Mood::thinking, std::nullopt, mascot.links, themeStore, nullptr, 9);
    card.show();
    ASSERT_EQ(card.shownWord(), QStringLiteral("Brewing…"));
    const QSize brewing = card.size();
    clock.advance(3.0);
    card.tick();
    ASSERT_EQ(card.shownWord(), QStringLiteral("Marinating…"));
    ASSERT_TRUE(waitUntil([&] { return card.size() == card.sizeHint(); }));
    EXPECT_GT(card.width(), brewing.width());
    EXPECT_EQ(card.height(), brewing.height());
}
