/*
 * Checks the app's appearance from its fixed tables up to the stored choice: palettes, the CSS
 * root block, the appearance key, fonts, and the store that saves theme, font and text size per
 * account scope. The tables at the top hold the expected values, and the CSS test crosses them to
 * cover each combination. Tests of stored values write to the scoped defaults, directly or through
 * a store, and read them back through the functions called without arguments. The fresh-profile
 * cases need a guest scope in which nothing has been stored.
 */
#include "config/AccountScope.h"
#include "platform/UserDefaults.h"
#include "support/QtPrinters.h"
#include "support/TestTheme.h"
#include "theme/Color.h"
#include "theme/Palette.h"
#include "theme/Theme.h"
#include "theme/ThemeStore.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The fixed palette table, one row per theme in declaration order.
struct PaletteRow
{
    // Pairs a theme with the palette that Palette::forTheme must return for it.
    AppTheme theme;
    Palette palette;
};

// The rows are built on the first call and live until the program ends, so the returned reference
// stays valid. Palettes are filled by position: accent, info, error, plain, background, surface,
// border, the two ends of the header gradient, then the dark flag. Nine of these are texts, so a
// changed member order would still compile and put colours in the wrong place.
const std::vector<PaletteRow> &paletteTable()
{
    static const std::vector<PaletteRow> rows = {
        {AppTheme::matrix,
         {"#30d158", "#64d2ff", "#ff453a", "#f2f2f2", "#000000", "#141414", "#2a2a2a", "#00734d", "#004d73", true}},
        {AppTheme::amber,
         {"#ffb000", "#ffd479", "#ff6b5a", "#f5ecd8", "#0d0a00", "#1a1400", "#3a2f10", "#6b4a00", "#3d2b00", true}},
        {AppTheme::ocean,
         {"#4aa3ff", "#7fdbff", "#ff6b6b", "#eef4fb", "#070c12", "#111a24", "#22303f", "#0d3b66", "#134e6f", true}},
        {AppTheme::light,
         {"#0a7f4f", "#0b6ea8", "#c0392b", "#1c1c1e", "#f6f6f4", "#ffffff", "#d8d8d4", "#0a7f4f", "#0b5e88", false}},
        {AppTheme::contrast,
         {"#56b4e9", "#f0e442", "#d55e00", "#ffffff", "#000000", "#0f0f0f", "#4d4d4d", "#004c6d", "#00344d", true}},
    };
    return rows;
}

// The font lists exactly as they must appear after --mono in the CSS, including the single quotes
// around the family name that contains a space.
const std::map<AppFont, QString> fontStacks = {
    {AppFont::systemMono, QStringLiteral("ui-monospace,SFMono-Regular,Menlo,monospace")},
    {AppFont::menlo, QStringLiteral("Menlo,ui-monospace,monospace")},
    {AppFont::courier, QStringLiteral("'Courier New',Courier,ui-monospace,monospace")},
    {AppFont::systemSans, QStringLiteral("-apple-system,system-ui,sans-serif")},
};

// The first text is the --fs value and the second --fs-prose, one pixel larger. They are kept as
// text because the CSS must show one decimal even for whole numbers, as in "12.0".
const std::map<AppTextSize, std::pair<QString, QString>> sizeTexts = {
    {AppTextSize::small, {QStringLiteral("12.0"), QStringLiteral("13.0")}},
    {AppTextSize::medium, {QStringLiteral("13.5"), QStringLiteral("14.5")}},
    {AppTextSize::large, {QStringLiteral("16.0"), QStringLiteral("17.0")}},
};

// Writes raw text under a key of the active scope without going through ThemeStore, so a test can
// also store values that no enum has.
void storeScoped(const char *key, const QString &value)
{
    scopedDefaults().setValue(QString::fromLatin1(key), value);
}

