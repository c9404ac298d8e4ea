#include "diagnostics/AboutInfo.h"

#include "config/RelaySession.h"
#include "config/SettingsTable.h"
#include "diagnostics/CrashReporter.h"
#include "diagnostics/SystemInfo.h"

AboutInfo AboutInfo::current()
{
    return {CrashReporter::appBuildString(),
            QString::fromLatin1(BundleID),
            SystemInfo::osName(),
            SystemInfo::osVersion(),
            SystemInfo::deviceName(),
            SystemInfo::hardwareModel()};
}

std::optional<AboutInfo::Companion> AboutInfo::companion()
{
    if (!isRemoteAvailable())
        return std::nullopt;
    const QString host = SettingsTable::relayHostName.value();
    const bool relay = currentRemoteMethod() == RemoteMethod::relay;
    return Companion{host.isEmpty() ? QString::fromUtf8(NoHostName) : host,
                     relay ? QStringLiteral("Relay") : QStringLiteral("Direct")};
}
