/*
 * Collects the build, system and device facts for display and condenses the remote setup into a
 * host name and a transport word. The three companion lookups differ only in how they obtain the
 * connection method; they share one conversion, so their wording cannot drift apart.
 */
#include "diagnostics/AboutInfo.h"

#include "config/RelaySession.h"
#include "config/RemoteSetup.h"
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

namespace {

std::optional<AboutInfo::Companion> companionOver(const std::optional<RemoteMethod> &method)
{
    // An absent method gives no companion at all, while a method with an empty host name still
    // gives one, under the placeholder.
    if (!method)
        return std::nullopt;
    const QString host = SettingsTable::relayHostName.value();
    const bool relay = method == RemoteMethod::relay;
    return AboutInfo::Companion{host.isEmpty() ? QString::fromUtf8(AboutInfo::NoHostName) : host,
                                relay ? QStringLiteral("Relay") : QStringLiteral("Direct")};
}

} // namespace

std::optional<AboutInfo::Companion> AboutInfo::companion()
{
    RemoteSetup setup = RemoteSetup::stored();
    // Reads the tokens on the calling thread, before method() is asked.
    setup.readConnectionTokens();
    return companionOver(setup.method());
}

std::optional<AboutInfo::Companion> AboutInfo::presumedCompanion()
{
    return companionOver(RemoteSetup::stored().presumedMethod());
}

QFuture<std::optional<AboutInfo::Companion>> AboutInfo::companionLater()
{
    // The continuation names no context object, so it may run on the thread that finished the
    // read; the host name setting is read at that moment too.
    return RemoteSetup::readLater().then([](const RemoteSetup &setup) { return companionOver(setup.method()); });
}
