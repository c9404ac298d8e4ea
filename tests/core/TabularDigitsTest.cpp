/*
 * Checks that a font whose digits differ in width is replaced by one with even digits, keeping
 * size and weight, and that a font already even keeps its family.
 */
#include "core/TabularDigits.h"

#include "support/UnevenDigitsFont.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace {

using vantle::test::unevenDigitsFamily;

TEST(TabularDigitsTest, uneven_digits_give_way_to_even_ones_of_the_same_size_and_weight)
{
    const QString family = unevenDigitsFamily();
    ASSERT_FALSE(family.isEmpty());
    QFont uneven(family);
    uneven.setPointSizeF(13);
    uneven.setWeight(QFont::DemiBold);
    // QFontInfo reports the font really matched; with a substitute in its place the checks below
    // would measure the wrong digits.
    ASSERT_EQ(QFontInfo(uneven).family(), family);
    ASSERT_FALSE(TabularDigits::areEven(uneven));

    const QFont even = TabularDigits::font(uneven);
    EXPECT_TRUE(TabularDigits::areEven(even));
    EXPECT_EQ(even.pointSizeF(), 13);
    EXPECT_EQ(even.weight(), QFont::DemiBold);
}

TEST(TabularDigitsTest, a_font_with_even_digits_is_kept)
{
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(10);
    ASSERT_TRUE(TabularDigits::areEven(fixed));
    EXPECT_EQ(TabularDigits::font(fixed).family(), fixed.family());
    EXPECT_EQ(TabularDigits::font(fixed).pointSizeF(), 10);
}

} // namespace
