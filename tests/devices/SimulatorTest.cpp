/*
 * These tests feed fixed text and numbers to the simulator code and compare the results, with no
 * tool started. A device listing goes through parseSimulatorList into a flat list, which
 * groupByRuntime then sorts into labelled groups. The input tests turn positions given as
 * fractions of the screen into tool arguments, and the layout tests cover the reverse direction,
 * from window geometry and drags to such fractions. Refused input shows up as an empty list or an
 * empty optional.
 */
#include "devices/Simulator.h"
#include "devices/DeviceSkinLayout.h"
#include "devices/SimulatorInput.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Wraps runtime entries in the outer object that the parser expects, so a test writes just the
// "runtime": [devices] pairs, separated by commas.
QString simulatorListing(const QString &devices)
{
    return QStringLiteral("{\"devices\": {%1}}").arg(devices);
}

QStringList groupLabels(const QList<RuntimeGroup> &groups)
{
    QStringList result;
    for (const RuntimeGroup &group : groups)
        result.append(group.first);
    return result;
}

} // namespace

TEST(SimulatorListTest, runtime_labels_and_group_order)
{
    const QString output = simulatorListing(QStringLiteral(
        "\"com.apple.CoreSimulator.SimRuntime.tvOS-17-0\": [{\"udid\": \"T\", \"name\": \"Apple TV\"}],"
        "\"com.apple.CoreSimulator.SimRuntime.iOS-17-9\": [{\"udid\": \"C\", \"name\": \"iPhone 14\"}],"
        "\"com.apple.CoreSimulator.SimRuntime.xrOS-1-0\": [{\"udid\": \"V\", \"name\": \"Apple Vision Pro\"}],"
        "\"com.apple.CoreSimulator.SimRuntime.iOS-18-2\": [{\"udid\": \"A\", \"name\": \"iPhone 16\"}],"
        "\"com.apple.CoreSimulator.SimRuntime.Other-2\": [{\"udid\": \"O\", \"name\": \"Thing\"}],"
        "\"com.apple.CoreSimulator.SimRuntime.watchOS-10-2\": [{\"udid\": \"W\", \"name\": \"Apple Watch\"}],"
        "\"com.apple.CoreSimulator.SimRuntime.iOS-17-10\": [{\"udid\": \"B\", \"name\": \"iPhone 15\"}],"
        "\"com.apple.CoreSimulator.SimRuntime.nodash\": [{\"udid\": \"X\", \"name\": \"Dropped\"}]"));

    const QList<RuntimeGroup> groups = groupByRuntime(parseSimulatorList(output));

    // iOS comes first whatever the input order, newest version on top. Versions compare by number,
    // not as text: 17.10 stands above 17.9. The xrOS key is shown as visionOS, an unfamiliar
    // platform goes last, and "nodash", which has no dash to split name from version, is dropped
    // with its device.
    EXPECT_EQ(groupLabels(groups), (QStringList{"iOS 18.2", "iOS 17.10", "iOS 17.9", "watchOS 10.2", "visionOS 1.0",
                                           "tvOS 17.0", "Other 2"}));
}

TEST(SimulatorListTest, rows_put_ipads_last_and_missing_members_get_their_defaults)
{
    const QString output = simulatorListing(QStringLiteral(
        "\"SimRuntime.iOS-17-5\": [{\"udid\": \"1\", \"name\": \"iPhone 15\", \"state\": \"Booted\"},"
        "{\"udid\": \"2\", \"name\": \"iPad Air\"}, {\"udid\": \"3\", \"name\": \"iPhone 15 Pro\"}, {\"udid\": 4}]"));

    const QList<Simulator> sims = parseSimulatorList(output);
    ASSERT_EQ(sims.size(), 4);
    // The last device has a udid that is a number, not text, so it reads as empty. Its missing
    // name becomes "?" and its missing state "Shutdown"; the device itself stays in the list.
    EXPECT_EQ(sims[3], (Simulator{"", "?", "iOS 17.5", "Shutdown"}));
    EXPECT_TRUE(sims[0].isBooted());
    EXPECT_FALSE(sims[1].isBooted());

    QStringList names;
    const QList<RuntimeGroup> groups = groupByRuntime(sims);
    for (const Simulator &simulator : groups.first().second)
        names.append(simulator.name);
    // iPad Air was second in the input and ends up last, behind names that would sort after it in
    // plain text order.
    EXPECT_EQ(names, (QStringList{"?", "iPhone 15", "iPhone 15 Pro", "iPad Air"}));
}

