/*
 * Checks the colour helpers in both directions: hex text and colour words into a QColor, and a
 * QColor back into hex text. A table of cases runs through one parameterised test that compares
 * the four components of the parsed colour, and single tests cover what the table can't show. The
 * printing tests build most of their input with the parser, so a parser error can surface there
 * too.
 */
#include "support/QtPrinters.h"
#include "theme/Color.h"

#include <gtest/gtest.h>

namespace {

// One row of the parser table. The name becomes the suffix of the generated test's name, so it
// must be unique and hold just letters, digits and underscores.
struct HexCase
{
    const char *name;
    QString text;
    int red, green, blue, alpha;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const HexCase &c, std::ostream *os)
{
    *os << c.name;
}

class ColorFromHex : public ::testing::TestWithParam<HexCase>
{
};

TEST_P(ColorFromHex, reads_components)
{
    const HexCase &c = GetParam();
    const QColor colour = Color::fromHex(c.text);

    // The component getters convert other colour models on the fly, so the model is checked on its
    // own.
    EXPECT_EQ(colour.spec(), QColor::Rgb);
    EXPECT_EQ(colour.red(), c.red);
    EXPECT_EQ(colour.green(), c.green);
    EXPECT_EQ(colour.blue(), c.blue);
    EXPECT_EQ(colour.alpha(), c.alpha);
}

// Length decides the reading. After trimming and dropping one hash, three characters are doubled
// and eight are read as RRGGBBAA; other lengths give the low 24 bits, opaque. "#1234" is therefore
// 0x001234, with red 0, green 0x12 and blue 0x34. "0xff0000" has eight characters, so its value
// 0x00ff0000 yields green 255 and alpha 0. Reading stops at the first non-hex character: "#12zz56"
// leaves 0x12, which lands in blue.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColorFromHex,
    ::testing::Values(HexCase{"short_white", QStringLiteral("#fff"), 255, 255, 255, 255},
                      HexCase{"short_without_hash", QStringLiteral("abc"), 0xaa, 0xbb, 0xcc, 255},
                      HexCase{"trimmed_space_and_tab", QStringLiteral(" #ff8800\t"), 255, 136, 0, 255},
                      HexCase{"no_break_space_trimmed", QStringLiteral("\u00a0#ff8800\u00a0"), 255, 136, 0, 255},
                      HexCase{"rrggbbaa", QStringLiteral("#11223344"), 0x11, 0x22, 0x33, 0x44},
                      HexCase{"four_characters", QStringLiteral("#1234"), 0, 0x12, 0x34, 255},
                      HexCase{"five_characters", QStringLiteral("#12345"), 0x01, 0x23, 0x45, 255},
                      HexCase{"ten_characters_low_24_bits", QStringLiteral("#1234567890"), 0x56, 0x78, 0x90, 255},
                      HexCase{"zero_x_counts_toward_eight", QStringLiteral("0xff0000"), 0, 255, 0, 0},
                      HexCase{"eight_junk_transparent_black", QStringLiteral("zzzzzzzz"), 0, 0, 0, 0},
                      HexCase{"three_junk_opaque_black", QStringLiteral("zzz"), 0, 0, 0, 255},
                      HexCase{"line_break_not_trimmed", QStringLiteral("\n#fff"), 0, 0, 0, 255},
                      HexCase{"partly_readable", QStringLiteral("#12zz56"), 0, 0, 0x12, 255},
                      HexCase{"empty", QString(), 0, 0, 0, 255},
                      HexCase{"lone_hash", QStringLiteral("#"), 0, 0, 0, 255},
                      HexCase{"second_hash_stops", QStringLiteral("##fff"), 0, 0, 0, 255},
                      HexCase{"colour_word_read_as_hex", QStringLiteral("red"), 0, 0, 0, 255},
                      HexCase{"none_word", QStringLiteral("none"), 0, 0, 0, 255},
                      HexCase{"too_many_digits_saturate", QStringLiteral("#ffffffffffffffffffff"), 255, 255, 255, 255},
                      HexCase{"upper_case_digits", QStringLiteral("#1A2B3C"), 0x1a, 0x2b, 0x3c, 255},
                      HexCase{"only_one_hash_removed_then_3_chars", QStringLiteral("#a#b"), 0, 0, 0xaa, 255}),
    [](const ::testing::TestParamInfo<HexCase> &info) { return std::string(info.param.name); });

