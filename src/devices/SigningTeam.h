#pragma once

#include "devices/ToolRunner.h"

#include <QString>

#include <optional>

// The 10-character team identifier in the last parentheses of the first
// "Apple Development" line of `identities` (what "security find-identity"
// prints); none when no line qualifies.
std::optional<QString> teamIDFromIdentities(const QString &identities);

// The signing team of the first suitable Apple Development identity in the
// user's keychains. Blocking (it runs "security", bounded): call it from a
// worker, never from the window's thread.
std::optional<QString> detectDevelopmentTeamID(ToolRunner &runner);
