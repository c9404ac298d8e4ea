#pragma once

#include <QString>

#include <optional>

// The "CFBundleIdentifier" of the built app at `appPath`, read from its
// Info.plist (XML or binary); none when the file is missing, is not a
// dictionary, or holds no such text.
std::optional<QString> readBundleIdentifier(const QString &appPath);
