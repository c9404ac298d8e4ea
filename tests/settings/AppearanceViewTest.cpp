#include "chrome/SettingsRow.h"
#include "config/AccountScope.h"
#include "settings/AppearanceView.h"
#include "support/QtPrinters.h"
#include "support/TestTheme.h"
#include "theme/AppTextSize.h"
#include "theme/Color.h"
#include "theme/Theme.h"
#include "theme/ThemeStore.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

int checkedThemes(const AppearanceView &page)
{
    int n = 0;
    for (AppTheme theme : allAppThemes())
        n += page.themeRow(theme)->showsCheckmark() ? 1 : 0;
    return n;
}

int checkedFonts(const AppearanceView &page)
{
    int n = 0;
    for (AppFont font : allAppFonts())
        n += page.fontRow(font)->showsCheckmark() ? 1 : 0;
    return n;
}

TEST(AppearanceView, a_tap_restyles_the_page_at_once_and_moves_the_single_checkmark)
{
    vantle::test::TestTheme theme;
    theme.setTheme(AppTheme::matrix);
    AppearanceView page(theme);
    page.resize(900, 1600);
    page.show();
    ASSERT_EQ(checkedThemes(page), 1);
    ASSERT_EQ(checkedFonts(page), 1);

    QTest::mouseClick(page.themeRow(AppTheme::light), Qt::LeftButton);

    const Palette light = Palette::forTheme(AppTheme::light);
    EXPECT_EQ(theme.theme(), AppTheme::light);
    EXPECT_EQ(page.palette().color(QPalette::Window), Color::fromHex(light.background));
    EXPECT_EQ(page.previewLines().at(2)->palette().color(QPalette::WindowText), Color::fromHex(light.plain));
    EXPECT_TRUE(page.themeRow(AppTheme::light)->showsCheckmark());
    EXPECT_EQ(checkedThemes(page), 1);

    // Tapping the chosen row again keeps it chosen.
    QTest::mouseClick(page.themeRow(AppTheme::light), Qt::LeftButton);
    EXPECT_TRUE(page.themeRow(AppTheme::light)->showsCheckmark());

    QTest::mouseClick(page.fontRow(AppFont::courier), Qt::LeftButton);
    EXPECT_EQ(theme.font(), AppFont::courier);
    EXPECT_TRUE(page.fontRow(AppFont::courier)->showsCheckmark());
    EXPECT_EQ(checkedFonts(page), 1);
}

TEST(AppearanceView, text_size_scales_the_preview_lines_but_not_the_font_samples)
{
    vantle::test::TestTheme theme;
    AppearanceView page(theme);
    page.resize(900, 1600);
    page.show();
    for (AppTextSize size : allAppTextSizes()) {
        QTest::mouseClick(page.textSizeButton(size), Qt::LeftButton);
        EXPECT_EQ(theme.textSize(), size);
        EXPECT_TRUE(page.textSizeButton(size)->isChecked());
        for (QLabel *line : page.previewLines())
            EXPECT_DOUBLE_EQ(line->font().pointSizeF(), baseSize(size)) << rawValue(size).toStdString();
        EXPECT_DOUBLE_EQ(page.fontRow(AppFont::menlo)->titleLabel()->font().pointSizeF(), AppearanceView::SampleSize);
    }
    QTest::mouseClick(page.fontRow(AppFont::systemSans), Qt::LeftButton);
    EXPECT_EQ(page.previewLines().first()->font().families(), appFont(AppFont::systemSans, 13).families());
}

TEST(AppearanceView, choices_persist_per_account_across_a_store_restart)
{
    const QString first = activeAccountScope();
    {
        vantle::test::TestTheme theme;
        AppearanceView page(theme);
        page.resize(900, 1600);
        page.show();
        QTest::mouseClick(page.themeRow(AppTheme::ocean), Qt::LeftButton);
        QTest::mouseClick(page.textSizeButton(AppTextSize::large), Qt::LeftButton);
    }
    vantle::test::TestTheme restarted;
    EXPECT_EQ(restarted.theme(), AppTheme::ocean);
    EXPECT_EQ(restarted.textSize(), AppTextSize::large);

    setActiveAccountScope(restarted.scope(), QStringLiteral("second-account"));
    EXPECT_EQ(restarted.theme(), AppTheme::matrix) << "another account keeps its own appearance";
    AppearanceView page(restarted);
    EXPECT_TRUE(page.themeRow(AppTheme::matrix)->showsCheckmark());
    setActiveAccountScope(restarted.scope(), first);
    EXPECT_EQ(restarted.theme(), AppTheme::ocean);
    EXPECT_TRUE(page.themeRow(AppTheme::ocean)->showsCheckmark()) << "the page follows the account";
}

} // namespace
