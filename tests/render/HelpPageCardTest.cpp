#include "RenderTestSupport.h"

#include "core/ThemeStore.h"
#include "diagnostics/HelpEntry.h"
#include "diagnostics/HelpPage.h"
#include "render/HTMLCard.h"
#include "render/HTMLWebView.h"

#include <gtest/gtest.h>

using vantle::test::evaluate;
using vantle::test::waitForLoad;
using vantle::test::waitUntil;

namespace {

// The help page in a real card: its index opens a detail block in place and
// the card follows the page's height.
TEST(HelpPageCardTest, clicking_a_command_opens_its_details_and_the_card_follows_the_height)
{
    ThemeStore::shared().setTheme(AppTheme::matrix);
    QStringList commands;
    HTMLCard card(HelpPage::html(HelpEntry::all()), 20000, false, {[&](const QString &s) { commands << s; }, {}, {}});
    card.resize(600, card.height());
    card.show();
    QWebEnginePage *page = card.webView()->page();
    ASSERT_TRUE(waitForLoad(page));
    const auto shown = [&](const QString &id) {
        return evaluate(page, QStringLiteral("getComputedStyle(document.getElementById('%1')).display").arg(id))
            .toString();
    };
    const auto pageHeight = [&] { return evaluate(page, QStringLiteral("document.body.scrollHeight")).toDouble(); };
    const double indexHeight = pageHeight();
    ASSERT_TRUE(waitUntil([&] { return card.cardHeight() == indexHeight; }, 15000)) << card.cardHeight();
    EXPECT_EQ(shown(QStringLiteral("cmd-git")), QStringLiteral("none"));

    evaluate(page, QStringLiteral("document.querySelector(\"a[onclick^=\\\"show('git')\\\"]\").id='row-git'"));
    ASSERT_TRUE(vantle::test::clickElement(card.webView(), QStringLiteral("row-git")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("cmd-git")) == QStringLiteral("block"); }, 15000));
    EXPECT_EQ(shown(QStringLiteral("index")), QStringLiteral("none"));
    const double detailHeight = pageHeight();
    EXPECT_LT(detailHeight, indexHeight);
    EXPECT_TRUE(waitUntil([&] { return card.cardHeight() == detailHeight; }, 15000)) << card.cardHeight();
    // The link stayed in the page: no command was run for it.
    EXPECT_TRUE(commands.isEmpty());
}

} // namespace
