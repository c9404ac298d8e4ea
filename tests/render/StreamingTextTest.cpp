#include "render/ShimmerBox.h"
#include "render/StreamingReveal.h"
#include "render/StreamingText.h"
#include "support/QtPrinters.h"
#include "support/TestTheme.h"
#include "theme/ThemeStore.h"

#include <QLabel>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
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

// The rows a widget is asked to repaint.
class PaintedRows : public QObject
{
public:
    explicit PaintedRows(QWidget *widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
    }
    QRegion region;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(event)->region();
        return false;
    }

private:
    QWidget *m_widget;
};

// A reply on a white page, as the run panel shows it: its label opaque, its
// height what its text needs.
struct ReplyPage
{
    explicit ReplyPage(double &now)
        : text(QString(), QFont(), Qt::black, Rate, MaxLag, &page, [&now] { return now; })
        , label(text.findChild<QLabel *>(QStringLiteral("streamingLabel")))
    {
        page.resize(320, 480);
        QPalette white = page.palette();
        white.setColor(QPalette::Window, Qt::white);
        page.setPalette(white);
        page.setAutoFillBackground(true);
        text.setSelectable(false);
        label->setAutoFillBackground(true);
    }
    void fit() { text.setGeometry(0, 0, page.width(), text.heightForWidth(page.width())); }
    // What the window holds now, once its pending repaints are done.
    QImage shown()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(&page, QEvent::UpdateRequest);
        return page.screen()->grabWindow(page.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    QWidget page;
    StreamingText text;
    QLabel *label;
};

// Each new part of a reply repaints from its first changed line down, and the
// window then holds what the whole text drawn afresh shows: a line begun, a
// line finished and more added, the first lines dropped (the shown tail of a
// longer reply, moved up in place) and a shorter text.
TEST(StreamingText, a_revealed_part_repaints_from_its_first_changed_line_and_shows_the_whole_text)
{
    double now = 0;
    ReplyPage live(now);
    live.page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&live.page));
    live.text.frameTimer()->stop(); // frames are driven by hand
    const auto reveal = [&](ReplyPage &page, const QString &text) {
        page.text.setText(text);
        for (int i = 0; i < 2; ++i) { // the text's own frame, then the one that shows it
            now += 10;
            page.text.frame();
            QCoreApplication::sendPostedEvents(&page.page, QEvent::UpdateRequest); // each frame its own paint
        }
        page.fit();
    };
    QString lines;
    for (int i = 1; i <= 12; ++i)
        lines += QStringLiteral("Line %1 of the report\n").arg(i);
    reveal(live, QStringLiteral("Line 1 of the report\n"));
    const int oneLine = live.label->height();
    reveal(live, QStringLiteral("Line 1 of the report\nLine 2 of the report\n"));
    const int lineHeight = live.label->height() - oneLine;
    ASSERT_GT(lineHeight, 0);
    reveal(live, lines);
    live.shown();

    struct Step
    {
        const char *what;
        QString text;
        int firstChangedLine; // -1: anything may repaint
    };
    const QString tail = lines.mid(lines.indexOf(u'\n', lines.indexOf(u'\n') + 1) + 1);
    const Step steps[] = {
        {"a line begun", lines + QStringLiteral("Line 13 of"), 12},
        {"the line finished and one more", lines + QStringLiteral("Line 13 of the report\nLine 14 of the report\n"),
         12},
        {"the first two lines dropped and one more",
         tail + QStringLiteral("Line 13 of the report\nLine 14 of the report\nLine 15 of the report\n"), 12},
        {"a shorter text", QStringLiteral("Done."), -1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        PaintedRows painted(live.label);
        reveal(live, step.text);
        const QImage shown = live.shown();
        if (step.firstChangedLine >= 0) {
            EXPECT_FALSE(painted.region.isEmpty());
            EXPECT_GE(painted.region.boundingRect().top(), step.firstChangedLine * lineHeight)
                << painted.region.boundingRect().top() << " for a line " << lineHeight << " tall";
        }
        ReplyPage fresh(now);
        fresh.page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh.page));
        fresh.text.frameTimer()->stop();
        reveal(fresh, step.text);
        fresh.page.repaint();
        EXPECT_TRUE(shown == fresh.shown()) << step.what;
        EXPECT_EQ(live.text.visibleText(), step.text);
    }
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
