/*
 * Tests a helper that stores a value in a field and reports whether the field changed.
 */
#include "core/AssignIfChanged.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>

namespace vantle::test {
namespace {

struct AssignCase
{
    std::optional<QString> held;
    std::optional<QString> given;
    bool changed;
};

// An absent string and an empty one count as different, so going from one to the other is a change
// in both directions.
TEST(AssignIfChangedTest, stores_a_different_value_and_reports_whether_it_changed)
{
    const QList<AssignCase> cases{
        {u"a"_qs, u"a"_qs, false},
        {u"a"_qs, u"b"_qs, true},
        {std::nullopt, std::nullopt, false},
        {std::nullopt, u""_qs, true},
        {u""_qs, std::nullopt, true},
    };
    for (const AssignCase &test : cases) {
        std::optional<QString> field = test.held;
        EXPECT_EQ(assignIfChanged(field, test.given), test.changed) << test.held.value_or(u"-"_qs).toStdString();
        EXPECT_EQ(field, test.given);
    }
}

// Negative zero equals zero, so nothing changes; the int 1 is compared and stored as a double.
TEST(AssignIfChangedTest, compares_with_the_field_type_equality)
{
    double field = 0.0;
    EXPECT_FALSE(assignIfChanged(field, -0.0));
    EXPECT_TRUE(assignIfChanged(field, 1));
    EXPECT_EQ(field, 1.0);
}

} // namespace
} // namespace vantle::test
