#include "RenderTestSupport.h"

#include "core/LaterPass.h"
#include "diagnostics/HelpEntry.h"
#include "diagnostics/HelpPage.h"
#include "render/HTMLCard.h"
#include "render/HTMLWebView.h"
#include "support/TestTheme.h"
#include "theme/ThemeStore.h"

#include <gtest/gtest.h>

using vantle::test::evaluate;
using vantle::test::waitForLoad;
using vantle::test::waitUntil;

namespace {

// The help page in a real card: the card takes the page's height and its
// index opens a detail block in place.
TEST(HelpPageCardTest, clicking_a_command_opens_its_details_in_place)
{
    LaterPass later;
    vantle::test::TestTheme themeStore;
    themeStore.setTheme(AppTheme::matrix);
    QStringList commands;
    HTMLCard card(HelpPage::html(HelpEntry::all()), 20000, false, themeStore, later, {[&](const QString &s) { commands << s; }, {}, {}});
    card.resize(600, card.height());
    card.show();
    QWebEnginePage *page = card.webView()->page();
    ASSERT_TRUE(waitForLoad(page));
    const auto shown = [&](const QString &id) {
        return evaluate(page, QStringLiteral("getComputedStyle(document.getElementById('%1')).display").arg(id))
            .toString();
    };
    const auto pageHeight = [&] { return evaluate(page, QStringLiteral("document.body.scrollHeight")).toDouble(); };
    // The page may still settle after loading: compare with its height now.
    double indexHeight = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            indexHeight = pageHeight();
            return card.cardHeight() == indexHeight;
        },
        15000))
        << card.cardHeight() << " / " << indexHeight;
    EXPECT_EQ(shown(QStringLiteral("cmd-git")), QStringLiteral("none"));

    evaluate(page, QStringLiteral("document.querySelector(\"a[onclick^=\\\"show('git')\\\"]\").id='row-git'"));
    ASSERT_TRUE(vantle::test::clickElement(card.webView(), QStringLiteral("row-git")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("cmd-git")) == QStringLiteral("block"); }, 15000));
    EXPECT_EQ(shown(QStringLiteral("index")), QStringLiteral("none"));
    // The details are shorter than the index, and the card follows the page.
    double detailsHeight = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            detailsHeight = pageHeight();
            return card.cardHeight() == detailsHeight;
        },
        15000))
        << card.cardHeight() << " / " << detailsHeight;
    EXPECT_LT(detailsHeight, indexHeight);
    // The link stayed in the page: no command was run for it.
    EXPECT_TRUE(commands.isEmpty());
}

} // namespace
