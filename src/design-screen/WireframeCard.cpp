#include "design-screen/WireframeCard.h"

#include "core/AssignIfChanged.h"
#include "design-screen/SpecRenderer.h"
#include "design/SpecNode.h"
#include "design/SpecState.h"
#include "design/UISpecStore.h"
#include "design/WireframeScreen.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int PreviewWidth = WireframeCard::Width - 16;
constexpr int PreviewPadding = 10;

QPainterPath facePath(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, WireframeCard::Radius, WireframeCard::Radius);
    return path;
}

// Whatever the preview holds stays out of focus chains and events.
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
    // The clip keeps the preview inside the rounded face.
    m_clip = new QWidget(this);
    m_clip->setGeometry(rect());
    m_clip->setMask(QRegion(facePath(QRectF(rect())).toFillPolygon().toPolygon()));
    // Above the preview: every click reaches the card, none the elements.
    auto *shield = new QWidget(this);
    shield->setObjectName(QStringLiteral("wireframeCardShield"));
    shield->setGeometry(rect());
    shield->setAttribute(Qt::WA_NoSystemBackground);
    shield->raise();
}

void WireframeCard::buildPreview()
{
    if (m_preview || !m_root || !m_state || !m_previewStore)
        return;
    m_preview = new SpecRenderer(*m_root, *m_state, *m_previewStore, m_images, m_clip);
    // Laid out at the narrow width (wider than the padded face, like the
    // frame it stands for) and cut off below.
    const int height = m_preview->hasHeightForWidth() ? m_preview->heightForWidth(PreviewWidth)
                                                      : m_preview->sizeHint().height();
    const bool grows = m_preview->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag;
    m_preview->setGeometry((Width - PreviewWidth) / 2, PreviewPadding, PreviewWidth,
                           grows ? std::max(height, Height - 2 * PreviewPadding) : height);
    makeInert(m_preview);
    if (m_clip->isVisible())
        m_preview->show();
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
    const qreal width = m_open ? 2 : 1;
    const QColor outline = m_open ? Color::fromHex(palette.accent) : Color::withOpacity(Color::fromHex(palette.plain), 0.15);
    painter.fillPath(facePath(QRectF(rect())), Color::fromHex(palette.surface));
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
