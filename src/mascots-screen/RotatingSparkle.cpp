/*
 * Draws a star glyph turned by an angle that comes from the elapsed time. The timer merely
 * requests repaints, about thirty a second, so a late tick makes the motion coarser but not
 * slower.
 */
#include "mascots-screen/RotatingSparkle.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

RotatingSparkle::RotatingSparkle(double size, const QColor &color, double rotationsPerSecond, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_color(color)
    , m_rotationsPerSecond(rotationsPerSecond)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("rotatingSparkle"));
    setFixedSize(sizeHint());
    m_timer->setInterval(33);
    connect(m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_timer->start();
}

void RotatingSparkle::setColor(const QColor &color)
{
    m_color = color;
    update();
}

double RotatingSparkle::angleAt(double t, double rotationsPerSecond)
{
    // Negative times count as zero. At 0.25 rotations per second, t = 5 gives 450 degrees, which
    // fmod reduces to 90.
    return std::fmod(std::max(t, 0.0) * rotationsPerSecond * 360.0, 360.0);
}

QSize RotatingSparkle::sizeHint() const
{
    const int side = int(std::ceil(m_size * 1.6));
    return {side, side};
}

void RotatingSparkle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the centre so that the glyph turns in place instead of around the
    // corner.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(angle());
    QFont font = painter.font();
    font.setPixelSize(int(std::round(m_size * 4 / 3)));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(m_color);
    const QRectF box(-width() / 2.0, -height() / 2.0, width(), height());
    painter.drawText(box, Qt::AlignCenter, QStringLiteral("✦"));
}
