#pragma once

#include <QString>

// The private folder of the device tools' working files, under the user's
// cache folder rather than the shared temporary folder: only its owner may
// enter it (0700), and a folder that is not a real folder of this user is
// never used. Thread-safe.
class DeviceWorkFolder
{
public:
    static constexpr auto FolderName = "devices";

    // The folder, made when missing; empty when it cannot be made private.
    static QString path();
    // A fresh file name for one phone listing: "devs-", a new UUID, ".json".
    // Empty when the folder is unusable.
    static QString newDeviceListFile();
    // The derived-data folder of one Xcode container: one per container (a
    // short digest of its path), so one project's build never installs
    // another's app. Empty when the folder is unusable.
    static QString derivedDataFor(const QString &containerPath);
};
