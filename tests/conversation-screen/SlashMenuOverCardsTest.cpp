/*
 * Checks by pixel colour that the slash command menu is opaque when it opens above a transcript
 * holding an HTML card. The test shows a two-line conversation, waits until the card's page has
 * its own drawing child, types a slash into the composer and grabs the menu once its transition is
 * over. Rows still inside the menu are then sampled near their right end and compared with the
 * theme's surface colour.
 */
#include "ScreenFixture.h"

#include "chrome/Transition.h"
#include "conversation-screen/Composer.h"
#include "conversation-screen/SlashCommandMenu.h"
#include "conversation-screen/TerminalView.h"
#include "conversation-screen/TranscriptList.h"
#include "render/HTMLCard.h"
#include "render/HTMLWebView.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

using SlashMenuOverCardsTest = ScreenFixture;

// How far apart two colours are, the largest of the three channel differences.
int distance(const QColor &a, const QColor &b)
{
    // With this measure a limit of 8 bounds each channel on its own: (30, 30, 30) against (36, 25,
    // 30) gives 6.
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

} // namespace

TEST_F(SlashMenuOverCardsTest, the_menu_over_a_conversation_with_cards_paints_its_rows_on_the_theme_surface)
{
    const TerminalLine card = TerminalLine::make(QStringLiteral("Result"), TerminalLine::Style::plain,
                                                 QStringLiteral("<html><body><p>Result</p></body></html>"));
    showLines({TerminalLine::make(QStringLiteral("$ agent check"), TerminalLine::Style::prompt), card});
    TerminalView view(model.get(), themeStore);
    view.resize(800, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto *cardView = view.transcript()->rowFor(card.id)->findChild<HTMLCard *>();
    ASSERT_NE(cardView, nullptr);
    // The page draws into a child of its own once it has loaded.
    ASSERT_TRUE(waitUntil([&] { return cardView->webView() && cardView->webView()->focusProxy() != nullptr; }, 15000));

    QTest::keyClicks(view.composer()->inputField(), QStringLiteral("/"));
    SlashCommandMenu *menu = view.composer()->slashMenu();
    // Visible is not enough: a grab during the transition could catch the menu before it has its
    // final look.
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible() && !Transition::isRunning(menu); }, 15000));
    saveShot(view, QStringLiteral("slash-menu-over-cards"));

    // The empty end of each row shows the menu's surface, nowhere black.
    const QImage picture = menu->grab().toImage();
    const QColor surface = Color::fromHex(themeStore.palette().surface);
    const QColor background = Color::fromHex(themeStore.palette().background);
    ASSERT_FALSE(menu->rows().isEmpty());
    int checked = 0;
    for (QAbstractButton *row : menu->rows()) {
        const QRect place(row->mapTo(menu, QPoint(0, 0)), row->size());
        if (!menu->rect().contains(place.center()))
            continue; // scrolled out of the menu
        // 24 pixels in from the right edge at half height: a 300x40 row at 0,0 is sampled at
        // 275,19.
        const QColor shown = picture.pixelColor(place.right() - 24, place.center().y());
        EXPECT_LE(distance(shown, surface), 8)
            << row->accessibleName().toStdString() << " shows " << shown.name().toStdString() << ", the surface is "
            << surface.name().toStdString() << " on a background of " << background.name().toStdString();
        ++checked;
    }
    // Without this count the test would pass even if every row had been skipped as scrolled out.
    EXPECT_GE(checked, 3);
}
