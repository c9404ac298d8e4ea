#include "render/ShimmerBox.h"
#include "render/StreamingReveal.h"
#include "render/StreamingText.h"
#include "support/QtPrinters.h"
#include "support/TestTheme.h"
#include "theme/ThemeStore.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

constexpr double Rate = 1100;
constexpr double MaxLag = 0.3;
constexpr double Frame = 1.0 / 60;

TEST(StreamingReveal, a_2000_character_burst_keeps_at_most_330_hidden_then_flows_at_1100_per_second)
{
    StreamingReveal reveal(Rate, MaxLag, 0.0);
    EXPECT_EQ(reveal.allowedBacklog(), 330);
    double now = 0;
    EXPECT_EQ(reveal.advance(0, now), 0); // an empty text shows nothing and changes nothing
    EXPECT_EQ(reveal.shown(), 0);

    now += Frame;
    EXPECT_EQ(reveal.advance(2000, now), 0); // the burst's own frame still shows the old count
    now += Frame;
    const qsizetype second = reveal.advance(2000, now);
    EXPECT_GE(second, 2000 - 330);
    EXPECT_LE(2000 - second, 330);

    // From there on, about 1100 characters a second until all is shown.
    const double start = now;
    qsizetype visible = second;
    while (visible < 2000 && now < start + 2) {
        now += Frame;
        visible = reveal.advance(2000, now);
        EXPECT_LE(2000 - visible, 330);
    }
    EXPECT_EQ(visible, 2000);
    const double took = now - start;
    EXPECT_NEAR(took, (2000 - second) / Rate, 3 * Frame);
    EXPECT_LE(took, MaxLag + 2 * Frame); // a text that stops growing is shown within about maxLag
}

TEST(StreamingReveal, sub_character_frames_carry_their_time_over)
{
    StreamingReveal reveal(Rate, MaxLag, 0.0);
    reveal.advance(10, 0.0004); // 0.44 characters: rounds to 0
    EXPECT_EQ(reveal.shown(), 0);
    EXPECT_EQ(reveal.lastAdvance(), 0.0);
    reveal.advance(10, 0.0008); // 0.88 since the last advance: one character
    EXPECT_EQ(reveal.shown(), 1);
    EXPECT_EQ(reveal.lastAdvance(), 0.0008);
}

TEST(StreamingReveal, shrinking_restarts_and_longer_replacements_continue)
{
    StreamingReveal reveal(Rate, MaxLag, 0.0);
    reveal.advance(100, 1.0);
    ASSERT_EQ(reveal.shown(), 100);
    reveal.textChanged(150); // longer: keeps its place
    EXPECT_EQ(reveal.shown(), 100);
    reveal.textChanged(40); // shorter than shown: from the start
    EXPECT_EQ(reveal.shown(), 0);
    EXPECT_EQ(reveal.lastAdvance(), 1.0);
    // Well over the lag since the last advance: the lag cap and the elapsed time both count.
    EXPECT_EQ(reveal.advance(40, 1.01), 0);
    EXPECT_EQ(reveal.advance(40, 1.02), 11);
}

TEST(StreamingText, reveals_a_burst_by_the_injected_clock_counting_grapheme_clusters)
{
    double now = 0;
    StreamingText text(QString(), QFont(), Qt::white, Rate, MaxLag, nullptr, [&] { return now; });
    text.frameTimer()->stop(); // frames are driven by hand below

    QString burst;
    for (int i = 0; i < 1000; ++i)
        burst += QStringLiteral("e\u0301"); // one character of two code points
    burst += QString(1000, u'x');
    text.setText(burst);
    now += Frame;
    text.frame();
    EXPECT_EQ(text.visibleText(), QString());
    now += Frame;
    text.frame();
    // 2000 characters, 330 of them at most hidden: the accented ones all show.
    EXPECT_TRUE(text.visibleText().startsWith(burst.left(2000)));
    for (int i = 0; i < 30; ++i) {
        now += Frame;
        text.frame();
    }
    EXPECT_EQ(text.visibleText(), burst);
}

TEST(ShimmerBox, the_band_sweeps_left_to_right_from_outside_to_outside)
{
    vantle::test::TestTheme themeStore;
    ShimmerBox box(QString(), themeStore);
    box.resize(400, ShimmerBox::BoxHeight);
    EXPECT_EQ(box.height(), 220);
    box.setPhase(0);
    EXPECT_EQ(box.bandOffset(), -400);
    box.setPhase(0.5);
    EXPECT_EQ(box.bandOffset(), 0);
    box.setPhase(1);
    EXPECT_EQ(box.bandOffset(), 400);
    EXPECT_FALSE(box.animating());
    box.show();
    EXPECT_TRUE(box.animating());
    const QImage image = box.grab().toImage();
    EXPECT_FALSE(image.isNull());
}

} // namespace
