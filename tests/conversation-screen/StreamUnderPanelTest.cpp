#include "ScreenFixture.h"

#include "chrome/Transition.h"
#include "conversation-screen/LiveRunPanel.h"
#include "conversation-screen/LiveTextBox.h"
#include "conversation-screen/TerminalView.h"
#include "conversation-screen/TerminalViewState.h"
#include "render/StreamingText.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// The union of what the widgets inside `root` paint, in root's coordinates.
class PaintedRegion : public QObject
{
public:
    explicit PaintedRegion(QWidget *root)
        : m_root(root)
    {
        qApp->installEventFilter(this);
    }
    ~PaintedRegion() override { qApp->removeEventFilter(this); }

    QRegion region;
    QSet<QObject *> painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Paint && widget && (widget == m_root || m_root->isAncestorOf(widget))) {
            region += static_cast<QPaintEvent *>(event)->region().translated(widget->mapTo(m_root, QPoint()));
            painted.insert(widget);
        }
        return false;
    }

private:
    QWidget *m_root;
};

QRect inView(QWidget *view, QWidget *widget)
{
    return QRect(widget->mapTo(view, QPoint()), widget->size());
}

std::string describe(const QRect &r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
}

class StreamUnderPanelTest : public ScreenFixture
{
};

} // namespace

// A line streamed while the run panel stands over the screen grows the live
// box beneath it, which shrinks the transcript above; neither shows, so the
// line repaints no more than the panel's own text (and the header's clock and
// sparkle), and the box beneath shows its text once the panel goes.
TEST_F(StreamUnderPanelTest, a_streamed_line_under_the_run_panel_repaints_only_the_panel_s_text)
{
    TerminalView view(model.get(), themeStore);
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    startRun(true);
    QByteArray streamed = "Line 1 of the report\n";
    agentWrites(QStringLiteral(".vantle/stream.txt"), streamed);
    LiveRunPanel *panel = view.liveRunPanel();
    auto *reply = panel->findChild<StreamingText *>(QStringLiteral("liveReply"));
    ASSERT_NE(reply, nullptr);
    auto *replyText = reply->findChild<QLabel *>(QStringLiteral("streamingLabel"));
    ASSERT_NE(replyText, nullptr);
    QString newest = QStringLiteral("Line 1 of");
    // The panel up and still, the newest line revealed in it and in the box beneath.
    const auto shown = [&] {
        return panel->isVisible() && !Transition::isRunning(panel->parentWidget())
               && reply->visibleText() == reply->text() && reply->text().contains(newest)
               && view.liveReplyBox()->text().contains(newest);
    };
    ASSERT_TRUE(waitUntil(shown, 15000)) << panel->shownReply().toStdString();
    // What lies under the panel waits there (a turn after the panel came).
    ASSERT_TRUE(waitUntil([&] { return !view.liveReplyBox()->updatesEnabled(); }, 15000));

    PaintedRegion paints(&view);
    const int boxHeight = view.liveReplyBox()->height();
    for (int line = 2; line <= 8; ++line) {
        streamed += "Line " + QByteArray::number(line) + " of the report\n";
        newest = QStringLiteral("Line %1 of").arg(line);
        paints.painted.clear();
        agentWrites(QStringLiteral(".vantle/stream.txt"), streamed);
        ASSERT_TRUE(waitUntil(shown, 15000)) << "line " << line;
        // The repaint that shows the line; whatever else it repaints comes with it.
        ASSERT_TRUE(waitUntil([&] { return paints.painted.contains(replyText); }, 15000)) << "line " << line;
    }
    // The box beneath did grow: the transcript above it moved.
    EXPECT_GT(view.liveReplyBox()->height(), boxHeight);
    auto *scroll = panel->findChild<QScrollArea *>(QStringLiteral("liveTranscript"));
    ASSERT_NE(scroll, nullptr);
    QRegion allowed = inView(&view, reply);
    allowed += inView(&view, scroll->verticalScrollBar());
    allowed += inView(&view, panel->minimizeButton()->parentWidget()); // the header
    EXPECT_TRUE((paints.region - allowed).isEmpty())
        << "repainted beyond the panel's text: " << describe((paints.region - allowed).boundingRect()) << " of "
        << describe(paints.region.boundingRect());

    // Folded to the pill, the screen beneath shows the newest text.
    paints.painted.clear();
    panel->minimizeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !panel->isVisible() && paints.painted.contains(view.liveReplyBox()); }, 15000));
    EXPECT_TRUE(view.liveReplyBox()->text().contains(QStringLiteral("Line 8 of")))
        << view.liveReplyBox()->text().toStdString();
    finishRun();
}

