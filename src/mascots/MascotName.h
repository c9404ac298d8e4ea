#pragma once

#include <QString>

// The mascot's display name for the avatar style setting ("Robot" by default).
class SettingsStore;

QString mascotDisplayName(const SettingsStore &settings);
