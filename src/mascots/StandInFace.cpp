#include "mascots/StandInFace.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// How far the mouth bends down (positive, a smile) or up, as a share of the face.
double mouthBend(AgentFeeling::Mood mood)
{
    using Mood = AgentFeeling::Mood;
    switch (mood) {
    case Mood::done:
    case Mood::working:
        return 0.12;
    case Mood::stuck:
        return -0.1;
    case Mood::asking:
    case Mood::speaking:
        return 0.06;
    default:
        return 0;
    }
}

} // namespace

const StandInFace &StandInFace::instance()
{
    static const StandInFace face;
    return face;
}

void StandInFace::draw(QPainter &painter, const QRectF &box, const AvatarFrame &frame, AgentFeeling::Mood mood,
                       const QColor &ink) const
{
    const double side = box.width();
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, qMax(1.0, side / 14)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, side * 0.28, side * 0.28);

    // Eyes: ellipses whose height shrinks as the lids close, moved sideways by the gaze.
    const double eyeY = box.top() + side * 0.4;
    const double eyeDx = side * 0.2;
    const double eyeR = side * (mood == AgentFeeling::Mood::asking ? 0.09 : 0.07);
    const double gaze = frame.pupilOffset * side;
    const double open = qMax(0.08, 1 - frame.lidClose);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    for (double x : {box.center().x() - eyeDx, box.center().x() + eyeDx})
        painter.drawEllipse(QPointF(x + gaze, eyeY + eyeR * (1 - open) * 0.5), eyeR, eyeR * open);

    // Mouth: open while speaking, otherwise a line bent by the mood.
    const double mouthY = box.top() + side * 0.68;
    const double mouthW = side * 0.36;
    if (frame.mouthOpen > 0.02) {
        painter.drawEllipse(QPointF(box.center().x(), mouthY), mouthW / 3, side * 0.12 * frame.mouthOpen + 0.5);
    } else {
        painter.setPen(QPen(ink, qMax(1.0, side / 14), Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        QPainterPath mouth(QPointF(box.center().x() - mouthW / 2, mouthY));
        mouth.quadTo(QPointF(box.center().x(), mouthY + side * mouthBend(mood)),
                     QPointF(box.center().x() + mouthW / 2, mouthY));
        painter.drawPath(mouth);
    }
    painter.restore();
}
