#pragma once

#include "mascots/DroidExpression.h"
#include "mascots/DroidPalette.h"

#include <QRectF>
#include <QSizeF>

#include <optional>

class QPainter;

// The live values the avatar passes on every tick.
struct DroidLiveInputs
{
    double pupilOffset = 0; // sideways gaze, a share of the marks' width
    double lidClose = 0; // 0 open to 1 shut
    double mouthOpen = 0; // speaking mouth, 0 to 1
};

// The droid's head: antenna, ears, shell, visor and the glowing face marks,
// in a 184 x 150 design space; the marks in their own 120 x 76 space.
namespace DroidFace {
constexpr QSizeF DesignSize{184, 150};
constexpr QSizeF MarksSize{120, 76};
constexpr double EyeLine = 28;
constexpr double GazeUnits = 120;

// Vertical scale of the eyes for a lid closure: never below 6 %.
double eyeSquash(double lidClose);
double gazeShift(double pupilOffset);
// The open speaking mouth in marks units; nothing while the mouth counts as closed.
std::optional<QRectF> speakingMouth(double mouthOpen);

QString accessibleName(DroidExpression expression);

// The head without its marks (antenna, ears, shell, visor, glare, chin light).
void paintShell(QPainter &painter, const DroidPalette &palette);
// The marks on the visor of a head drawn from the painter's origin.
void paintMarksOnHead(QPainter &painter, DroidExpression expression, const DroidPalette &palette,
                      const DroidLiveInputs &live);
// Paints the marks into a canvas of `size`.
void paintMarks(QPainter &painter, const QSizeF &size, DroidExpression expression, const QColor &color,
                const DroidLiveInputs &live, double eyeLine = EyeLine);
// Fits the head into `size` (its shell cached); nothing for an empty size.
void paintFitted(QPainter &painter, const QSizeF &size, DroidExpression expression, const DroidPalette &palette,
                 const DroidLiveInputs &live);
} // namespace DroidFace
