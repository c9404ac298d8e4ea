/*
 * Feeds hand-built device listings in JSON to parseDeviceList and checks the IOSDevice values that
 * come back. One helper wraps device objects in the outer result and devices envelope and another
 * builds a single phone, so a test spells out just the part it is about. The cases cover the state
 * derived from the connection members, the fallbacks for missing members, the order of the result
 * and input of the wrong shape.
 */
#include "devices/IOSDevice.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

QString listing(const QString &devices)
{
    return QStringLiteral("{\"info\": {}, \"result\": {\"devices\": [%1]}}").arg(devices);
}

// `hardware` and `connection` are raw JSON members, not values, so a test can leave the connection
// empty or replace the udid. The two-argument arg() fills both places in one pass.
QString phone(const QString &connection, const QString &hardware = QStringLiteral("\"udid\": \"U-1\""))
{
    return QStringLiteral("{\"hardwareProperties\": {%1, \"marketingName\": \"iPhone 15\", \"productType\": "
                          "\"iPhone15,4\"}, \"deviceProperties\": {\"name\": \"Ann's phone\", \"osVersionNumber\": "
                          "\"17.4\"}, \"connectionProperties\": {%2}}")
        .arg(hardware, connection);
}

} // namespace

TEST(ParseDeviceList, reads_each_phone_and_its_state)
{
    struct Case
    {
        const char *name;
        QString connection;
        const char *state;
    };
    // A tunnelState that is text decides alone: "unavailable" wins even over a wired transport.
    // Without one, the mere presence of transportType is enough, so even the number 3 gives
    // Connected.
    const std::vector<Case> cases{
        {"tunnel connected", "\"tunnelState\": \"connected\"", IOSDevice::Connected},
        {"tunnel disconnected counts as connected", "\"tunnelState\": \"disconnected\"", IOSDevice::Connected},
        {"tunnel unavailable", "\"tunnelState\": \"unavailable\", \"transportType\": \"wired\"",
         IOSDevice::Unavailable},
        {"transport alone", "\"transportType\": \"wired\"", IOSDevice::Connected},
        {"transport of another type", "\"transportType\": 3", IOSDevice::Connected},
        {"tunnel state not text, no transport", "\"tunnelState\": 1", IOSDevice::Unavailable},
        {"neither", "", IOSDevice::Unavailable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<IOSDevice> devices = parseDeviceList(listing(phone(c.connection)));
        ASSERT_EQ(devices.size(), 1);
        EXPECT_EQ(devices[0], (IOSDevice{"U-1", "Ann's phone", "iPhone 15", "17.4", QLatin1String(c.state)}));
    }
}

TEST(ParseDeviceList, fills_missing_members)
{
    // Members of the wrong type count as missing: the number 5 as name falls back to "Device".
    // With no marketingName the productType becomes the model.
    const QString bare = QStringLiteral("{\"hardwareProperties\": {\"productType\": \"iPhone15,4\"}, "
                                        "\"deviceProperties\": {\"name\": 5}, \"connectionProperties\": []}");

    const QList<IOSDevice> first = parseDeviceList(listing(bare));
    const QList<IOSDevice> second = parseDeviceList(listing(bare));

    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].name, QStringLiteral("Device"));
    EXPECT_EQ(first[0].model, QStringLiteral("iPhone15,4"));
    EXPECT_EQ(first[0].osVersion, QString());
    EXPECT_EQ(first[0].state, QLatin1String(IOSDevice::Unavailable));
    // No udid: a new id on every listing.
    EXPECT_FALSE(QUuid::fromString(first[0].id).isNull());
    EXPECT_NE(first[0].id, second[0].id);
}

TEST(ParseDeviceList, keeps_the_tools_order)
{
    const QList<IOSDevice> devices
        = parseDeviceList(listing(phone("", "\"udid\": \"A\"") + u',' + phone("", "\"udid\": \"B\"")));
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0].id, QStringLiteral("A"));
    EXPECT_EQ(devices[1].id, QStringLiteral("B"));
}

TEST(ParseDeviceList, wrong_shapes_give_no_phones)
{
    // In `[1, {}]` neither the number nor the empty object becomes a phone, so an entry without
    // usable members is dropped.
    for (const char *text :
         {"", "not json", "[]", "{}", "{\"result\": []}", "{\"result\": {}}", "{\"result\": {\"devices\": {}}}",
          "{\"result\": {\"devices\": [1, {}]}}", "{\"devices\": [{}]}"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(parseDeviceList(QString::fromUtf8(text)).isEmpty());
    }
    EXPECT_TRUE(parseDeviceList(QStringLiteral("{\"result\": {\"devices\": []}}")).isEmpty());
}
