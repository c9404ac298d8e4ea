/*
 * Draws a device body around a live picture and turns presses on its screen into taps and swipes.
 * Painting, scaling, placeholder placement and hit testing each derive their rectangles from the
 * widget's size, the picture's size and the kind, so they agree without stored geometry.
 * setImage() and resizeEvent() request a smooth scaling on a worker, and paintEvent() requests a
 * new body when the cached one no longer fits. The finished handlers run on the widget's thread
 * and swap the results in, and one flag per kind of job keeps a second from running beside the
 * first.
 */
#include "devices-screen/DeviceSkin.h"

#include "core/ThreadHop.h"
#include "devices/DeviceSkinLayout.h"

#include <QFutureWatcher>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {

constexpr int MinimumHeight = 260;

QColor grey(double level, double opacity = 1)
{
    QColor colour = QColor::fromRgbF(float(level), float(level), float(level));
    colour.setAlphaF(float(opacity));
    return colour;
}

QPainterPath rounded(const QRectF &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A soft shadow painted as widening, fading rounded rectangles.
void paintShadow(QPainter &painter, const QRectF &body, double radius)
{
    // The layers overlap, so the shadow is darkest beside the body and fades outwards. Each has
    // alpha int(0.5 * 255 / 12) = 10; the outermost ring gets one layer, while all twelve together
    // reach about 38% opacity.
    constexpr int Steps = 12;
    // Moved down by 6, the widest layer reaches 6 above the body and 18 below it.
    const QRectF cast = body.translated(0, 6);
    for (int step = Steps; step >= 1; --step) {
        const double grow = step;
        painter.fillPath(rounded(cast.adjusted(-grow, -grow, grow, grow), radius + grow),
                         QColor(0, 0, 0, int(0.5 * 255 / Steps)));
    }
}

// The side buttons, the shadow and the body around the screen.
void paintBody(QPainter &painter, Simulator::Kind kind, const DeviceSkinLayout::Layout &layout, const QRectF &outer)
{
    const double wo = outer.width();
    const double ho = outer.height();
    // Side buttons, standing just outside the body.
    const double d = 0.012 * wo;
    const bool left = kind == Simulator::Kind::Phone || kind == Simulator::Kind::Pad;
    const bool right = left || kind == Simulator::Kind::Watch;
    if (left) {
        // In shares of the body's height the three buttons run from 0.18 to 0.215, 0.235 to 0.305
        // and 0.325 to 0.395, with gaps of 0.02.
        double y = outer.top() + 0.16 * ho + 0.02 * ho;
        for (double height : {0.035, 0.07, 0.07}) {
            painter.fillPath(rounded(QRectF(outer.left() - d, y, d, height * ho), d), grey(0.22));
            y += height * ho + 0.02 * ho;
        }
    }
    if (right)
        painter.fillPath(rounded(QRectF(outer.right(), outer.top() + 0.26 * ho, d, 0.11 * ho), d), grey(0.22));

    // Painted after the buttons, so the shadow falls across them; the body fill then covers the
    // part that lies beneath it.
    paintShadow(painter, outer, layout.outerCorner);
    QLinearGradient body(outer.topLeft(), outer.bottomRight());
    body.setColorAt(0, grey(0.30));
    body.setColorAt(1, grey(0.12));
    painter.fillPath(rounded(outer, layout.outerCorner), body);
    painter.setPen(QPen(grey(0.55, 0.6), 1));
    // A pen of width 1 is centred on its path, so moving the path in by half keeps the rim inside
    // the outline.
    painter.drawPath(rounded(outer.adjusted(0.5, 0.5, -0.5, -0.5), layout.outerCorner));
    const double inset = 0.012 * wo;
    painter.fillPath(rounded(outer.adjusted(inset, inset, -inset, -inset), 0.85 * layout.outerCorner), Qt::black);
}

// The body drawn on its own transparent picture the size of the widget.
QImage drawnChrome(QSize size, qreal ratio, Simulator::Kind kind, const DeviceSkinLayout::Layout &layout,
                   const QRectF &outer)
{
    // The picture is allocated in device pixels but painted in widget coordinates: 400 x 600 at
    // ratio 2 gives 800 x 1200 pixels. It is a QImage because that, unlike a widget, can be
    // painted on a worker thread.
    QImage chrome((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    chrome.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, so it has to be cleared before the antialiased edges
    // are blended onto it.
    chrome.fill(Qt::transparent);
    QPainter painter(&chrome);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBody(painter, kind, layout, outer);
    return chrome;
}

} // namespace

DeviceSkin::DeviceSkin(QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(MinimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void DeviceSkin::setImage(const QImage &image)
{
    // No picture: the placeholder at once, never an old picture; another
    // size: the old copy would be stretched.
    if (image.isNull() || image.size() != m_image.size())
        releaseOnWorker(std::exchange(m_scaled, QImage()));
    // Replaced only after the size check above, which needs the old picture, and before the two
    // calls below, which read the new one.
    releaseOnWorker(std::exchange(m_image, image));
    scaleImage();
    placePlaceholder();
    // A shown scaled copy stays until the new one is ready: repainting now
    // would draw the same picture again.
    if (m_scaled.isNull())
        update();
}

void DeviceSkin::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    scaleImage();
    placePlaceholder();
}

QRectF DeviceSkin::imageTarget() const
{
    const QRectF screen = screenRect();
    // Expanding covers the whole screen and lets the surplus hang over. A 100 x 200 picture on a
    // 50 x 80 screen becomes 50 x 100, with 10 cut off at the top and bottom by the clip in
    // paintEvent().
    QRectF target(QPointF(), QSizeF(m_image.size()).scaled(screen.size(), Qt::KeepAspectRatioByExpanding));
    target.moveCenter(screen.center());
    return target;
}

void DeviceSkin::scaleImage()
{
    // Requests made during a run collapse into one rerun, which reads the picture and size current
    // at that time; frames in between are skipped, so no queue builds up.
    if (m_scaling) {
        m_scaleAgain = true;
        return;
    }
    const QSize size = (imageTarget().size() * devicePixelRatioF()).toSize();
    if (m_image.isNull() || size.isEmpty())
        return;
    m_scaling = true;
    // As a child of the skin the watcher dies with it, and the handler then no longer runs.
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_scaling = false;
        // The picture may have been taken away during the run; its scaled copy is then dropped.
        if (!m_image.isNull()) {
            releaseOnWorker(std::exchange(m_scaled, watcher->result()));
            m_scaled.setDevicePixelRatio(devicePixelRatioF());
            // Only the picture changed: the body around it stays as drawn.
            update(screenRect().toAlignedRect());
        }
        // The flag is cleared before the call, so that requests arriving during the next run can
        // set it again.
        if (std::exchange(m_scaleAgain, false))
            scaleImage();
    });
    // The worker gets its own reference to the shared pixels and touches no member. The size
    // already has the picture's proportions, so the aspect ratio can be ignored in the scaling.
    const QImage image = m_image;
    watcher->setFuture(QtConcurrent::run(
        [image, size] { return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); }));
}