TEST(Palette, every_theme_matches_the_table)
{
    // Ties the table to the enum: a sixth theme fails here until it gets a row of its own.
    ASSERT_EQ(allAppThemes().size(), 5);
    for (const PaletteRow &row : paletteTable()) {
        EXPECT_EQ(Palette::forTheme(row.theme), row.palette) << rawValue(row.theme).toStdString();
        // The table is written in lower case and the printer gives upper case, hence toUpper. A
        // malformed entry wouldn't survive the round trip.
        for (const QString &hex : {row.palette.accent, row.palette.background, row.palette.headerEnd})
            EXPECT_EQ(Color::hexString(Color::fromHex(hex)), hex.toUpper());
    }
}

// Indentation and line breaks are part of the comparison, so a change of layout alone fails here.
// The same text must come from explicit arguments and from an empty profile.
TEST(ThemeCSS, fresh_account_block_is_byte_exact)
{
    const QString expected
        = QStringLiteral("  :root { color-scheme: dark;\n"
                         "          --bg:#000000; --surface:#141414; --border:#2a2a2a;\n"
                         "          --fg:#f2f2f2; --accent:#30d158; --info:#64d2ff; --err:#ff453a;\n"
                         "          --dim:#9aa0a6;\n"
                         "          --mono:ui-monospace,SFMono-Regular,Menlo,monospace; --fs:13.5px;\n"
                         "          --fs-prose:14.5px; }");
    EXPECT_EQ(themeCSSRootBlock(AppTheme::matrix, AppFont::systemMono, AppTextSize::medium), expected);
    EXPECT_EQ(themeCSSRootBlock(), expected) << "a fresh profile reads the fallbacks";
    EXPECT_EQ(appearanceKey(), QStringLiteral("matrix-systemMono-medium"));
}

TEST(ThemeCSS, every_theme_font_and_size_combination)
{
    // Counts the inner passes, so that a lost row in one of the tables shames no smaller product:
    // five themes, four fonts and three sizes must give 60.
    int combinations = 0;
    for (const PaletteRow &row : paletteTable()) {
        for (const auto &[font, stack] : fontStacks) {
            for (const auto &[size, texts] : sizeTexts) {
                const Palette &p = row.palette;
                // The block is put together here from the tables. The --dim colour isn't part of
                // the palette; it depends solely on whether the theme is dark.
                const QString expected
                    = "  :root { color-scheme: " + QString::fromLatin1(p.isDark ? "dark" : "light") + ";\n"
                      + "          --bg:" + p.background + "; --surface:" + p.surface + "; --border:" + p.border + ";\n"
                      + "          --fg:" + p.plain + "; --accent:" + p.accent + "; --info:" + p.info + "; --err:"
                      + p.error + ";\n" + "          --dim:" + QString::fromLatin1(p.isDark ? "#9aa0a6" : "#5f6368")
                      + ";\n" + "          --mono:" + stack + "; --fs:" + texts.first + "px;\n"
                      + "          --fs-prose:" + texts.second + "px; }";
                EXPECT_EQ(themeCSSRootBlock(row.theme, font, size), expected);
                EXPECT_EQ(appearanceKey(row.theme, font, size),
                          rawValue(row.theme) + '-' + rawValue(font) + '-' + rawValue(size));
                ++combinations;
            }
        }
    }
    EXPECT_EQ(combinations, 5 * 4 * 3);
}

TEST(ThemeCSS, worked_examples)
{
    // Literal expectations, independent of the string building in the combination test above.
    const QStringList light = themeCSSRootBlock(AppTheme::light, AppFont::menlo, AppTextSize::small).split('\n');
    // Stops the test here if the block has another number of lines, because the checks below index
    // into the list.
    ASSERT_EQ(light.size(), 6);
    EXPECT_EQ(light[0], QStringLiteral("  :root { color-scheme: light;"));
    EXPECT_EQ(light[3], QStringLiteral("          --dim:#5f6368;"));

    const QStringList contrast
        = themeCSSRootBlock(AppTheme::contrast, AppFont::courier, AppTextSize::large).split('\n');
    ASSERT_EQ(contrast.size(), 6);
    EXPECT_EQ(contrast[1], QStringLiteral("          --bg:#000000; --surface:#0f0f0f; --border:#4d4d4d;"));
    EXPECT_EQ(contrast[4],
              QStringLiteral("          --mono:'Courier New',Courier,ui-monospace,monospace; --fs:16.0px;"));
    EXPECT_EQ(contrast[5], QStringLiteral("          --fs-prose:17.0px; }"));
    EXPECT_EQ(appearanceKey(AppTheme::ocean, AppFont::courier, AppTextSize::large),
              QStringLiteral("ocean-courier-large"));
}

