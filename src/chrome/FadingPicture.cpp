#include "chrome/FadingPicture.h"

#include <QPainter>

FadingPicture *FadingPicture::of(QWidget *widget)
{
    auto *picture = new FadingPicture(widget->grab(), widget->parentWidget());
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
