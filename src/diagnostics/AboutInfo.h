#pragma once

#include <QFuture>
#include <QString>

#include <optional>

// The facts the About panel lists, taken once when the panel is made, and
// the laptop connection, read afresh each time it is asked.
struct AboutInfo
{
    static constexpr auto BundleID = "com.quorin.vantleagent.mac";
    static constexpr auto Developer = "Quorin";
    static constexpr auto Website = "https://vantle.dev";
    static constexpr auto NoHostName = "—";

    QString appVersion; // "<version> (<build>)", "?" for a missing part
    QString bundleID;
    QString osLabel;
    QString osVersion;
    QString deviceName;
    QString deviceModel;

    static AboutInfo current();

    // The configured laptop connection: the chosen relay laptop's name (or
    // "—") and "Relay" or "Direct"; none while no connection is configured.
    struct Companion
    {
        QString host;
        QString transport;
        bool operator==(const Companion &) const = default;
    };
    static std::optional<Companion> companion();
    // The same as the stored addresses presume it, each holding its token: no
    // secret is read.
    static std::optional<Companion> presumedCompanion();
    // companion() with the tokens read on a worker.
    static QFuture<std::optional<Companion>> companionLater();
};
