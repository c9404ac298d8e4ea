/*
 * Checks where the toolbar rests on a canvas, where it goes when it is dropped and how its place
 * is kept in the settings. A place is two fractions of the canvas and an orientation word, so it
 * can be turned into a point for whatever canvas size is given. The first two groups are tables of
 * cases with exact results; the storage tests write through one settings object and read back
 * through a new one, or from the storage directly.
 */
#include "config/Setting.h"
#include "config/SettingsStore.h"
#include "platform/UserDefaults.h"
#include "design-screen/ToolbarPlace.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// Leaves out the orientation where it plays no part; "v" is a column.
ToolbarPlace placeOf(double relX, double relY, const char *orient = "v")
{
    return {relX, relY, QString::fromLatin1(orient)};
}

// The expected point is the bar's centre, not its corner.
struct RestingCase
{
    const char *name;
    ToolbarPlace place;
    QSizeF canvas;
    QSizeF bar;
    QPointF centre;
};

TEST(ToolbarPlace, resting_centre_keeps_the_bar_inside_the_canvas)
{
    // The centre keeps half the bar plus 14 from each edge. For the low fraction 0.3 × 600 = 180
    // is raised to 250 + 14 = 264. If the bar and both margins don't fit, that direction is
    // centred: 64 + 28 = 92 is more than 80, which gives 40.
    const RestingCase cases[] = {
        {"unmeasured bar near the right edge", ToolbarPlace{}, {800, 600}, {0, 0}, {760, 180}},
        // 0.95 × 800 = 760 is cut to 800 − 32 − 14; 0.3 × 600 = 180 stands.
        {"defaults", ToolbarPlace{}, {800, 600}, {64, 300}, {754, 180}},
        {"a low fraction is raised to the margin", placeOf(0.3, 0.3), {800, 600}, {64, 500}, {240, 264}},
        {"0 sits against the left and top margins", placeOf(0, 0), {800, 600}, {64, 300}, {46, 164}},
        {"1 sits against the right and bottom margins", placeOf(1, 1), {800, 600}, {64, 300}, {754, 436}},
        {"a canvas too narrow centres the bar", placeOf(0.95, 0.3), {80, 600}, {64, 300}, {40, 180}},
        {"a canvas too low centres the bar", placeOf(0.5, 0.95), {800, 200}, {400, 180}, {400, 100}},
        {"a fraction far outside still stays inside", placeOf(-4, 9), {800, 600}, {64, 300}, {46, 436}},
    };
    for (const RestingCase &c : cases)
        EXPECT_EQ(c.place.restingCenter(c.canvas, c.bar), c.centre) << c.name;
}

struct DockCase
{
    const char *name;
    ToolbarPlace before;
    QPointF drop;
    ToolbarPlace after;
};

TEST(ToolbarPlace, a_drop_near_an_edge_docks_there_and_elsewhere_keeps_its_place)
{
    // A canvas of 1000 × 500: x / 1000 and y / 500 are the drop's fractions.
    const QSizeF canvas(1000, 500);
    // The nearest edge within 16 %, limit included, gets the bar and sets its orientation; on a
    // tie left comes before top. The fraction along that edge is held between 0.05 and 0.95: 490 /
    // 500 = 0.98 becomes 0.95 and 15 / 500 = 0.03 becomes 0.05. Away from the edges both fractions
    // and the orientation are kept as they are.
    const DockCase cases[] = {
        {"10 % from the left docks a column", placeOf(0.5, 0.5, "h"), {100, 250}, placeOf(0, 0.5, "v")},
        {"exactly 16 % from the left docks", ToolbarPlace{}, {160, 250}, placeOf(0, 0.5, "v")},
        {"exactly 16 % from the top docks", ToolbarPlace{}, {500, 80}, placeOf(0.5, 0, "h")},
        {"16.1 % from every edge does not", ToolbarPlace{}, {161, 250}, placeOf(0.161, 0.5, "v")},
        {"right edge", placeOf(0.5, 0.5, "h"), {900, 250}, placeOf(1, 0.5, "v")},
        {"bottom edge", ToolbarPlace{}, {500, 450}, placeOf(0.5, 1, "h")},
        {"left and top tie: left wins", ToolbarPlace{}, {100, 50}, placeOf(0, 0.1, "v")},
        {"top at 5 % beats left at 8 %", ToolbarPlace{}, {80, 25}, placeOf(0.08, 0, "h")},
        {"beyond the left edge docks left", ToolbarPlace{}, {-50, 490}, placeOf(0, 0.95, "v")},
        {"a docked column's other fraction is clamped up", ToolbarPlace{}, {10, 15}, placeOf(0, 0.05, "v")},
        {"a docked row's other fraction is clamped down", ToolbarPlace{}, {980, 499}, placeOf(0.95, 1, "h")},
        {"a row dropped in the middle stays a row", placeOf(1, 0, "h"), {500, 250}, placeOf(0.5, 0.5, "h")},
        {"a column dropped in the middle stays a column", ToolbarPlace{}, {300, 150}, placeOf(0.3, 0.3, "v")},
    };
    for (const DockCase &c : cases) {
        const auto after = c.before.dockAfterDrag(c.drop, canvas);
        // Has to stop the test here, as the lines below read the result.
        ASSERT_TRUE(after) << c.name;
        EXPECT_EQ(after->orient, c.after.orient) << c.name;
        EXPECT_DOUBLE_EQ(after->relX, c.after.relX) << c.name;
        EXPECT_DOUBLE_EQ(after->relY, c.after.relY) << c.name;
    }
}

