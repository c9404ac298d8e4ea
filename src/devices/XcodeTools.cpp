/*
 * Turns each device operation into a ToolCall or a bare argument list; nothing is started here.
 * The functions that return a QStringList leave the program to the caller, who has to run them
 * under xcrun, as streamToLog() does. Paths and names go in as whole arguments, so spaces in them
 * need no quoting.
 */
#include "devices/XcodeTools.h"

namespace XcodeTools {

namespace {

QString containerFlag(bool isWorkspace)
{
    return isWorkspace ? QStringLiteral("-workspace") : QStringLiteral("-project");
}

} // namespace

ToolCall findSigningIdentities()
{
    return {
        QString::fromLatin1(Security),
        {QStringLiteral("find-identity"), QStringLiteral("-v"), QStringLiteral("-p"), QStringLiteral("codesigning")}};
}

// The list is written to `jsonFile`, so the caller parses that file after the run and not the
// result's output.
ToolCall listDevices(const QString &jsonFile)
{
    return {QString::fromLatin1(Xcrun),
            {QStringLiteral("devicectl"), QStringLiteral("list"), QStringLiteral("devices"),
             QStringLiteral("--json-output"), jsonFile}};
}

ToolCall listSchemes(bool isWorkspace, const QString &containerPath)
{
    // The wait is the default one, spelled out because the aggregate needs it before the output
    // choice.
    return {QString::fromLatin1(Xcrun),
            {QStringLiteral("xcodebuild"), QStringLiteral("-list"), QStringLiteral("-json"), containerFlag(isWorkspace),
             containerPath},
            ToolCall::Wait::Bounded,
            ToolCall::Output::StandardOutputOnly};
}

QStringList deviceBuildArguments(bool isWorkspace, const QString &containerPath, const QString &scheme,
                                 const QString &deviceID, const QString &derivedData, const QString &team)
{
    QStringList arguments{QStringLiteral("xcodebuild"),
                          containerFlag(isWorkspace),
                          containerPath,
                          QStringLiteral("-scheme"),
                          scheme,
                          QStringLiteral("-configuration"),
                          QStringLiteral("Debug"),
                          QStringLiteral("-destination"),
                          QStringLiteral("id=") + deviceID,
                          QStringLiteral("-derivedDataPath"),
                          derivedData,
                          QStringLiteral("-allowProvisioningUpdates")};
    // A setting on the command line overrides the project's own, so an empty team adds no argument
    // instead of blanking the project's team.
    if (!team.isEmpty())
        arguments.append(QStringLiteral("DEVELOPMENT_TEAM=") + team);
    arguments.append(QStringLiteral("build"));
    return arguments;
}

QStringList installOnDevice(const QString &deviceID, const QString &appPath)
{
    return {QStringLiteral("devicectl"),
            QStringLiteral("device"),
            QStringLiteral("install"),
            QStringLiteral("app"),
            QStringLiteral("--device"),
            deviceID,
            appPath};
}

ToolCall launchOnDevice(const QString &deviceID, const QString &bundleIdentifier)
{
    // Unlike the listings above, a launch is not ended at the runner's limit.
    return {QString::fromLatin1(Xcrun),
            {QStringLiteral("devicectl"), QStringLiteral("device"), QStringLiteral("process"), QStringLiteral("launch"),
             QStringLiteral("--device"), deviceID, bundleIdentifier},
            ToolCall::Wait::Unbounded};
}

} // namespace XcodeTools
