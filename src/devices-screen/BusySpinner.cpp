/*
 * Draws a three-quarter arc that a timer, started on show and stopped on hide, advances and
 * repaints.
 */
#include "devices-screen/BusySpinner.h"

#include <QPainter>
#include <QTimer>

BusySpinner::BusySpinner(int diameter, QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(diameter, diameter);
    m_timer->setInterval(60);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve ticks of 60 ms make one turn in about 0.72 s; 330 wraps to 0.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void BusySpinner::showEvent(QShowEvent *)
{
    m_timer->start();
}

void BusySpinner::hideEvent(QHideEvent *)
{
    m_timer->stop();
}

void BusySpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = std::max<qreal>(2, width() / 10.0);
    QPen pen(palette().color(QPalette::WindowText), stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Qt takes sixteenths of a degree, counter-clockwise when positive, so negating turns it
    // clockwise.
    painter.drawArc(QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke), -m_angle * 16, 270 * 16);
}
