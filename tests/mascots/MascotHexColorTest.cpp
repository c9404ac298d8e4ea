#include "mascots/MascotHexColor.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(MascotHexColorTest, parses_six_and_eight_digits_and_falls_back_to_zero)
{
    struct Case
    {
        const char *text;
        QRgb rgb;
        int alpha;
    };
    const Case cases[] = {
        {"#FFF5E6", 0xFFF5E6, 255},
        {"#EEA1BA66", 0xEEA1BA, 0x66},
        {"#18244833", 0x182448, 0x33},
        {"#FFFFFF44", 0xFFFFFF, 0x44},
        {"#ffad60", 0xFFAD60, 255},
        {"#FFF", 0x000FFF, 255}, // no short form
        {"XFFAD60", 0xFFAD60, 255}, // the first character is dropped whatever it is
        {"#FFAD6G", 0, 255}, // no hex digit: black
        {"#EEA1BA6Z", 0, 0}, // ... or transparent at eight characters
        {"#", 0, 255},
        {"", 0, 255},
        {"#1FFFFFFFFFFFFFFFF", 0, 255}, // beyond 64 bits
        {"#FFFFFFFFFFFFFFFF", 0xFFFFFF, 255}, // exactly 64 bits: the low 24
        {"# FFFFFF", 0, 255}, // nothing trimmed
    };
    for (const Case &c : cases) {
        const QColor color = mascotHexColor(QString::fromLatin1(c.text));
        EXPECT_EQ(color.rgb() & 0xFFFFFF, c.rgb) << c.text;
        EXPECT_EQ(color.alpha(), c.alpha) << c.text;
    }
    EXPECT_NEAR(mascotHexColor(u"#EEA1BA66").alphaF(), 0.4, 1e-6);
}
