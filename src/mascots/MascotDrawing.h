#pragma once

#include "conversation-model/AgentFeeling.h"
#include "mascots/AvatarFrame.h"

#include <QColor>
#include <QRectF>

class QPainter;

// Draws one mascot from a frame of the avatar: the droid and the canvas
// mascots each come as one of these. `box` is the square the frame's size
// gives, already bounced.
class MascotDrawing
{
public:
    virtual ~MascotDrawing() = default;
    virtual void draw(QPainter &painter, const QRectF &box, const AvatarFrame &frame, AgentFeeling::Mood mood,
                      const QColor &ink) const = 0;
};
