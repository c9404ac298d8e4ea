/*
 * Renders the console's reply and command pages in real HTMLCard widgets and checks that the cards
 * take the height their page reports. A test builds a page, shows it in a card and then polls,
 * because height messages and script results arrive through the event loop. The LaterPass and the
 * theme store are handed to the card by the test, so they are declared first and outlive it.
 * Screenshots are saved along the way when a folder is set.
 */
#include "RenderTestSupport.h"

#include "core/LaterPass.h"
#include "runtime/CardPage.h"
#include "runtime/ReplyCard.h"
#include "render/FullScreenHTML.h"
#include "render/HTMLCard.h"
#include "render/HTMLWebView.h"
#include "support/Screenshot.h"
#include "support/TestTheme.h"
#include "support/Wait.h"
#include "theme/ThemeStore.h"

#include <QDir>
#include <gtest/gtest.h>

#include <memory>

namespace vantle::test {
namespace {

// The cap of 2000 leaves room for a whole reply: a framed card clamped at its cap would stop
// matching its page's height. The width is set before showing, since the text wraps to it and so
// decides the height.
std::unique_ptr<HTMLCard> shown(const QString &page, ThemeStore &theme, LaterPass &later)
{
    auto card = std::make_unique<HTMLCard>(page, 2000, false, theme, later);
    card->resize(640, card->height());
    card->show();
    return card;
}

// An image with more than one colour in it: the page has drawn something.
bool painted(const QImage &image)
{
    // Only every fourth pixel each way is compared with the corner. An empty image runs no loop
    // and counts as not painted.
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            if (image.pixel(x, y) != image.pixel(0, 0))
                return true;
        }
    }
    return false;
}

void keepShot(HTMLCard &card, const QString &name)
{
    if (screenshotFolder().isEmpty())
        return;
    QImage shot;
    // The result is not checked: on a timeout the last grab is still saved, which shows what the
    // card looked like.
    waitUntil([&] {
        shot = card.grab().toImage();
        return painted(shot);
    });
    EXPECT_TRUE(saveScreenshot(shot, name));
}

// The height the page measures itself, which its height script reports.
double pageHeight(HTMLCard &card)
{
    return evaluate(card.webView()->page(), QStringLiteral("document.body.scrollHeight")).toDouble();
}

// The console's own reply page: its height script reaches the card, also
// when a code block is collapsed.
TEST(ConsoleCardRender, a_reply_card_sizes_itself_and_follows_a_collapsed_code_block)
{
    LaterPass later;
    TestTheme themeStore;
    const QString reply = QStringLiteral(
        "I built the landing page.\n  → checked the layout\n✓ all 12 tests pass\n"
        "@@TOOL@@ {\"name\":\"write_file\",\"path\":\"index.html\",\"result\":\"wrote 2 KB\"}\n"
        "@@TOOL@@ {\"name\":\"read_file\",\"path\":\"style.css\",\"ok\":false,\"result\":\"permission denied\"}\n"
        "```py title=main.py\nfor i in range(3):\n    print(i < 2 and 'a' or 'b')\n\n\n\n\n\n\n```\n"
        "@@ACTIONS@@ {\"actions\":[{\"id\":\"t\",\"label\":\"Run the tests\",\"description\":\"pytest "
        "-q\",\"kind\":\"tool\",\"tool\":\"run\"},"
        "{\"id\":\"d\",\"label\":\"Deploy to staging\",\"kind\":\"prompt\"}]}");
    auto card = shown(ReplyCard::renderAgentOutput(reply), themeStore, later);

    EXPECT_TRUE(HTMLCard::isChromeless(card->html()));
    ASSERT_TRUE(waitForLoad(card->webView()->page()));
    // Both sides are read on each poll, as the page can still change height after loading.
    ASSERT_TRUE(waitUntil([&] { return card->cardHeight() == pageHeight(*card); }, 15000)) << card->cardHeight();
    const double open = card->cardHeight();
    EXPECT_GT(open, 250);
    keepShot(*card, QStringLiteral("reply-card"));

    evaluate(card->webView()->page(), QStringLiteral("document.querySelector('details').open = false"));
    // With an open height of 300, say, this passes once the card drops below 240.
    ASSERT_TRUE(waitUntil([&] { return card->cardHeight() < open - 60; }, 30000))
        << card->cardHeight() << " of " << open;
}

TEST(ConsoleCardRender, a_command_card_and_the_default_tips_render)
{
    LaterPass later;
    TestTheme themeStore;
    auto command = shown(commandCard(QStringLiteral("ls"), QStringLiteral("ls: missing: No such file or directory")), themeStore,
                         later);
    ASSERT_TRUE(waitForLoad(command->webView()->page()));
    keepShot(*command, QStringLiteral("command-card"));
    // commandCard gets only the command and its output, so the err class has to follow from that
    // text.
    EXPECT_EQ(
        evaluate(command->webView()->page(), QStringLiteral("document.querySelector('pre').className")).toString(),
        QStringLiteral("body err"));

    auto tips = shown(ReplyCard::renderAgentOutput(QStringLiteral("Done.")), themeStore, later);
    ASSERT_TRUE(waitUntil([&] { return tips->cardHeight() > 60; }, 15000)) << tips->cardHeight();
    keepShot(*tips, QStringLiteral("reply-tips"));
}

} // namespace
} // namespace vantle::test
