/*
 * Paints a fixed-size square in layers: background, then the image or a placeholder symbol, then
 * the busy arc. The setters only store state and ask for a repaint; while busy, a timer advances
 * the angle that the next paint reads.
 */
#include "projects-screen/IconPreview.h"

#include "chrome/SymbolIcons.h"
#include "core/AssignIfChanged.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

IconPreview::IconPreview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("iconPreview"));
    setFixedSize(Side, Side);
}

void IconPreview::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void IconPreview::setBusy(bool busy)
{
    if (!assignIfChanged(m_busy, busy))
        return;
    if (busy) {
        m_spinTimer = startTimer(50);
    } else {
        killTimer(m_spinTimer);
        m_spinTimer = 0;
    }
    update();
}

void IconPreview::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_spinTimer)
        return QWidget::timerEvent(event);
    // 30 degrees every 50 ms is a full turn in 600 ms; the modulo keeps the angle in 0 to 330.
    m_angle = (m_angle + 30) % 360;
    update();
}

void IconPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath square;
    square.addRoundedRect(QRectF(rect()), CornerRadius, CornerRadius);
    painter.fillPath(square, palette().color(QPalette::AlternateBase));
    if (!m_image.isNull()) {
        painter.save();
        painter.setClipPath(square);
        // A 200 × 100 image grows to 256 × 128 and starts at x = (128 - 256) / 2 = -64, so the
        // overhang is cut evenly left and right.
        const QSize filled = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(QPoint((width() - filled.width()) / 2, (height() - filled.height()) / 2), filled);
        painter.drawImage(target, m_image);
        painter.restore();
    } else {
        const int symbol = 48;
        const QPixmap dashed = SymbolIcons::pixmap(QStringLiteral("app.dashed"),
                                                   palette().color(QPalette::PlaceholderText), symbol,
                                                   devicePixelRatioF());
        painter.drawPixmap((width() - symbol) / 2, (height() - symbol) / 2, dashed);
    }
    if (m_busy) {
        QPen pen(palette().color(QPalette::Highlight), 4);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const QRectF ring(width() / 2.0 - 18, height() / 2.0 - 18, 36, 36);
        // drawArc counts in sixteenths of a degree, counter-clockwise, so the minus sign makes the
        // arc turn clockwise.
        painter.drawArc(ring, -m_angle * 16, 270 * 16);
    }
}
