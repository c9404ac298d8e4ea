#include "chrome/FadingPicture.h"

#include <QPainter>

#include <utility>

namespace {

constexpr auto BufferProperty = "vantlePictureBuffer";
constexpr auto BackdropProperty = "vantleBackdropBuffer";

bool paintsOpaque(const QWidget *widget)
{
    return widget->testAttribute(Qt::WA_OpaquePaintEvent)
           || (widget->autoFillBackground() && widget->palette().brush(widget->backgroundRole()).isOpaque());
}

// A buffer of the widget's size in the memory of the last one kept under
// `property` of `owner`: a fresh buffer of a full-window size costs more in
// first-touch page faults than the drawing itself. Each widget keeps its
// own, so small and large pictures do not take turns throwing each other's
// away.
QPixmap takeBuffer(QWidget *owner, const char *property, QSize logicalSize, qreal ratio)
{
    const QSize size = (QSizeF(logicalSize) * ratio).toSize();
    QPixmap buffer = owner->property(property).value<QPixmap>();
    owner->setProperty(property, QVariant());
    if (buffer.size() != size || !buffer.isDetached())
        buffer = QPixmap(size); // still shown by an earlier picture, or the widget changed size
    buffer.setDevicePixelRatio(ratio);
    return buffer;
}

QPixmap pictureOf(QWidget *widget)
{
    QPixmap buffer = takeBuffer(widget, BufferProperty, widget->size(), widget->devicePixelRatioF());
    // A widget that fills its own background covers every pixel: no clearing first.
    if (!paintsOpaque(widget))
        buffer.fill(Qt::transparent);
    widget->render(&buffer);
    widget->setProperty(BufferProperty, QVariant::fromValue(buffer));
    return buffer;
}

// How many bands of the parent the backdrop is drawn in, one a turn: the
// first drawing of widgets laid out while covered costs more than a frame.
constexpr int BackdropBands = 3;

// Draws `band` of the parent as it would look without `top` and everything
// stacked above it: its own background, then each shown child under `top`,
// bottom first. Other pictures are on their way out and stay out of it.
void drawBand(QPixmap &buffer, QWidget *top, const QRect &band)
{
    QWidget *parent = top->parentWidget();
    QPainter painter(&buffer);
    painter.fillRect(band, parent->palette().color(parent->backgroundRole()));
    parent->render(&painter, band.topLeft(), QRegion(band), QWidget::DrawWindowBackground);
    for (QObject *child : parent->children()) {
        if (child == top)
            break;
        auto *sibling = qobject_cast<QWidget *>(child);
        if (!sibling || sibling->isWindow() || sibling->isHidden() || qobject_cast<FadingPicture *>(sibling))
            continue;
        const QRect part = band.intersected(sibling->geometry());
        if (!part.isEmpty())
            sibling->render(&painter, part.topLeft(), QRegion(part.translated(-sibling->pos())),
                            QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
}

} // namespace

void FadingPicture::prepare(QWidget *widget)
{
    prepareLayout(widget);
    preparePicture(widget);
    prepareBackdrop(widget);
}

// Drawing a widget lays out and styles all its parts first: one pixel of it
// pays for that alone.
void FadingPicture::prepareLayout(QWidget *widget)
{
    QPixmap pixel(1, 1);
    pixel.fill(Qt::transparent);
    widget->render(&pixel, QPoint(), QRegion(0, 0, 1, 1));
}

// The first picture of a large widget costs several times the later ones:
// the first touch of its memory, and the first drawing of its parts. A
// picture drawn now, and thrown away, pays for both.
void FadingPicture::preparePicture(QWidget *widget)
{
    pictureOf(widget);
}

void FadingPicture::prepareBackdrop(QWidget *widget)
{
    if (!coversParent(widget))
        return;
    QWidget *parent = widget->parentWidget();
    QPixmap backdrop = takeBuffer(parent, BackdropProperty, parent->size(), parent->devicePixelRatioF());
    backdrop.fill(Qt::transparent);
    parent->setProperty(BackdropProperty, QVariant::fromValue(backdrop));
}

bool FadingPicture::coversParent(const QWidget *widget)
{
    return widget->parentWidget() && widget->geometry() == widget->parentWidget()->rect() && paintsOpaque(widget);
}

FadingPicture *FadingPicture::of(QWidget *widget, qreal opacity)
{
    auto *picture = new FadingPicture(pictureOf(widget), widget->parentWidget());
    picture->setGeometry(widget->geometry());
    picture->m_place = widget->pos();
    picture->raise();
    picture->m_opacity = opacity;
    // Whole, it hides what the widget hid, until it fades over a backdrop.
    picture->setAttribute(Qt::WA_OpaquePaintEvent, coversParent(widget) && qFuzzyCompare(opacity, 1.0));
    picture->setVisible(!qFuzzyIsNull(opacity));
    return picture;
}

FadingPicture::FadingPicture(const QPixmap &picture, QWidget *parent)
    : QWidget(parent)
    , m_picture(picture)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FadingPicture::setOpacity(qreal opacity)
{
    if (qFuzzyCompare(m_opacity, opacity))
        return;
    m_opacity = opacity;
    if (!hasBackdrop())
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (qFuzzyIsNull(m_opacity) && !hasBackdrop())
        hide();
    else if (isHidden())
        show();
    else
        update();
}

void FadingPicture::setPlace(QPoint place)
{
    if (place == m_place)
        return;
    m_place = place;
    if (hasBackdrop())
        update();
    else
        move(place);
}

bool FadingPicture::drawBackdropPart()
{
    QWidget *parent = parentWidget();
    if (!parent || hasBackdrop())
        return true;
    if (m_drawnBands == 0)
        m_backdropBuffer = takeBuffer(parent, BackdropProperty, parent->size(), parent->devicePixelRatioF());
    const int bandHeight = (parent->height() + BackdropBands - 1) / BackdropBands;
    drawBand(m_backdropBuffer, this, QRect(0, m_drawnBands * bandHeight, parent->width(), bandHeight));
    if (++m_drawnBands < BackdropBands)
        return false;
    m_backdrop = std::exchange(m_backdropBuffer, QPixmap());
    parent->setProperty(BackdropProperty, QVariant::fromValue(m_backdrop));
    setGeometry(parent->rect());
    // It covers every pixel of the parent: nothing under it is drawn.
    setAttribute(Qt::WA_OpaquePaintEvent);
    show();
    update();
    return true;
}

void FadingPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (hasBackdrop())
        painter.drawPixmap(QPoint(0, 0), m_backdrop);
    if (qFuzzyIsNull(m_opacity))
        return;
    painter.setOpacity(m_opacity);
    painter.drawPixmap(m_place - pos(), m_picture);
}
