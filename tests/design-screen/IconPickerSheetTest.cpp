/*
 * Exercises the icon picker dialog from outside, through its accessors, typed keys and clicks, and
 * checks what it shows and hands back. Tests that only look at tiles, labels or colours keep the
 * sheet on the stack. The two that follow a pick or a close use IconPickerSheet::present, whose
 * sheet deletes itself, so they watch it through a QPointer and wait for that to turn null. A pick
 * runs from tile click to callback to accepted dialog, in that order.
 */
#include "chrome/SheetChrome.h"
#include "chrome/WindowControls.h"
#include "design-screen/IconPickerSheet.h"
#include "design-screen/IconTile.h"
#include "support/Screenshot.h"
#include "support/TestTheme.h"
#include "theme/ThemeStore.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using vantle::test::saveScreenshot;

namespace {

// Returns a list rather than one name, so comparing it catches two marked tiles as well as none.
QStringList selectedSymbols(const IconPickerSheet &sheet)
{
    QStringList selected;
    for (const IconTile *tile : sheet.tiles())
        if (tile->isSelected())
            selected.append(tile->symbol());
    return selected;
}

} // namespace

TEST(IconPickerSheetTest, OpensWithTheWholeCatalogueAndItsHeader)
{
    vantle::test::TestTheme themeStore;
    QWidget window;
    IconPickerSheet sheet(QStringLiteral("lock.fill"), {}, themeStore, &window);
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_GE(sheet.minimumWidth(), 480);
    EXPECT_GE(sheet.minimumHeight(), 480);
    EXPECT_EQ(sheet.chrome()->titleLabel()->text(), "Choose an icon");
    ASSERT_NE(sheet.chrome()->windowControls(), nullptr);
    EXPECT_EQ(sheet.chrome()->windowControls()->buttons(),
              QList<WindowControls::Button>{WindowControls::Button::close});
    EXPECT_EQ(sheet.doneButton()->text(), "Done");
    EXPECT_EQ(sheet.searchField()->placeholderText(), "Search icons (e.g. lock, cart, star)");
    // The catalogue size is spelled out here and again where the query is cleared below; a changed
    // catalogue needs both numbers changed.
    EXPECT_EQ(sheet.tiles().size(), 97);
    EXPECT_EQ(sheet.noMatchLabel(), nullptr);
    EXPECT_EQ(selectedSymbols(sheet), QStringList{"lock.fill"});
}

TEST(IconPickerSheetTest, TypingNarrowsTheGridAndKeepsTheCurrentTileMarked)
{
    vantle::test::TestTheme themeStore;
    IconPickerSheet sheet(QStringLiteral("lock.fill"), {}, themeStore);
    // Capitals typed into the field itself cover both the wiring from field to grid and a match
    // that ignores case.
    QTest::keyClicks(sheet.searchField(), QStringLiteral("LOCK"));
    QStringList symbols;
    for (const IconTile *tile : sheet.tiles())
        symbols.append(tile->symbol());
    // Matching is by substring, so "arrow.clockwise" and "clock.fill" are found through the "lock"
    // inside "clock". Order counts in this comparison.
    EXPECT_EQ(symbols, (QStringList{"lock", "lock.fill", "lock.open.fill", "lock.shield.fill", "arrow.clockwise",
                                    "clock.fill"}));
    EXPECT_EQ(selectedSymbols(sheet), QStringList{"lock.fill"});

    // The leading blank is part of the query and is not trimmed, so nothing matches and the
    // message quotes it.
    sheet.setQuery(QStringLiteral(" lock"));
    EXPECT_TRUE(sheet.tiles().isEmpty());
    ASSERT_NE(sheet.noMatchLabel(), nullptr);
    EXPECT_TRUE(sheet.noMatchLabel()->text().startsWith(QStringLiteral("No icons match \" lock\" \u2014")));

    sheet.setQuery(QString());
    EXPECT_EQ(sheet.tiles().size(), 97);
    EXPECT_EQ(sheet.noMatchLabel(), nullptr);
}

TEST(IconPickerSheetTest, ATypedNameOutsideTheCatalogueMarksNoTile)
{
    vantle::test::TestTheme themeStore;
    IconPickerSheet sheet(QStringLiteral("Lock.Fill"), {}, themeStore);
    EXPECT_TRUE(selectedSymbols(sheet).isEmpty()) << "exact, case-sensitive comparison";
}

TEST(IconPickerSheetTest, SelectedTileIsOnTheSystemHighlightInWhite)
{
    vantle::test::TestTheme themeStore;
    IconPickerSheet sheet(QStringLiteral("cart.fill"), {}, themeStore);
    sheet.setQuery(QStringLiteral("cart"));
    // Stops the test before first() is called on an empty list; with one hit, that tile must be
    // the current "cart.fill".
    ASSERT_EQ(sheet.tiles().size(), 1);
    const IconTile *tile = sheet.tiles().first();
    EXPECT_EQ(tile->backgroundColour(), QApplication::palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(tile->symbolColour(), QColor(Qt::white));
    EXPECT_EQ(tile->size(), QSize(44, 44));
}

TEST(IconPickerSheetTest, ATileStoresItsNameBeforeTheSheetCloses)
{
    vantle::test::TestTheme themeStore;
    QWidget window;
    window.show();
    QStringList picked;
    bool openWhilePicked = false;
    // The callback captures this variable by reference and reads it only at the click, when
    // present() has returned and filled it in.
    IconPickerSheet *sheet = nullptr;
    sheet = IconPickerSheet::present(&window, themeStore, QStringLiteral("star"), [&](const QString &symbol) {
        picked.append(symbol);
        openWhilePicked = sheet->isVisible();
    });
    QPointer<IconPickerSheet> alive(sheet);
    sheet->setQuery(QStringLiteral("star"));
    ASSERT_EQ(sheet->tiles().size(), 1);
    QTest::mouseClick(sheet->tiles().first(), Qt::LeftButton);
    EXPECT_EQ(picked, QStringList{"star.fill"});
    EXPECT_TRUE(openWhilePicked);
    // Deletion is left to the event loop, so the sheet can still be asked for its result straight
    // after the click.
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 30000)); // closed and deleted
}

TEST(IconPickerSheetTest, DoneAndTheCloseCircleNeverPick)
{
    vantle::test::TestTheme themeStore;
    for (const bool viaDone : {true, false}) {
        QWidget window;
        window.show();
        int picks = 0;
        IconPickerSheet *sheet = IconPickerSheet::present(&window, themeStore, {}, [&](const QString &) { ++picks; });
        QPointer<IconPickerSheet> alive(sheet);
        if (viaDone)
            sheet->doneButton()->click();
        else
            sheet->chrome()->windowControls()->buttonWidget(WindowControls::Button::close)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 30000));
        // Counted after the sheet is gone, so a pick made while closing would show up too.
        EXPECT_EQ(picks, 0);
    }
}

TEST(IconPickerSheetTest, ScreenshotsInADarkAndALightTheme)
{
    vantle::test::TestTheme themeStore;
    const AppTheme before = themeStore.theme();
    for (const AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        themeStore.setTheme(theme);
        IconPickerSheet sheet(QStringLiteral("star.fill"), {}, themeStore);
        sheet.resize(560, 1500);
        sheet.show();
        // Handles the pending show and layout events before the picture is taken.
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(sheet, QStringLiteral("icon-picker-%1").arg(rawValue(theme))));
    }
    themeStore.setTheme(before);
}