void DeviceSkin::setKind(Simulator::Kind kind)
{
    m_kind = kind;
    placePlaceholder();
    update();
}

void DeviceSkin::setPlaceholder(QWidget *placeholder)
{
    // Passing the current placeholder again must not delete it. Null removes the old one and
    // leaves none.
    if (m_placeholder && m_placeholder != placeholder)
        m_placeholder->deleteLater();
    m_placeholder = placeholder;
    if (m_placeholder)
        m_placeholder->setParent(this);
    colourPlaceholder();
    // setParent() hides a widget, so this call is also what makes the placeholder visible again.
    placePlaceholder();
}

void DeviceSkin::colourPlaceholder()
{
    if (!m_placeholder)
        return;
    QPalette colours = m_placeholder->palette();
    colours.setColor(QPalette::WindowText, m_plain);
    colours.setColor(QPalette::Text, m_plain);
    m_placeholder->setPalette(colours);
}

void DeviceSkin::placePlaceholder()
{
    if (!m_placeholder)
        return;
    m_placeholder->setGeometry(screenRect().toAlignedRect());
    m_placeholder->setVisible(m_image.isNull());
}

void DeviceSkin::setHandlers(TapHandler onTap, SwipeHandler onSwipe)
{
    m_onTap = std::move(onTap);
    m_onSwipe = std::move(onSwipe);
    // The cursor follows the tap handler alone; a skin with just a swipe handler keeps the arrow.
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void DeviceSkin::setPlainColor(const QColor &color)
{
    m_plain = color;
    colourPlaceholder();
    update();
}

QRectF DeviceSkin::outerRect() const
{
    using namespace DeviceSkinLayout;
    const Layout layout = deviceLayout(size(), screenAspect(m_image.size(), m_kind), m_kind);
    QRectF outer(QPointF(), layout.outer);
    outer.moveCenter(QRectF(rect()).center());
    return outer;
}

QRectF DeviceSkin::screenRect() const
{
    using namespace DeviceSkinLayout;
    const Layout layout = deviceLayout(size(), screenAspect(m_image.size(), m_kind), m_kind);
    QRectF screen(QPointF(), layout.screen);
    screen.moveCenter(QRectF(rect()).center());
    return screen;
}

DeviceSkin::ChromeKey DeviceSkin::chromeKey(const DeviceSkinLayout::Layout &layout) const
{
    // Holds what the drawn body depends on. Frames of equal size give equal keys, so a running
    // stream reuses the cached body.
    return {size(), m_kind, layout.screen, devicePixelRatioF()};
}

void DeviceSkin::drawChromeAside()
{
    // Shapes passed through during a resize are skipped: when the running drawing ends, its
    // update() leads to a paint that compares keys and starts another if the shape has moved on.
    if (m_chromeDrawing)
        return;
    using namespace DeviceSkinLayout;
    const Layout layout = deviceLayout(size(), screenAspect(m_image.size(), m_kind), m_kind);
    const ChromeKey key = chromeKey(layout);
    const QRectF outer = outerRect();
    m_chromeDrawing = true;
    auto *watcher = new QFutureWatcher<QImage>(this);
    // The key and outline are those the drawing started with, not the current ones, so the stored
    // body describes itself correctly even if the widget has since changed.
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key, outer] {
        watcher->deleteLater();
        m_chromeDrawing = false;
        releaseOnWorker(std::exchange(m_chrome, Chrome{watcher->result(), key, outer}));
        // A newer shape, if any, is asked for by the paint.
        update();
    });
    watcher->setFuture(QtConcurrent::run(
        [key, layout, outer] { return drawnChrome(key.size, key.ratio, key.kind, layout, outer); }));
}