TEST(ToolbarPlace, nothing_is_docked_on_a_canvas_without_area_or_a_drop_that_is_no_point)
{
    const ToolbarPlace place;
    // Fractions come from dividing by the canvas size, so a side that is zero, negative or not
    // finite gives no result, and neither does a drop with such a coordinate.
    const std::pair<QPointF, QSizeF> cases[] = {
        {{100, 100}, {0, 500}},  {{100, 100}, {1000, 0}},      {{100, 100}, {-10, 500}},
        {{100, 100}, {NaN, 500}}, {{100, 100}, {1000, Infinity}}, {{NaN, 100}, {1000, 500}},
        {{100, -Infinity}, {1000, 500}},
    };
    for (const auto &[drop, canvas] : cases)
        EXPECT_FALSE(place.dockAfterDrag(drop, canvas)) << drop.x() << "," << drop.y() << " in " << canvas.width()
                                                        << "×" << canvas.height();
}

TEST(ToolbarPlace, only_the_word_h_makes_a_row)
{
    // The word is compared exactly, capitals and spaces included; whatever isn't "h" counts as a
    // column.
    for (const char *word : {"v", "", "H", "row", " h"})
        EXPECT_FALSE(placeOf(0.5, 0.5, word).horizontal()) << word;
    EXPECT_TRUE(placeOf(0.5, 0.5, "h").horizontal());
}

TEST(ToolbarPlace, the_place_is_stored_in_the_standard_defaults_and_read_back)
{
    {
        // Declared before the store that is built on it, so it is destroyed after it. The block
        // ends both before the values are read again.
        UserDefaults settingsDefaults;
        SettingsStore settings{settingsDefaults};
        EXPECT_EQ(ToolbarPlace::stored(settings), ToolbarPlace{}) << "defaults 0.95, 0.3, \"v\"";
        // A fraction of 0 is chosen with care: it must come back as 0 and not be mistaken for a
        // value that was never stored.
        placeOf(0, 0.42, "h").store(settings);
    }
    // Reads the storage directly, so a value held only in the settings object wouldn't pass.
    EXPECT_EQ(SettingStorage::read(SettingsStore::kToolbarRelX).toDouble(), 0.0);
    EXPECT_EQ(SettingStorage::read(SettingsStore::kToolbarOrient).toString(), QStringLiteral("h"));

    // Fresh objects stand for a restart of the program.
    UserDefaults restartedDefaults;
    SettingsStore restarted{restartedDefaults};
    EXPECT_EQ(ToolbarPlace::stored(restarted), placeOf(0, 0.42, "h"));
}

TEST(ToolbarPlace, stored_fractions_that_are_not_finite_read_as_the_defaults)
{
    // One value is a NaN and the other the text "inf", which can also be read as a number. Both
    // are written before the settings are created, so they are there from the start.
    SettingStorage::write(SettingsStore::kToolbarRelX, NaN);
    SettingStorage::write(SettingsStore::kToolbarRelY, QStringLiteral("inf"));
    SettingStorage::write(SettingsStore::kToolbarOrient, QStringLiteral("h"));

    UserDefaults settingsDefaults;
    SettingsStore settings{settingsDefaults};
    const ToolbarPlace place = ToolbarPlace::stored(settings);

    EXPECT_EQ(place.relX, ToolbarPlace::DefaultRelX);
    EXPECT_EQ(place.relY, ToolbarPlace::DefaultRelY);
    // The orientation was valid, so it survives although both fractions were replaced.
    EXPECT_TRUE(place.horizontal());
}

} // namespace