// Once the reply fills the panel, a new line repaints its own row and the
// strip the scroll to the end brings in, not the whole text: the view is
// blitted up and the reply keeps the lines above. With a reply longer than
// the panel shows, the first line falls off as the new one comes, which moves
// the text up inside the reply instead of scrolling the view.
TEST_F(StreamUnderPanelTest, a_line_streamed_into_a_full_panel_repaints_its_row_and_the_scrolled_in_strip)
{
    struct Case
    {
        const char *name;
        int filled; // lines in the reply before the streamed ones
    };
    const Case cases[] = {{"taller than the view", 60}, {"past the shown tail", 2 * LiveRunPanel::PanelTailChars / 20}};
    TerminalView view(model.get(), themeStore);
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    startRun(true);
    LiveRunPanel *panel = view.liveRunPanel();
    auto *reply = panel->findChild<StreamingText *>(QStringLiteral("liveReply"));
    auto *scroll = panel->findChild<QScrollArea *>(QStringLiteral("liveTranscript"));
    ASSERT_NE(reply, nullptr);
    ASSERT_NE(scroll, nullptr);
    auto *replyText = reply->findChild<QLabel *>(QStringLiteral("streamingLabel"));
    ASSERT_NE(replyText, nullptr);
    QScrollBar *bar = scroll->verticalScrollBar();
    QByteArray streamed;
    int lines = 0;
    QString newest;
    const auto addLine = [&] {
        ++lines;
        streamed += "Line " + QByteArray::number(lines) + " of the report\n";
        newest = QStringLiteral("Line %1 of").arg(lines);
    };
    // The newest line revealed and the view at its end, still.
    const auto shown = [&] {
        return panel->isVisible() && !Transition::isRunning(panel->parentWidget())
               && reply->visibleText() == reply->text() && reply->text().contains(newest)
               && bar->value() == bar->maximum();
    };
    // The reply's own line height: how much one more line makes it grow.
    while (lines < 10)
        addLine();
    agentWrites(QStringLiteral(".vantle/stream.txt"), streamed);
    ASSERT_TRUE(waitUntil(shown, 15000));
    const int tenLines = reply->height();
    addLine();
    agentWrites(QStringLiteral(".vantle/stream.txt"), streamed);
    ASSERT_TRUE(waitUntil([&] { return shown() && reply->height() > tenLines; }, 15000));
    const int lineHeight = reply->height() - tenLines;

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        while (lines < c.filled)
            addLine();
        agentWrites(QStringLiteral(".vantle/stream.txt"), streamed);
        ASSERT_TRUE(waitUntil([&] { return shown() && bar->maximum() > 0; }, 15000)) << reply->height();
        // The jump to a full panel repaints it whole, and on a busy machine that
        // paint may come late: one line streamed first lets it land.
        {
            PaintedRegion settling(&view);
            addLine();
            agentWrites(QStringLiteral(".vantle/stream.txt"), streamed);
            ASSERT_TRUE(waitUntil([&] { return shown() && settling.painted.contains(replyText); }, 15000)) << lines;
        }

        PaintedRegion paints(&view);
        for (int i = 0; i < 5; ++i) {
            addLine();
            paints.painted.clear();
            agentWrites(QStringLiteral(".vantle/stream.txt"), streamed);
            ASSERT_TRUE(waitUntil([&] { return shown() && paints.painted.contains(replyText); }, 15000)) << lines;
        }
        // Following the end, the reply's last rows sit at the view's bottom: the
        // newest line, the empty row after it where the next one starts, and
        // above them the strip one line tall that the scroll moved in.
        const QRect viewport = inView(&view, scroll->viewport());
        const int replyBottom = inView(&view, reply).bottom() + 1;
        const QRect band = QRect(viewport.left(), replyBottom - 3 * lineHeight, viewport.width(),
                                 viewport.bottom() + 1 - (replyBottom - 3 * lineHeight))
                               .intersected(viewport);
        QRegion allowed = band;
        allowed += inView(&view, bar);
        allowed += inView(&view, panel->minimizeButton()->parentWidget()); // the header
        EXPECT_TRUE((paints.region - allowed).isEmpty())
            << "repainted beyond the new line: " << describe((paints.region - allowed).boundingRect()) << " of "
            << describe(paints.region.boundingRect()) << ", allowed " << describe(band);
        EXPECT_TRUE(reply->visibleText().endsWith(QStringLiteral("Line %1 of the report\n").arg(lines)));
    }
    finishRun();
}
