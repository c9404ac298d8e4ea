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
        ASSERT_TRUE(waitUntil([&] { return paints.painted.contains(reply); }, 15000)) << "line " << line;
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
    EXPECT_TRUE(view.liveReplyBox()->text().contains(QStringLiteral("Line 8 of"))) << view.liveReplyBox()->text().toStdString();
    finishRun();
}
