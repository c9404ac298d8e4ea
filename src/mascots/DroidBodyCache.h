#pragma once

#include "mascots/DroidPalette.h"
#include "mascots/DroidPose.h"

#include <QPixmap>
#include <QSizeF>

// The droid's body depends only on pose, palette, size and pixel ratio, so
// it is drawn once per combination and shared by every droid on screen.
namespace DroidBodyCache {
// The body for a fitted design scale; a null pixmap for a scale of 0.
QPixmap pixmap(DroidPose resolved, const DroidPalette &palette, double scale, double devicePixelRatio);
int renderCount();
} // namespace DroidBodyCache
