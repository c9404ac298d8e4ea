#pragma once

#include "mascots/MascotDrawing.h"

// A simple rounded face that stands in for every mascot style: its eyes
// follow the gaze and lids of the frame, its mouth the mood and the voice.
class StandInFace : public MascotDrawing
{
public:
    void draw(QPainter &painter, const QRectF &box, const AvatarFrame &frame, AgentFeeling::Mood mood,
              const QColor &ink) const override;

    static const StandInFace &instance();
};
