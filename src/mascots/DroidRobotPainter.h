#pragma once

#include "mascots/DroidExpression.h"
#include "mascots/DroidFace.h"
#include "mascots/DroidPalette.h"

#include <QSizeF>

class QPainter;

// The whole droid fitted into a size: the cached body, then the head with its
// live marks. Nothing for an empty size.
void paintDroidRobot(QPainter &painter, const QSizeF &size, DroidExpression expression, DroidPose pose,
                     const DroidPalette &palette, const DroidLiveInputs &live);
