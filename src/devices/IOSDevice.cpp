/*
 * Turns the device listing's JSON text into IOSDevice values. The parser first checks the shape of
 * the whole document, then converts the entries one by one in list order. Missing or non-string
 * members get fallbacks, so an incomplete entry still yields a device.
 */
#include "devices/IOSDevice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace {

QString textOr(const QJsonObject &object, const char *key, const QString &fallback = {})
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : fallback;
}

// A string "tunnelState" decides alone: "unavailable" gives Unavailable, any other text, such as
// "disconnected", gives Connected. Without such a string, the mere presence of "transportType"
// counts as connected.
QString stateOf(const QJsonObject &connection)
{
    const QJsonValue tunnel = connection.value(QLatin1String("tunnelState"));
    if (tunnel.isString())
        return QLatin1String(tunnel.toString() == QLatin1String(IOSDevice::Unavailable) ? IOSDevice::Unavailable
                                                                                        : IOSDevice::Connected);
    return QLatin1String(connection.contains(QLatin1String("transportType")) ? IOSDevice::Connected
                                                                             : IOSDevice::Unavailable);
}

IOSDevice parseDevice(const QJsonObject &entry)
{
    const QJsonObject hardware = entry.value(QLatin1String("hardwareProperties")).toObject();
    const QJsonObject device = entry.value(QLatin1String("deviceProperties")).toObject();
    const QJsonObject connection = entry.value(QLatin1String("connectionProperties")).toObject();
    IOSDevice parsed;
    // Without a "udid" the id is random on each parse, so the same phone compares unequal between
    // two listings.
    parsed.id = textOr(hardware, "udid", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    parsed.name = textOr(device, "name", QStringLiteral("Device"));
    parsed.model = textOr(hardware, "marketingName", textOr(hardware, "productType"));
    parsed.osVersion = textOr(device, "osVersionNumber");
    parsed.state = stateOf(connection);
    return parsed;
}

} // namespace

QList<IOSDevice> parseDeviceList(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    const QJsonValue devices
        = document.object().value(QLatin1String("result")).toObject().value(QLatin1String("devices"));
    // Unparsable text gives a null document, and toObject() on a wrong type gives an empty object,
    // so the chain above is harmless and this one test catches both.
    if (!document.isObject() || !devices.isArray())
        return {};
    const QJsonArray entries = devices.toArray();
    // A list holding anything but objects is not a device list.
    for (const QJsonValue &entry : entries) {
        if (!entry.isObject())
            return {};
    }
    QList<IOSDevice> parsed;
    for (const QJsonValue &entry : entries)
        parsed.append(parseDevice(entry.toObject()));
    return parsed;
}
