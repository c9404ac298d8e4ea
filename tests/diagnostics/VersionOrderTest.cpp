/*
 * Runs isNewerVersion() over pairs of published and installed versions, often in both directions,
 * to fix an order in which digit runs count by value and a longer text wins when all else is
 * equal.
 */
#include "diagnostics/VersionOrder.h"

#include <gtest/gtest.h>

namespace vantle::test {
namespace {

TEST(VersionOrder, digit_runs_compare_by_value_and_the_rest_by_character)
{
    struct Case
    {
        QString published;
        QString installed;
        bool newer;
    };
    // Thirty digits are more than a 64-bit integer can hold, so a comparison that turned each run
    // into a number would overflow on these rows.
    const QString thirty = QStringLiteral("123456789012345678901234567890");
    const QList<Case> cases{
        {"1.10", "1.9", true},
        {"1.9", "1.10", false},
        {"1.2.0", "1.2", true},
        {"1.2", "1.2.0", false},
        {"2.0", "2.0", false},
        {"1.0", "0", true},
        {"0", "0", false},
        {"1.0-beta", "1.0", true},
        {"1.0b", "1.0a", true},
        {"10", "9.99", true},
        {"1.01", "1.1", true}, // equal by value, the longer text is the greater
        {"1.1", "1.01", false},
        {"1." + thirty, "1." + thirty.left(29) + "1", false}, // runs of 30 digits: ...890 before ...891
        {"1." + thirty + "1", "1." + thirty, true},
        {"1." + thirty, "1.99999999999999999999999999999", true}, // 30 digits beat 29
        {"1.99999999999999999999999999999", "1." + thirty, false},
        {"", "", false},
        {"1", "", true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isNewerVersion(c.published, c.installed), c.newer)
            << c.published.toStdString() << " vs " << c.installed.toStdString();
    }
}

} // namespace
} // namespace vantle::test
