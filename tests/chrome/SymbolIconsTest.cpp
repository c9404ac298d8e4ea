#include "chrome/SymbolIcons.h"

#include <QImage>

#include <gtest/gtest.h>

// A white mark drawn on a filled symbol is cut out of it, so the mark reads
// in every tint, white included; a symbol without white marks draws whole.
TEST(SymbolIcons, white_marks_are_cut_out_in_any_tint)
{
    struct Case
    {
        const char *tint;
        double alpha;
    };
    for (const Case &tint : {Case{"#ffffff", 1.0}, Case{"#34c759", 1.0}, Case{"#000000", 0.5}}) {
        QColor color(QString::fromLatin1(tint.tint));
        color.setAlphaF(tint.alpha);
        const QImage disc = SymbolIcons::pixmap(QStringLiteral("xmark.circle.fill"), color, 48, 1.0).toImage();
        ASSERT_FALSE(disc.isNull()) << tint.tint;
        // The cross passes through the centre; the disc's top holds no mark.
        EXPECT_LT(qAlpha(disc.pixel(24, 24)), 40) << tint.tint;
        const QColor top = disc.pixelColor(24, 8);
        EXPECT_NEAR(top.alphaF(), tint.alpha, 0.02) << tint.tint;
        EXPECT_EQ(top.rgb() & 0xffffff, color.rgb() & 0xffffff) << tint.tint;
    }
}
