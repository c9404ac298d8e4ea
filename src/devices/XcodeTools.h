#pragma once

#include "devices/ToolRunner.h"

#include <QString>
#include <QStringList>

// The developer tools' usual places and every invocation the device code
// makes of them, each with the wait it may take.
namespace XcodeTools {

inline constexpr auto Xcrun = "/usr/bin/xcrun";
inline constexpr auto Security = "/usr/bin/security";

// "security find-identity -v -p codesigning": the code-signing identities.
ToolCall findSigningIdentities();
// "devicectl list devices --json-output <file>": the phones, as a JSON file.
ToolCall listDevices(const QString &jsonFile);
// "xcodebuild -list -json": the schemes of a workspace or project, read from
// standard output alone so that a warning on standard error spoils nothing.
ToolCall listSchemes(bool isWorkspace, const QString &containerPath);
// The build arguments for a device: automatic provisioning, and the signing
// team as DEVELOPMENT_TEAM when there is one.
QStringList deviceBuildArguments(bool isWorkspace, const QString &containerPath, const QString &scheme,
                                 const QString &deviceID, const QString &derivedData, const QString &team);
// "devicectl device install app" and "devicectl device process launch".
QStringList installOnDevice(const QString &deviceID, const QString &appPath);
ToolCall launchOnDevice(const QString &deviceID, const QString &bundleIdentifier);

} // namespace XcodeTools
