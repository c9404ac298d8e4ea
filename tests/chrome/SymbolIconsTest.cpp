#include "chrome/SymbolIcons.h"

#include <QImage>
#include <QPixmapCache>
#include <QThreadPool>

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

// A symbol drawn ahead on a worker is the one the window's thread would draw
// itself, at the asked ratio, faded or with white marks cut out alike.
TEST(SymbolIcons, prepared_symbols_match_those_drawn_on_use)
{
    struct Case
    {
        const char *name;
        const char *tint;
        double alpha;
        qreal ratio;
    };
    for (const Case &c : {Case{"folder", "#34c759", 1.0, 1.0}, Case{"xmark.circle.fill", "#ffffff", 0.6, 2.0},
                          Case{"gearshape", "#000000", 0.5, 1.5}}) {
        QColor color(QString::fromLatin1(c.tint));
        color.setAlphaF(c.alpha);
        const QString name = QString::fromLatin1(c.name);
        QPixmapCache::clear();
        const QPixmap drawn = SymbolIcons::pixmap(name, color, 18, c.ratio);
        ASSERT_FALSE(drawn.isNull()) << c.name;
        QPixmapCache::clear();
        SymbolIcons::prepare({{name, color, 18, c.ratio}});
        QThreadPool::globalInstance()->waitForDone();
        const QPixmap prepared = SymbolIcons::pixmap(name, color, 18, c.ratio);
        EXPECT_EQ(prepared.devicePixelRatio(), c.ratio) << c.name;
        EXPECT_EQ(prepared.toImage(), drawn.toImage()) << c.name;
    }
}
