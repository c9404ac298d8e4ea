/*
 * Draws a switch with its label on the left and its track against the right edge. The checkable
 * button base keeps the on/off state, and paintEvent reads it to choose the track colour and the
 * knob's side.
 */
#include "design-screen/SpecToggle.h"

#include "design-screen/SpecTextFonts.h"

#include <QPainter>

const QColor SpecToggle::onColor = QColor(52, 199, 89);

namespace {
constexpr int trackWidth = 40;
constexpr int trackHeight = 24;
} // namespace

SpecToggle::SpecToggle(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setText(label);
    setFont(SpecTextFonts::font(SpecTextStyle::body));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SpecToggle::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Adds 12 beside the label while painting reserves only 8, so a label 60 wide gets 64 at the
    // hinted width of 112.
    const int labelWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text()) + 12;
    return QSize(labelWidth + trackWidth, qMax(trackHeight, metrics.height()));
}

QColor SpecToggle::labelColor() const
{
    return palette().color(QPalette::WindowText);
}

void SpecToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(labelColor());
    painter.drawText(rect().adjusted(0, 0, -trackWidth - 8, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    const QRectF track(width() - trackWidth, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? onColor : QColor(120, 120, 128, 90));
    painter.drawRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);
    const qreal knob = trackHeight - 4;
    // The knob is 20 across with a margin of 2: in a widget 100 wide the track spans 60 to 100,
    // putting the knob at 78 when on and 62 when off.
    const qreal knobX = isChecked() ? track.right() - knob - 2 : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(knobX, track.top() + 2, knob, knob));
}