TEST(ThemeCSS, stored_block_follows_the_stored_values)
{
    storeScoped(ThemeStore::ThemeKey, QStringLiteral("ocean"));
    storeScoped(ThemeStore::FontKey, QStringLiteral("courier"));
    storeScoped(ThemeStore::TextSizeKey, QStringLiteral("large"));

    // The calls without arguments must read the defaults at the time of the call; no ThemeStore
    // exists in this test.
    EXPECT_EQ(appearanceKey(), QStringLiteral("ocean-courier-large"));
    EXPECT_EQ(themeCSSRootBlock(), themeCSSRootBlock(AppTheme::ocean, AppFont::courier, AppTextSize::large));
}

TEST(ThemeStored, unrecognised_values_fall_back)
{
    // None of these three is a valid raw value. "Matrix" fails on its capital letter alone, since
    // matching is case-sensitive.
    storeScoped(ThemeStore::ThemeKey, QStringLiteral("Matrix"));
    storeScoped(ThemeStore::FontKey, QStringLiteral("mono"));
    storeScoped(ThemeStore::TextSizeKey, QStringLiteral("huge"));
    EXPECT_EQ(storedAppTheme(), AppTheme::matrix);
    EXPECT_EQ(storedAppFont(), AppFont::systemMono);
    EXPECT_EQ(storedAppTextSize(), AppTextSize::medium);

    // Each setting falls back on its own: an empty theme gives matrix while the valid font beside
    // it is still honoured.
    storeScoped(ThemeStore::ThemeKey, QString());
    storeScoped(ThemeStore::FontKey, QStringLiteral("menlo"));
    EXPECT_EQ(storedAppTheme(), AppTheme::matrix);
    EXPECT_EQ(storedAppFont(), AppFont::menlo);
}

// The point size is the scale times the base of the chosen text size, which is 12, 13.5 or 16.
// Small at 0.85 gives 10.2, compared with a tolerance because 0.85 has no exact binary form;
// medium at 2.0 gives exactly 27.
TEST(ThemeFont, sizes_are_scale_times_base)
{
    vantle::test::TestTheme store;
    store.setTextSize(AppTextSize::large);
    EXPECT_DOUBLE_EQ(store.font(1.0).pointSizeF(), 16.0);
    store.setTextSize(AppTextSize::small);
    EXPECT_NEAR(store.font(0.85).pointSizeF(), 10.2, 1e-9);
    store.setTextSize(AppTextSize::medium);
    EXPECT_DOUBLE_EQ(store.font(2.0).pointSizeF(), 27.0);
}