TEST(ColorFromHexExtra, eight_digit_opacity_is_byte_over_255)
{
    // 0x44 is 68, and 68 / 255 is about 0.2667. The tolerance is wider than one step of a 16-bit
    // component (about 0.000015) but far narrower than one byte step (about 0.0039).
    EXPECT_NEAR(Color::fromHex(QStringLiteral("#11223344")).alphaF(), 0x44 / 255.0, 1e-4);
}

TEST(ColorFromHexExtra, length_counts_user_perceived_characters)
{
    // "g" + combining acute is one character: three characters get doubled
    // to "11" "gg" "22", and the number stops at the first "g".
    const QColor colour = Color::fromHex(QStringLiteral("1g\u03012"));
    // Counted in UTF-16 units the text has four, which would skip the doubling and leave blue at
    // 0x01.
    EXPECT_EQ(colour.blue(), 0x11);
    EXPECT_EQ(colour.alpha(), 255);
}

TEST(ColorFromName, knows_the_twelve_words_exactly)
{
    for (const char *word :
         {"red", "green", "blue", "orange", "yellow", "purple", "pink", "gray", "grey", "white", "black", "clear"})
        EXPECT_TRUE(Color::fromName(QString::fromLatin1(word)).has_value()) << word;

    // The lookup is case-sensitive and gives an empty optional for unknown or empty text, with no
    // fallback colour. "clear" does count as found: it is a colour whose alpha is 0.
    EXPECT_EQ(Color::fromName(QStringLiteral("grey")), Color::fromName(QStringLiteral("gray")));
    EXPECT_EQ(Color::fromName(QStringLiteral("white"))->rgba(), qRgba(255, 255, 255, 255));
    EXPECT_EQ(Color::fromName(QStringLiteral("clear"))->alpha(), 0);
    EXPECT_FALSE(Color::fromName(QStringLiteral("Red")).has_value());
    EXPECT_FALSE(Color::fromName(QString()).has_value());
    EXPECT_FALSE(Color::fromName(QStringLiteral("magenta")).has_value());
}

TEST(ColorHexString, upper_case_truncated_without_opacity)
{
    EXPECT_EQ(Color::hexString(Color::fromHex(QStringLiteral("#1a2b3c"))), QStringLiteral("#1A2B3C"));
    EXPECT_EQ(Color::hexString(Color::fromHex(QStringLiteral("#11223344"))), QStringLiteral("#112233"));
    // 0.999 * 255 is 254.745. Cutting the fraction gives 254, or FE, where rounding would give FF.
    EXPECT_EQ(Color::hexString(QColor::fromRgbF(0.999f, 0.f, 1.f)), QStringLiteral("#FE00FF"));
    // An invalid colour prints as black, and the HSV one below is converted to RGB before it is
    // printed.
    EXPECT_EQ(Color::hexString(QColor()), QStringLiteral("#000000"));
    EXPECT_EQ(Color::hexString(QColor::fromHsv(0, 255, 255)), QStringLiteral("#FF0000"));
}

// Because printing truncates, a component that came back slightly below its byte would print one
// lower. Running through all 256 values shows that this happens to none of them.
TEST(ColorHexString, round_trips_every_byte)
{
    for (int v = 0; v < 256; ++v) {
        // The three channels mostly differ, so swapped ones would show: v = 16 gives #10EF08.
        const QString hex = QString::asprintf("#%02X%02X%02X", v, 255 - v, v / 2);
        ASSERT_EQ(Color::hexString(Color::fromHex(hex)), hex);
    }
}

} // namespace
