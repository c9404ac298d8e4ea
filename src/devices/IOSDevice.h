#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One connected or paired phone, as the device listing reports it.
struct IOSDevice
{
    static constexpr auto Connected = "connected";
    static constexpr auto Unavailable = "unavailable";

    // The UDID; a fresh random UUID when the listing names none.
    QString id;
    QString name;
    QString model;
    QString osVersion;
    // Connected or Unavailable.
    QString state;

    bool operator==(const IOSDevice &) const = default;
};

Q_DECLARE_METATYPE(IOSDevice)

// The phones of a "devicectl list devices" JSON file, in its order: an object
// whose "result" holds a list "devices" of objects. Any other shape gives none.
QList<IOSDevice> parseDeviceList(const QString &text);