TEST(ThemeFont, families_stand_in_for_the_missing_faces)
{
    // QFontInfo describes the face that was actually resolved, whereas QFont would just repeat the
    // requested family. The names below therefore depend on DejaVu and Liberation fonts being
    // available.
    for (AppFont font : {AppFont::systemMono, AppFont::menlo, AppFont::courier})
        EXPECT_TRUE(QFontInfo(appFont(font, 12)).fixedPitch()) << rawValue(font).toStdString();
    EXPECT_EQ(QFontInfo(appFont(AppFont::menlo, 12)).family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(QFontInfo(appFont(AppFont::courier, 12)).family(), QStringLiteral("Liberation Mono"));
    EXPECT_FALSE(QFontInfo(appFont(AppFont::systemSans, 12)).fixedPitch());
}

// Whatever the machine's fontconfig calls "monospace" or "sans-serif", a face
// of the wrong kind gives way to the packaged one, at the same size.
TEST(ThemeFont, a_face_of_the_wrong_kind_gives_way_to_the_packaged_one)
{
    struct Case
    {
        const char *name;
        // The function under test, either fixedPitchFont or proportionalFont. It also tells the
        // last check of the loop which pitch to expect.
        QFont (*pick)(const QFont &);
        QString requested;
        QString resolved;
    };
    // Two rows ask for a face of the wrong kind and must get a DejaVu replacement; the other two
    // already have the right kind and must keep their family.
    const Case cases[] = {
        {"proportional face asked to be fixed", fixedPitchFont, QStringLiteral("DejaVu Sans"),
         QStringLiteral("DejaVu Sans Mono")},
        {"fixed face stays fixed", fixedPitchFont, QStringLiteral("Liberation Mono"),
         QStringLiteral("Liberation Mono")},
        {"fixed face asked to be proportional", proportionalFont, QStringLiteral("Liberation Mono"),
         QStringLiteral("DejaVu Sans")},
        {"proportional face stays", proportionalFont, QStringLiteral("Liberation Sans"),
         QStringLiteral("Liberation Sans")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFont requested(c.requested);
        // A fractional size shows that a replaced face keeps the exact point size and isn't
        // rounded.
        requested.setPointSizeF(11.5);
        const QFont picked = c.pick(requested);
        EXPECT_EQ(QFontInfo(picked).family(), c.resolved);
        EXPECT_DOUBLE_EQ(picked.pointSizeF(), 11.5);
        EXPECT_EQ(QFontInfo(picked).fixedPitch(), c.pick == fixedPitchFont);
    }
}

TEST(ThemeColours, ns_color_from_hex)
{
    EXPECT_EQ(nsColorFromHex(QStringLiteral("#30d158")), nsColorFromHex(QStringLiteral("30d158")));
    EXPECT_EQ(nsColorFromHex(QStringLiteral("#30d158")).rgba(), qRgba(0x30, 0xd1, 0x58, 255));
    // Unlike Color::fromHex, this parser has no opacity form. It keeps the low 24 bits, so the
    // leading 11 drops out and the colour is opaque.
    EXPECT_EQ(nsColorFromHex(QStringLiteral("#11223344")).rgba(), qRgba(0x22, 0x33, 0x44, 255));
    EXPECT_EQ(nsColorFromHex(QStringLiteral("nothing")).rgba(), qRgba(0, 0, 0, 255));
    // The text is read as the number 0x000fff, which gives red 0, green 0x0f and blue 0xff instead
    // of white.
    EXPECT_EQ(nsColorFromHex(QStringLiteral("#fff")).rgba(), qRgba(0, 0x0f, 0xff, 255)) << "no short form here";
}

TEST(ThemeStore, fresh_profile_loads_fallbacks_and_writes_nothing)
{
    vantle::test::TestTheme store;
    EXPECT_EQ(store.theme(), AppTheme::matrix);
    EXPECT_EQ(store.font(), AppFont::systemMono);
    EXPECT_EQ(store.textSize(), AppTextSize::medium);
    // Loading must not write the fallbacks back, so a fresh profile remains distinguishable from
    // one where the defaults were chosen.
    EXPECT_TRUE(scopedDefaults().keys().isEmpty());
    EXPECT_EQ(scopedDefaults().name(), QStringLiteral("scope.guest"));
}

TEST(ThemeStore, assignments_persist_across_a_restart)
{
    {
        vantle::test::TestTheme store;
        QSignalSpy themeSpy(&store, &ThemeStore::themeChanged);
        QSignalSpy anySpy(&store, &ThemeStore::appearanceChanged);
        store.setTheme(AppTheme::amber);
        store.setFont(AppFont::courier);
        store.setTextSize(AppTextSize::small);
        // Repeats the current theme and must emit nothing: the theme signal stays at one, and the
        // general signal at three, one for each real change.
        store.setTheme(AppTheme::amber);
        EXPECT_EQ(themeSpy.count(), 1);
        EXPECT_EQ(anySpy.count(), 3);
        EXPECT_EQ(store.palette(), Palette::forTheme(AppTheme::amber));
    }
    EXPECT_EQ(scopedDefaults().value(QStringLiteral("appearance.theme")), QStringLiteral("amber"));

    // The first store is already destroyed here, so the second one has to load its values from the
    // defaults and can't share state with it.
    UserDefaults::reopenAllForTesting();
    vantle::test::TestTheme restarted;
    EXPECT_EQ(restarted.theme(), AppTheme::amber);
    EXPECT_EQ(restarted.font(), AppFont::courier);
    EXPECT_EQ(restarted.textSize(), AppTextSize::small);
}

// systemMono is already the current font, yet the assignment must write its key. The theme key
// stays absent, because a setter stores just its own setting.
TEST(ThemeStore, assigning_an_unchanged_value_still_stores_it)
{
    vantle::test::TestTheme store;
    store.setFont(AppFont::systemMono);
    EXPECT_EQ(scopedDefaults().value(QStringLiteral("appearance.font")), QStringLiteral("systemMono"));
    EXPECT_FALSE(scopedDefaults().contains(QStringLiteral("appearance.theme")));
}

TEST(ThemeStore, header_gradient_runs_from_start_to_end)
{
    vantle::test::TestTheme store;
    store.setTheme(AppTheme::ocean);
    const QLinearGradient gradient = store.headerGradient();
    ASSERT_EQ(gradient.stops().size(), 2);
    EXPECT_EQ(gradient.stops().first().second, Color::fromHex(QStringLiteral("#0d3b66")));
    EXPECT_EQ(gradient.stops().last().second, Color::fromHex(QStringLiteral("#134e6f")));
    // The gradient is horizontal: x grows from start to end while y stays the same.
    EXPECT_LT(gradient.start().x(), gradient.finalStop().x());
    EXPECT_EQ(gradient.start().y(), gradient.finalStop().y());
}

// The guest scope holds light and large when the account changes. The new scope has nothing
// stored, so the store takes the fallbacks and, unlike on a fresh load, writes all three into that
// scope. Returning to the guest scope must find its values untouched.
TEST(ThemeStore, scope_change_reloads_and_writes_the_new_scope)
{
    vantle::test::TestTheme store;
    store.setTheme(AppTheme::light);
    store.setTextSize(AppTextSize::large);
    // Created after the assignments, so it counts just the change from light to matrix caused by
    // the switch.
    QSignalSpy themeSpy(&store, &ThemeStore::themeChanged);

    setActiveAccountScope(store.scope(), QStringLiteral("acct-7"));

    EXPECT_EQ(themeSpy.count(), 1);
    EXPECT_EQ(store.theme(), AppTheme::matrix);
    EXPECT_EQ(store.textSize(), AppTextSize::medium);
    UserDefaults &suite = UserDefaults::suite(QStringLiteral("scope.acct-7"));
    EXPECT_EQ(suite.value(QStringLiteral("appearance.theme")), QStringLiteral("matrix"));
    EXPECT_EQ(suite.value(QStringLiteral("appearance.font")), QStringLiteral("systemMono"));
    EXPECT_EQ(suite.value(QStringLiteral("appearance.textSize")), QStringLiteral("medium"));
    // The functions without arguments follow the active scope too, and must agree with the store
    // after the switch.
    EXPECT_EQ(themeCSSRootBlock(), themeCSSRootBlock(AppTheme::matrix, AppFont::systemMono, AppTextSize::medium));

    // An empty account name selects the guest scope again.
    setActiveAccountScope(store.scope(), QString());
    EXPECT_EQ(store.theme(), AppTheme::light);
    EXPECT_EQ(store.textSize(), AppTextSize::large);
    EXPECT_EQ(appearanceKey(), QStringLiteral("light-systemMono-large"));
}

} // namespace
