/*
 * Shows one canvas mascot whose pose is worked out from the absolute time at each paint, so no
 * animation state is kept between frames. The timer only requests repaints, and updateTimer
 * decides whether it runs: on a flag change, on showing and on every tick. Hiding stops it
 * directly.
 */
#include "mascots-screen/CanvasMascotView.h"

#include "platform/ReduceMotion.h"

#include <QPainter>
#include <QTimeZone>
#include <QTimer>

#include <cmath>

namespace {
CanvasMascotView::Now &canvasTestNow()
{
    static CanvasMascotView::Now now;
    return now;
}

double secondsSinceReference()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    // Asked at every call, so a test clock set later also governs views that already exist.
    const QDateTime now = canvasTestNow() ? canvasTestNow()() : QDateTime::currentDateTimeUtc();
    return reference.msecsTo(now) / 1000.0;
}
} // namespace

CanvasMascotView::CanvasMascotView(CanvasMascotKind kind, const CanvasMascotFlags &flags, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_flags(flags)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("canvasMascot"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(CanvasMascot::accessibleName(kind));
    // Rounded up so that rounding never raises the rate: 33.3 ms becomes 34, not 33.
    m_timer->setInterval(int(std::ceil(CanvasMascot::FrameSeconds * 1000)));
    connect(m_timer, &QTimer::timeout, this, &CanvasMascotView::tick);
}

void CanvasMascotView::setNowForTesting(Now now)
{
    canvasTestNow() = std::move(now);
}

void CanvasMascotView::setFlags(const CanvasMascotFlags &flags)
{
    m_flags = flags;
    updateTimer();
    update();
}

bool CanvasMascotView::isTicking() const
{
    return m_timer->isActive();
}

CanvasMotion CanvasMascotView::motion() const
{
    return CanvasMotion::at(m_flags, secondsSinceReference(), reduceMotion());
}

int CanvasMascotView::heightForWidth(int width) const
{
    // At 320 : 380 a width of 135 gives 160.3, hence 160, the size hint's height.
    return int(std::lround(width * CanvasMascot::DesignSize.height() / CanvasMascot::DesignSize.width()));
}

void CanvasMascotView::updateTimer()
{
    if (isVisible() && m_flags.animate && !reduceMotion())
        m_timer->start();
    else
        m_timer->stop();
}

// Reduce Motion turned on mid-animation pauses the timeline; the next frame is the rest pose.
void CanvasMascotView::tick()
{
    updateTimer();
    update();
}

void CanvasMascotView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The widget already counts as visible here, so updateTimer's isVisible test can pass.
    updateTimer();
}

void CanvasMascotView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

void CanvasMascotView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    CanvasMascot::draw(painter, size(), m_kind, m_flags, motion());
}