TEST(SimulatorListTest, output_of_the_wrong_shape_lists_nothing)
{
    // One malformed runtime spoils the whole listing. In the last case iOS 17.5 holds a usable
    // device, yet the number 1 in the iOS 18.0 list makes the result empty instead of partial.
    for (const QString &output :
         {QStringLiteral("not json"), QStringLiteral("[]"), QStringLiteral("{}"), QStringLiteral("{\"devices\": []}"),
          simulatorListing(QStringLiteral("\"SimRuntime.iOS-17-5\": {}")),
          simulatorListing(QStringLiteral("\"SimRuntime.iOS-17-5\": [{\"udid\": \"1\"}], \"SimRuntime.iOS-18-0\": [1]"))}) {
        EXPECT_TRUE(parseSimulatorList(output).isEmpty()) << qPrintable(output);
    }
}

TEST(SimulatorListTest, kind_follows_the_name)
{
    struct Case
    {
        QString name;
        Simulator::Kind kind;
        QString symbol;
    };
    // The match is case sensitive, so "ipad lower case" is not a Pad. Phone is the fallback for
    // names that match nothing, which is why Apple TV gets the iphone symbol.
    const QList<Case> cases{{"iPad Pro", Simulator::Kind::Pad, "ipad"},
                            {"Apple Watch Ultra", Simulator::Kind::Watch, "applewatch"},
                            {"Apple Vision Pro", Simulator::Kind::Vision, "visionpro"},
                            {"Apple TV", Simulator::Kind::Phone, "iphone"},
                            {"ipad lower case", Simulator::Kind::Phone, "iphone"},
                            {"iPhone 15", Simulator::Kind::Phone, "iphone"}};
    for (const Case &row : cases) {
        const Simulator::Kind kind = Simulator({"", row.name, "", ""}).kind();
        EXPECT_EQ(kind, row.kind) << qPrintable(row.name);
        EXPECT_EQ(Simulator::symbolOf(kind), row.symbol) << qPrintable(row.name);
    }
}

TEST(SimulatorListTest, capture_names_carry_the_utc_stamp)
{
    const QDateTime when(QDate(2025, 1, 2), QTime(9, 5, 7), Qt::UTC);
    // The time part has no colons: 09:05:07 becomes 090507, with zeros kept so that names sort by
    // time.
    EXPECT_EQ(simulatorCaptureName(when, "png"), QStringLiteral("sim-2025-01-02T090507.png"));
    // Another zone shows the same moment in UTC.
    EXPECT_EQ(simulatorCaptureName(when.toTimeZone(QTimeZone(3600)), "mp4"),
              QStringLiteral("sim-2025-01-02T090507.mp4"));
}

TEST(SimulatorInputTest, describe_sizes)
{
    using SimulatorInput::parseScreenPoints;
    EXPECT_EQ(parseScreenPoints("width_points=390 height_points=844"), QSizeF(390, 844));
    // The fraction is dropped, 390.5 giving 390, and other text or a comma around the members does
    // no harm.
    EXPECT_EQ(parseScreenPoints("screen: width_points=390.5, height_points=844"), QSizeF(390, 844));
    // Both members must be there with a value above zero; one bad member means no size at all.
    for (const QString &bad : {QStringLiteral("width_points=390"), QStringLiteral("width_points= height_points=844"),
                               QStringLiteral("width_points=0 height_points=844"), QStringLiteral("")})
        EXPECT_FALSE(parseScreenPoints(bad).has_value()) << qPrintable(bad);
}

