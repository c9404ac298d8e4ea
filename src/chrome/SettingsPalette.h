#pragma once

#include "theme/Palette.h"

#include <QPalette>

// The widget palette of the settings window for one theme. Roles:
// Window the theme background; Base the surface of a row group; Text,
// WindowText and ButtonText the plain colour; PlaceholderText the plain
// colour at 60 % (the secondary colour); Link and Highlight the accent (the
// tint); Mid the border. Widgets inside take their colours from these roles
// only, so one assignment restyles the whole window at once.
QPalette settingsPalette(const Palette &theme);

// Text of lesser weight as an opaque colour: the plain colour mixed 60:40
// with the background, so it stays readable on light and dark themes alike.
QColor settingsSecondaryColor(const Palette &theme);
