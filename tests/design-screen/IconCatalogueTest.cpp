/*
 * Checks the icon catalogue: its fixed content, its search and the line shown when nothing
 * matches. The search returns categories reduced to their matching symbols, and a helper flattens
 * them to one text line each, so a whole result can be compared at once. A blank query gives the
 * full catalogue.
 */
#include "chrome/SymbolIcons.h"
#include "design-screen/IconCatalogue.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// "Title: a b c" per shown category.
QStringList shown(const QString &query)
{
    // Categories without a match are expected to be absent from the result, so they add no line
    // and a search without matches gives an empty list.
    QStringList lines;
    for (const IconCategory &category : IconCatalogue::filtered(query))
        lines.append(category.title + QStringLiteral(": ") + category.symbols.join(QLatin1Char(' ')));
    return lines;
}

} // namespace

TEST(IconCatalogueTest, NinetySevenDistinctSymbolsInEightGroupsThatAllDraw)
{
    const QList<IconCategory> &all = IconCatalogue::categories();
    QStringList titles;
    QList<qsizetype> counts;
    QSet<QString> names;
    for (const IconCategory &category : all) {
        titles.append(category.title);
        counts.append(category.symbols.size());
        for (const QString &symbol : category.symbols) {
            // The set drops repeats. The group sizes checked below add up to 97, so a set of 97
            // names proves that no symbol occurs twice, even in different groups.
            names.insert(symbol);
            EXPECT_TRUE(SymbolIcons::has(symbol)) << symbol.toStdString();
        }
    }
    EXPECT_EQ(titles, (QStringList{"People & Account", "Security", "Communication", "Actions & Controls",
                                   "Media & Files", "Status & Feedback", "Commerce & Data", "Navigation & Layout"}));
    EXPECT_EQ(counts, (QList<qsizetype>{12, 11, 11, 23, 12, 10, 10, 8}));
    EXPECT_EQ(names.size(), 97);
    EXPECT_EQ(all.first().symbols.first(), "person");
    EXPECT_EQ(all.last().symbols.last(), "sidebar.left");
}

TEST(IconCatalogueTest, FilterTable)
{
    struct Case
    {
        const char *query;
        QStringList expected;
    };
    // Matching ignores case and finds the text anywhere in a name, not just at the start of a
    // word: "lock" also finds arrow.clockwise and clock.fill, because "clock" contains it.
    const Case cases[] = {
        {"lock",
         {"Security: lock lock.fill lock.open.fill lock.shield.fill", "Actions & Controls: arrow.clockwise",
          "Navigation & Layout: clock.fill"}},
        {"LOCK",
         {"Security: lock lock.fill lock.open.fill lock.shield.fill", "Actions & Controls: arrow.clockwise",
          "Navigation & Layout: clock.fill"}},
        {"cart", {"Commerce & Data: cart.fill"}},
        {"arrow",
         {"Actions & Controls: arrow.up.right arrow.right arrow.clockwise",
          "Media & Files: square.and.arrow.up square.and.arrow.down"}},
        {" lock", {}}, // blanks stay in the needle once the query is not blank
        {"security", {}}, // titles are not searched
    };
    for (const Case &c : cases)
        EXPECT_EQ(shown(QString::fromUtf8(c.query)), c.expected) << c.query;
}

TEST(IconCatalogueTest, BlankQueriesShowTheWholeCatalogue)
{
    // Covers a null string, spaces alone and a tab mixed with a space.
    for (const QString &blank : {QString(), QStringLiteral("   "), QStringLiteral("\t ")}) {
        const QList<IconCategory> all = IconCatalogue::filtered(blank);
        ASSERT_EQ(all.size(), 8);
        qsizetype symbols = 0;
        for (const IconCategory &category : all)
            symbols += category.symbols.size();
        EXPECT_EQ(symbols, 97);
    }
}

TEST(IconCatalogueTest, NoMatchLineQuotesTheQueryAsTyped)
{
    EXPECT_EQ(
        IconCatalogue::noMatchText(QStringLiteral(" lock")),
        QStringLiteral("No icons match \" lock\" \u2014 you can still type an exact symbol name in the field next "
                       "to the picker."));
}