TEST(SimulatorInputTest, tap_arguments)
{
    const QSizeF screen(390, 844);
    const QStringList tap{"ui", "tap", "--udid", "U"};
    struct Case
    {
        double x, y;
        QSizeF size;
        std::optional<QStringList> expected;
    };
    // A fraction is multiplied by the screen size and rounded: 0.5 * 391 is 195.5 and gives 196.
    // The edge itself counts as on the screen. -0.001 * 390 is -0.39, which still gives 0, while
    // 1.01 * 390 is 393.9 and is refused. NaN and 1e300 must be refused too, because neither
    // converts to an integer.
    const QList<Case> cases{{0.5, 0.5, screen, tap + QStringList{"195", "422"}},
                            {1.0, 1.0, screen, tap + QStringList{"390", "844"}},
                            {1.01, 0.5, screen, std::nullopt},
                            {-0.001, 0.5, screen, tap + QStringList{"0", "422"}},
                            {0.5, 0.5, QSizeF(391, 844), tap + QStringList{"196", "422"}},
                            {std::nan(""), 0.5, screen, std::nullopt},
                            {1e300, 0.5, screen, std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(SimulatorInput::tapArguments("U", c.x, c.y, c.size), c.expected) << c.x << " " << c.y;
}

TEST(SimulatorInputTest, swipe_arguments_clamp_to_the_screen)
{
    // Unlike a tap, a swipe that leaves the screen is kept and clamped: x -0.2 becomes 0 and y 1.3
    // becomes 844. The options stand before the four coordinates.
    EXPECT_EQ(SimulatorInput::swipeArguments("U", -0.2, 0.5, 0.5, 1.3, 0.25, QSizeF(390, 844)),
              (QStringList{"ui", "swipe", "--udid", "U", "--duration", "0.25", "0", "422", "195", "844"}));
    // Index 5 is the value after --duration, written with two decimals even for a whole number.
    EXPECT_EQ(SimulatorInput::swipeArguments("U", 0, 0, 1, 1, 1, QSizeF(390, 844))->at(5), QStringLiteral("1.00"));
    // NaN has no nearest edge to clamp to, so the swipe is refused.
    EXPECT_FALSE(SimulatorInput::swipeArguments("U", std::nan(""), 0, 1, 1, 1, QSizeF(390, 844)).has_value());
}

TEST(DeviceSkinLayoutTest, device_geometry)
{
    using namespace DeviceSkinLayout;
    // With no reported screen size, the aspect falls back to the default of the device kind.
    const double phone = screenAspect({}, Simulator::Kind::Phone);
    const Layout tall = deviceLayout(QSizeF(400, 800), phone, Simulator::Kind::Phone);
    // The body is about 23.2 larger than the screen in both directions. The corners scale with
    // their own widths: 53.08 is 0.16 of 331.76, and 40.11 is 0.13 of 308.53.
    EXPECT_NEAR(tall.outer.width(), 331.76, 0.01);
    EXPECT_NEAR(tall.outer.height(), 691.71, 0.01);
    EXPECT_NEAR(tall.screen.width(), 308.53, 0.01);
    EXPECT_NEAR(tall.screen.height(), 668.49, 0.01);
    EXPECT_NEAR(tall.outerCorner, 53.08, 0.01);
    EXPECT_NEAR(tall.screenCorner, 40.11, 0.01);
    // This area is more than twice as wide but shorter, and the screen shrinks from 308.53 to
    // 191.07, so here the height sets the size.
    EXPECT_NEAR(deviceLayout(QSizeF(900, 500), phone, Simulator::Kind::Phone).screen.width(), 191.07, 0.01);
    // A reported size wins over the kind: 390 / 844 is 0.46209 even for a Pad. A height of zero
    // can't be divided by, so the next check gets the Pad default.
    EXPECT_NEAR(screenAspect(QSizeF(390, 844), Simulator::Kind::Pad), 0.46209, 0.00001);
    EXPECT_DOUBLE_EQ(screenAspect(QSizeF(390, 0), Simulator::Kind::Pad), 0.75);
}

TEST(DeviceSkinLayoutTest, short_drags_tap_and_long_ones_swipe)
{
    using namespace DeviceSkinLayout;
    const QSizeF screen(200, 400);
    // The limit lies at 8: a drag of 7.9 is still a tap, and one of exactly 8 is a swipe.
    // Positions come back as fractions, here 100 / 200 and 100 / 400.
    const auto tap = handleDragEnd({100, 100}, {107.9, 100}, screen);
    ASSERT_TRUE(tap);
    EXPECT_EQ(tap->type, Gesture::Type::Tap);
    EXPECT_EQ(tap->from, QPointF(0.5, 0.25));
    const auto swipe = handleDragEnd({100, 100}, {108, 100}, screen);
    ASSERT_TRUE(swipe);
    EXPECT_EQ(swipe->type, Gesture::Type::Swipe);
    // The end lies outside the screen (900 / 200 is 4.5) and is clamped to 1 on both axes.
    const auto far = handleDragEnd({100, 200}, {900, 900}, screen);
    EXPECT_EQ(far->from, QPointF(0.5, 0.5));
    EXPECT_EQ(far->to, QPointF(1, 1));
    // A screen without width gives no gesture, since fractions of it can't be formed.
    EXPECT_FALSE(handleDragEnd({1, 1}, {1, 1}, QSizeF(0, 400)).has_value());
}
