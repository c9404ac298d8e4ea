#pragma once

#include "theme/AppTheme.h"

#include <QString>

#include <optional>

// The short texts the settings list shows beside a row, worked out from the
// numbers their stores hold. Pure; counts are plain decimal integers.
namespace SettingsStatusText {

// "Matrix", "Amber", "Ocean", "Daylight", "High Contrast".
QString themeName(AppTheme theme);
// The account row's name line: the e-mail when signed in ("Account" when
// none is known), else "Guest".
QString accountName(bool signedIn, const std::optional<QString> &email);
// The running cost in US dollars with four decimals: "$0.0000" before anything is spent.
QString runningCost(double usd);
// Enabled MCP servers: "Off", else "2 active".
QString enabledServers(int count);
// Enabled SSH hosts: "None", "1 host", "2 hosts".
QString enabledHosts(int count);
// Skills, every one counted: "None", else the number alone.
QString skillCount(int count);

// How laptop commands travel, when they can.
enum class RemoteMethod { none, relay, direct };
// The relay host's stored name ("Connected" when none is stored), "Connected"
// for a direct tunnel, else "Pick host" when signed in to the relay, else "Off".
QString remoteLaptop(RemoteMethod method, const std::optional<QString> &relayHostName, bool relaySignedIn);

} // namespace SettingsStatusText
