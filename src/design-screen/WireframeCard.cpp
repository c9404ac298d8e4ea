#include "design-screen/WireframeCard.h"

#include "core/AssignIfChanged.h"
#include "design-screen/SpecOverlayLayer.h"
#include "design-screen/SpecRenderer.h"
#include "design/SpecNode.h"
#include "design/SpecState.h"
#include "design/UISpecStore.h"
#include "design/WireframeScreen.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The screen's margin, as the design canvas pads it.
constexpr int ScreenMargin = 16;

QPainterPath facePath(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, WireframeCard::Radius, WireframeCard::Radius);
    return path;
}

// Whatever the preview holds stays out of focus chains.
void makeInert(QWidget *preview)
{
    for (QWidget *widget : preview->findChildren<QWidget *>())
        widget->setFocusPolicy(Qt::NoFocus);
    preview->setFocusPolicy(Qt::NoFocus);
}

} // namespace

WireframeCard::WireframeCard(const WireframeScreen &screen, SpecState &state, UISpecStore &previewStore,
                             ThemeStore &theme, ImageFileCache &images, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_images(images)
    , m_id(screen.id)
    , m_root(screen.root)
    , m_state(&state)
    , m_previewStore(&previewStore)
{
    setObjectName(QStringLiteral("wireframeCard"));
    setFixedSize(Width, Height);
    setCursor(Qt::PointingHandCursor);
}

QRectF WireframeCard::screenArea()
{
    return QRectF(Padding, Padding, Width - 2 * Padding, Height - 2 * Padding);
}

qreal WireframeCard::screenScale()
{
    return screenArea().width() / ScreenWidth;
}

QSize WireframeCard::screenSize()
{
    return QSize(ScreenWidth, qRound(screenArea().height() / screenScale()));
}

void WireframeCard::buildPreview()
{
    if (m_preview || !m_root || !m_state || !m_previewStore)
        return;
    // A window of its own that never reaches the display: laid out and
    // shown as on the canvas (offsets, overlays), drawn only into the card.
    m_frame = new QWidget(this, Qt::Window | Qt::FramelessWindowHint);
    m_frame->setObjectName(QStringLiteral("wireframeScreenFrame"));
    m_frame->setAttribute(Qt::WA_DontShowOnScreen);
    m_frame->setFixedSize(screenSize());
    SpecOverlayLayer::markHost(m_frame);
    auto *layout = new QVBoxLayout(m_frame);
    layout->setContentsMargins(ScreenMargin, ScreenMargin, ScreenMargin, ScreenMargin);
    m_preview = new SpecRenderer(*m_root, *m_state, *m_previewStore, m_images);
    // As on the canvas: the screen at the top, unless it grows to fill the frame.
    const bool grows = m_preview->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag;
    layout->addWidget(m_preview, grows ? 1 : 0, grows ? Qt::Alignment() : Qt::AlignTop);
    if (!grows)
        layout->addStretch(1);
    makeInert(m_frame);
    m_frame->installEventFilter(this);
    m_frame->show();
    m_pictureStale = true;
    update();
}

bool WireframeCard::eventFilter(QObject *watched, QEvent *event)
{
    // Anything in the frame to paint or lay out anew: the picture too.
    if (watched == m_frame && (event->type() == QEvent::UpdateRequest || event->type() == QEvent::LayoutRequest)) {
        m_pictureStale = true;
        update();
    }
    return QWidget::eventFilter(watched, event);
}

const QPixmap &WireframeCard::picture()
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (screenArea().size() * ratio).toSize();
    if (!m_pictureStale && m_picture.size() == pixels)
        return m_picture;
    m_pictureStale = false;
    m_picture = QPixmap(pixels);
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(Qt::transparent);
    QPainter painter(&m_picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.scale(screenScale(), screenScale());
    m_frame->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return m_picture;
}

void WireframeCard::setOpen(bool open)
{
    if (!assignIfChanged(m_open, open))
        return;
    update();
}

void WireframeCard::paintEvent(QPaintEvent *)
{
    const Palette palette = m_theme.palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath face = facePath(QRectF(rect()));
    painter.fillPath(face, Color::fromHex(palette.surface));
    if (m_frame) {
        painter.save();
        painter.setClipPath(face);
        painter.drawPixmap(screenArea().topLeft(), picture());
        painter.restore();
    }
    const qreal width = m_open ? 2 : 1;
    const QColor outline = m_open ? Color::fromHex(palette.accent) : Color::withOpacity(Color::fromHex(palette.plain), 0.15);
    // The half of a centred outline outside the widget would be cut: drawn
    // inside the edge at the same visible width instead.
    const qreal inset = width / 2;
    painter.strokePath(facePath(QRectF(rect()).adjusted(inset, inset, -inset, -inset)), QPen(outline, width));
}

void WireframeCard::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void WireframeCard::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        emit clicked();
}
