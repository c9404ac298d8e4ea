#pragma once

#include "mascots/DroidPalette.h"
#include "mascots/DroidPose.h"

#include <QPixmap>
#include <QSizeF>

// The droid's body and the head's shell depend only on pose, palette, size
// and pixel ratio, so each is drawn once per combination and shared by every
// droid on screen; only the face marks are painted per tick.
namespace DroidBodyCache {
// The body for a fitted design scale; a null pixmap for a scale of 0.
QPixmap pixmap(DroidPose resolved, const DroidPalette &palette, double scale, double devicePixelRatio);
// The head without its face marks, which change on every tick.
QPixmap headShell(const DroidPalette &palette, double scale, double devicePixelRatio);
int renderCount();
} // namespace DroidBodyCache
