#include "chrome/FadingPicture.h"

#include <QPainter>

namespace {

constexpr auto BufferProperty = "vantlePictureBuffer";

// A picture of the widget drawn into the memory of its last one: a fresh
// buffer of a full-window size costs more in first-touch page faults than the
// drawing itself. Each widget keeps its own, so small and large pictures do
// not take turns throwing each other's away.
QPixmap takeBuffer(QWidget *widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    const QSize size = (QSizeF(widget->size()) * ratio).toSize();
    QPixmap buffer = widget->property(BufferProperty).value<QPixmap>();
    widget->setProperty(BufferProperty, QVariant());
    if (buffer.size() != size || !buffer.isDetached())
        buffer = QPixmap(size); // still shown by an earlier picture, or the widget changed size
    buffer.setDevicePixelRatio(ratio);
    return buffer;
}

QPixmap pictureOf(QWidget *widget)
{
    QPixmap buffer = takeBuffer(widget);
    // A widget that fills its own background covers every pixel: no clearing first.
    const bool opaque = widget->testAttribute(Qt::WA_OpaquePaintEvent)
                        || (widget->autoFillBackground() && widget->palette().brush(widget->backgroundRole()).isOpaque());
    if (!opaque)
        buffer.fill(Qt::transparent);
    widget->render(&buffer);
    widget->setProperty(BufferProperty, QVariant::fromValue(buffer));
    return buffer;
}

} // namespace

void FadingPicture::prepare(QWidget *widget)
{
    // The first picture of a large widget costs several times the later ones:
    // the first touch of its memory, and the first layout, styling and drawing
    // of its parts. A picture drawn now, and thrown away, pays for both.
    pictureOf(widget);
}

FadingPicture *FadingPicture::of(QWidget *widget, qreal opacity)
{
    auto *picture = new FadingPicture(pictureOf(widget), widget->parentWidget());
    picture->setGeometry(widget->geometry());
    picture->raise();
    picture->m_opacity = opacity;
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
    if (qFuzzyIsNull(m_opacity))
        hide();
    else if (isHidden())
        show();
    else
        update();
}

void FadingPicture::paintEvent(QPaintEvent *)
{
    if (qFuzzyIsNull(m_opacity))
        return;
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.drawPixmap(QPoint(0, 0), m_picture);
}