void DeviceSkin::paintEvent(QPaintEvent *)
{
    using namespace DeviceSkinLayout;
    const Layout layout = deviceLayout(size(), screenAspect(m_image.size(), m_kind), m_kind);
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // sizes.
    if (!(layout.screen.width() > 0) || !(layout.screen.height() > 0))
        return;
    const QRectF outer = outerRect();
    const QRectF screen = screenRect();
    const double wo = outer.width();
    // The body and its shadow change only with the size, the kind and the
    // screen's shape: drawn once, then copied for each new frame. The first
    // is drawn at once; a new shape on a worker, many large fills that would
    // hold up the window's thread.
    const ChromeKey key = chromeKey(layout);
    if (m_chrome.image.isNull())
        m_chrome = {drawnChrome(key.size, key.ratio, key.kind, layout, outer), key, outer};
    else if (!(m_chrome.key == key))
        drawChromeAside();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_chrome.key == key) {
        painter.drawImage(0, 0, m_chrome.image);
    } else {
        // Until then the last body, stretched onto the new one.
        painter.save();
        const QRectF &from = m_chrome.outer;
        // The steps apply to the picture in reverse order: the old corner goes to the origin, is
        // scaled, then moved to the new corner. With an old left edge of 50 and width 200, and a
        // new one of 20 and 300, x = 250 lands on 20 + 200 * 1.5 = 320.
        painter.translate(outer.topLeft());
        painter.scale(outer.width() / from.width(), outer.height() / from.height());
        painter.translate(-from.topLeft());
        painter.drawImage(0, 0, m_chrome.image);
        painter.restore();
    }

    painter.save();
    // Cuts off the picture's overhang and rounds its corners; the restore() below lifts the clip
    // before the island is painted.
    painter.setClipPath(rounded(screen, layout.screenCorner));
    if (m_image.isNull()) {
        painter.fillRect(screen, grey(0.06));
    } else if (!m_scaled.isNull()) {
        painter.drawImage(imageTarget(), m_scaled);
    } else {
        // Until the first scaled copy: a quick sampling of the picture.
        painter.drawImage(imageTarget(), m_image);
    }
    painter.restore();

    if (m_kind == Simulator::Kind::Phone) {
        const double ws = screen.width();
        // Sized by the screen's width, over the picture: a width of 300 gives a 99 x 27 pill
        // centred 30 below the screen's top.
        QRectF island(0, 0, 0.33 * ws, 0.09 * ws);
        island.moveCenter(QPointF(outer.left() + 0.5 * wo, screen.top() + 0.1 * ws));
        painter.fillPath(rounded(island, island.height() / 2), Qt::black);
    }
}

void DeviceSkin::mousePressEvent(QMouseEvent *event)
{
    const QRectF screen = screenRect();
    // A press on the body is remembered as none, so its release does nothing even if it ends on
    // the screen.
    m_pressed = screen.contains(event->position());
    m_pressAt = event->position() - screen.topLeft();
}

void DeviceSkin::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    const QRectF screen = screenRect();
    // Both points are relative to the screen's corner. The end is not checked against the screen
    // here, so a drag that leaves it still reaches handleDragEnd().
    const std::optional<DeviceSkinLayout::Gesture> gesture
        = DeviceSkinLayout::handleDragEnd(m_pressAt, event->position() - screen.topLeft(), screen.size());
    if (!gesture)
        return;
    if (gesture->type == DeviceSkinLayout::Gesture::Type::Tap) {
        if (m_onTap)
            m_onTap(gesture->from.x(), gesture->from.y());
    } else if (m_onSwipe) {
        m_onSwipe(gesture->from.x(), gesture->from.y(), gesture->to.x(), gesture->to.y());
    }
}
