#include "chrome/FadingPicture.h"

#include <QPainter>

namespace {

// A picture of the widget drawn into memory kept from the last one: a fresh
// buffer of a full-window size costs more in first-touch page faults than the
// drawing itself.
QPixmap pictureOf(QWidget *widget)
{
    static QPixmap buffer;
    const qreal ratio = widget->devicePixelRatioF();
    const QSize size = (QSizeF(widget->size()) * ratio).toSize();
    if (buffer.size() != size || buffer.isDetached() == false)
        buffer = QPixmap(size);
    buffer.setDevicePixelRatio(ratio);
    // A widget that fills its own background covers every pixel: no clearing first.
    const bool opaque = widget->testAttribute(Qt::WA_OpaquePaintEvent)
                        || (widget->autoFillBackground() && widget->palette().brush(widget->backgroundRole()).isOpaque());
    if (!opaque)
        buffer.fill(Qt::transparent);
    widget->render(&buffer);
    return buffer;
}

} // namespace

FadingPicture *FadingPicture::of(QWidget *widget)
{
    auto *picture = new FadingPicture(pictureOf(widget), widget->parentWidget());
    picture->setGeometry(widget->geometry());
    picture->raise();
    picture->show();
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
