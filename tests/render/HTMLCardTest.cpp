/*
 * Checks HTMLCard from the page through to the widget: sizing from height messages, links handed
 * to handlers, header buttons, themes, recovery when the renderer process dies, and the limit on
 * page length. The fixture owns the LaterPass and the theme store its cards use, and showCard
 * makes the visible card that many tests start from. Such a test acts on the page or the card and
 * polls until the effect arrives, as the two talk asynchronously. Where a link should do nothing,
 * a later fill link is clicked, and its arrival marks the point at which the earlier ones are
 * settled.
 */
#include "RenderTestSupport.h"

#include "core/LaterPass.h"
#include "render/FullScreenHTML.h"
#include "render/HTMLCard.h"
#include "render/HTMLWebView.h"
#include "render/WebPage.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TestTheme.h"
#include "theme/ThemeStore.h"

#include <QDir>
#include <QToolButton>
#include <gtest/gtest.h>

using vantle::test::evaluate;
using vantle::test::reportingCardPage;
using vantle::test::saveScreenshot;
using vantle::test::waitForLoad;
using vantle::test::waitUntil;

namespace {

// One list per handler, in arrival order, so a link that reaches the wrong handler shows up as
// well as one that reaches none.
struct Calls
{
    QStringList commands, fills, actions;
};

// The handlers keep a reference to calls, so it must outlive the card; the tests declare it first.
// The order in the braces is command, fill, act.
HTMLCard::Handlers recordInto(Calls &calls)
{
    return {[&](const QString &s) { calls.commands << s; }, [&](const QString &s) { calls.fills << s; },
            [&](const QString &s) { calls.actions << s; }};
}

// Test bodies hold their cards as locals, which are gone before the fixture's members are
// destroyed, so a card never outlives the theme store or the LaterPass it was given.
class HTMLCardTest : public ::testing::Test
{
protected:
    LaterPass later;
    vantle::test::TestTheme themeStore;

    // The first palette check in the theme test relies on this starting theme.
    void SetUp() override { themeStore.setTheme(AppTheme::matrix); }

    // Defaults to a framed card capped at 620 with no handlers. The fixed width of 600 keeps text
    // wrapping, and with it the page height, the same between tests.
    std::unique_ptr<HTMLCard> showCard(const QString &html, double maxHeight = 620, bool flush = false,
                                       HTMLCard::Handlers handlers = {})
    {
        auto card = std::make_unique<HTMLCard>(html, maxHeight, flush, themeStore, later, std::move(handlers));
        card->resize(600, card->height());
        card->show();
        return card;
    }
};

TEST_F(HTMLCardTest, sizes_itself_from_the_page_height_message_also_after_a_details_toggle)
{
    // The fixed heights give 180 + 20 = 200 px while the details are closed and 500 once they are
    // open; the checks below use both as lower bounds.
    auto card = showCard(reportingCardPage(QStringLiteral("<div style=\"height:180px\">top</div>"
                                                          "<details><summary style=\"height:20px\">more</summary>"
                                                          "<div style=\"height:300px\">hidden</div></details>")));
    // Checked before waiting on anything: until a height message arrives the card keeps
    // StartHeight.
    EXPECT_EQ(card->cardHeight(), HTMLCard::StartHeight);
    QWebEnginePage *page = card->webView()->page();
    // What the page measures itself: the summary's line may stand out of its
    // 20 px by a pixel or two, depending on the monospaced face.
    const auto measured = [&] { return evaluate(page, QStringLiteral("document.body.scrollHeight")).toDouble(); };
    ASSERT_TRUE(waitForLoad(page));
    const double closed = measured();
    EXPECT_GE(closed, 200);
    ASSERT_TRUE(waitUntil([&] { return card->cardHeight() == closed; }, 15000))
        << card->cardHeight() << " for " << closed;
    EXPECT_EQ(card->height(), closed);
    EXPECT_FALSE(card->clamped());
    EXPECT_TRUE(card->webView()->passesScroll());

    evaluate(page, QStringLiteral("document.querySelector('details').open = true"));
    // At least 500 rules out the closed height, and the match with the page rules out a value from
    // part-way. The page is asked only once the first condition holds.
    ASSERT_TRUE(waitUntil([&] { return card->cardHeight() >= 500 && card->cardHeight() == measured(); }, 30000))
        << card->cardHeight();

    evaluate(page, QStringLiteral("document.querySelector('details').open = false"));
    ASSERT_TRUE(waitUntil([&] { return card->cardHeight() == closed; }, 30000)) << card->cardHeight();
}

TEST_F(HTMLCardTest, height_rule_floors_caps_and_clamps)
{
    struct Case
    {
        const char *name;
        double maxHeight;
        bool flush;
        double reported;
        double expected;
        bool clamped;
    };
    // The floor is 24, so 10, 0 and -5 give 24. A framed card stops at its cap, and the cap wins
    // over the floor: 300 under a cap of 20 gives 20. A flush card ignores the cap, so 2000 stays
    // 2000 despite 620. MaxDrawnHeight bounds both kinds, and a card cut short by either bound is
    // clamped.
    const Case cases[] = {
        {"tiny report", 620, false, 10, 24, false},
        {"zero report", 620, false, 0, 24, false},
        {"negative report", 620, false, -5, 24, false},
        {"tall framed page is capped and scrolls inside", 620, false, 2000, 620, true},
        {"tall flush page is as tall as its page", 620, true, 2000, 2000, false},
        {"cap below the floor", 20, false, 300, 20, true},
        {"a flush page a million pixels tall is drawn at the most and scrolls inside", 620, true, 1700000,
         HTMLCard::MaxDrawnHeight, true},
        {"a framed cap above the most", 20000, false, 30000, HTMLCard::MaxDrawnHeight, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // applyHeight is called directly and checked at once, without the test running the event
        // loop in between, so no page has to load first.
        HTMLCard card(QStringLiteral("<p>x</p>"), c.maxHeight, c.flush, themeStore, later);
        card.applyHeight(c.reported);
        EXPECT_EQ(card.cardHeight(), c.expected);
        EXPECT_EQ(card.clamped(), c.clamped);
        // A clamped card needs scrolling for its own page; an unclamped one shows its whole page
        // and passes scrolling on.
        EXPECT_EQ(card.webView()->passesScroll(), !c.clamped);
    }
    // A clamped card that shrinks passes scrolling on again.
    HTMLCard card(QStringLiteral("<p>x</p>"), 620, false, themeStore, later);
    card.applyHeight(2000);
    EXPECT_FALSE(card.webView()->passesScroll());
    card.applyHeight(300);
    EXPECT_TRUE(card.webView()->passesScroll());
}

TEST_F(HTMLCardTest, help_act_and_fill_links_reach_their_handlers_and_never_navigate)
{
    Calls calls;
    // The a parameter is JSON in percent encoding (%7B is an opening brace, %22 a quote). The
    // handler must receive it decoded, as the check on actions spells out.
    const QString act = QStringLiteral("vantle://act?a=%7B%22id%22%3A%22x%22%2C%22payload%22%3A%22cnVu%22%7D");
    // The links come first, so that they are inside the card as it first sizes
    // itself, and clear of the card's corner buttons.
    auto card = showCard(
        reportingCardPage(
            QStringLiteral("<p style=\"margin:40px 120px\"><a id=\"help\" href=\"vantle://help/git/\">help</a> "
                           "<a id=\"act\" href=\"%1\">act</a> "
                           "<a id=\"fill\" href=\"vantle://fill?text=agent%20build\">fill</a> "
                           "<a id=\"other\" href=\"vantle://open?x=1\">other</a> "
                           "<a id=\"unsafe\" href=\"vantle://help/x%3Brm\">unsafe</a> "
                           "<a id=\"unknown\" href=\"strange-scheme://x\">unknown</a> "
                           "<a id=\"last\" href=\"vantle://fill?text=last\">last</a></p>"
                           "<h1 id=\"title\">links</h1>")
                .arg(act)),
        620, false, recordInto(calls));
    QWebEnginePage *page = card->webView()->page();
    ASSERT_TRUE(waitForLoad(page));
    // The card takes the page's height, so every link is on screen to click.
    ASSERT_TRUE(waitUntil([&] { return card->cardHeight() != HTMLCard::StartHeight; }, 15000));

    // Links are handled in the order they are clicked: once the last one has
    // arrived, so has whatever the others were going to send.
    for (const char *id : {"help", "act", "fill", "other", "unsafe", "unknown", "last"})
        ASSERT_TRUE(vantle::test::clickElement(card->webView(), QLatin1String(id))) << id;
    ASSERT_TRUE(waitUntil([&] { return calls.fills.contains(QStringLiteral("last")); }));

    // The path after help becomes the argument, and its trailing slash is dropped. The link with
    // id unsafe decodes to x;rm, and its absence here shows that it was refused whole, not trimmed
    // to a valid part.
    EXPECT_EQ(calls.commands, QStringList{QStringLiteral("help git")});
    EXPECT_EQ(calls.actions, QStringList{QStringLiteral(R"({"id":"x","payload":"cnVu"})")});
    // The open link and the unknown scheme left no entry in any of the three lists.
    EXPECT_EQ(calls.fills, (QStringList{QStringLiteral("agent build"), QStringLiteral("last")}));
    // Still the card's own page: no link navigated.
    EXPECT_EQ(evaluate(page, QStringLiteral("document.getElementById('title').textContent")).toString(),
              QStringLiteral("links"));
}

TEST_F(HTMLCardTest, command_links_the_user_did_not_click_are_refused)
{
    // A saved card (or any page) that follows a command link by itself: a
    // refresh, a script's navigation, a scripted click, a frame.
    const QString act = QStringLiteral("vantle://act?a=%7B%22id%22%3A%22x%22%7D");
    const struct
    {
        const char *name;
        QString body;
    } cases[] = {
        {"meta refresh",
         QStringLiteral("<meta http-equiv=\"refresh\" content=\"0;url=%1\"><p id=\"t\">x</p>").arg(act)},
        {"script navigation", QStringLiteral("<p id=\"t\">x</p><script>location.href='%1'</script>").arg(act)},
        {"scripted click", QStringLiteral("<p id=\"t\">x</p><a id=\"a\" href=\"%1\">a</a>"
                                          "<script>document.getElementById('a').click()</script>")
                               .arg(act)},
        {"frame", QStringLiteral("<p id=\"t\">x</p><iframe src=\"%1\"></iframe>").arg(act)},
    };
    // The user's click on a later link: the page's own attempts, all made by
    // the time it has loaded (the refresh right after), are decided before it.
    // Without the header row the link is on screen whatever height the card has.
    const QString last
        = QStringLiteral("<!--vantle:nochrome--><a id=\"last\" href=\"vantle://fill?text=last\">last</a>");
    for (const auto &test : cases) {
        // Fresh for each case and declared before the card, whose handlers refer to it.
        Calls calls;
        auto card = showCard(reportingCardPage(last + test.body), 620, false, recordInto(calls));
        QWebEnginePage *page = card->webView()->page();
        ASSERT_TRUE(waitForLoad(page)) << test.name;
        ASSERT_TRUE(vantle::test::clickElement(card->webView(), QStringLiteral("last"))) << test.name;
        // The fill shows that the card does handle a clicked link in this page, so an empty
        // actions list means refusal and not that links are dead.
        ASSERT_TRUE(waitUntil([&] { return !calls.fills.isEmpty(); })) << test.name;
        EXPECT_TRUE(calls.actions.isEmpty()) << test.name;
        EXPECT_EQ(evaluate(page, QStringLiteral("document.getElementById('t').textContent")).toString(),
                  QStringLiteral("x"))
            << test.name;
    }
}

TEST_F(HTMLCardTest, a_card_without_a_command_handler_swallows_command_links)
{
    // Only the fill handler is there, to learn when the later link has arrived.
    QStringList fills;
    // The first and last handlers are empty, so the help link has nowhere to go; the card must
    // neither call the empty handler nor let the page follow the link.
    auto card = showCard(reportingCardPage(QStringLiteral(
                             "<p style=\"margin:40px 120px\"><a id=\"help\" href=\"vantle://help\">help</a> "
                             "<a id=\"last\" href=\"vantle://fill?text=last\">last</a></p><h1 id=\"t\">x</h1>")),
                         620, false, {{}, [&](const QString &s) { fills << s; }, {}});
    QWebEnginePage *page = card->webView()->page();
    ASSERT_TRUE(waitForLoad(page));
    ASSERT_TRUE(waitUntil([&] { return card->cardHeight() != HTMLCard::StartHeight; }, 15000));
    ASSERT_TRUE(vantle::test::clickElement(card->webView(), QStringLiteral("help")));
    ASSERT_TRUE(vantle::test::clickElement(card->webView(), QStringLiteral("last")));
    ASSERT_TRUE(waitUntil([&] { return !fills.isEmpty(); }));
    EXPECT_EQ(fills, QStringList{QStringLiteral("last")});
    EXPECT_EQ(evaluate(page, QStringLiteral("document.getElementById('t').textContent")).toString(),
              QStringLiteral("x"));
}

TEST_F(HTMLCardTest, nochrome_pages_and_flush_cards_have_no_header_row)
{
    HTMLCard framed(reportingCardPage(QStringLiteral("<p>x</p>")), 620, false, themeStore, later);
    EXPECT_TRUE(framed.hasHeaderRow());
    ASSERT_NE(framed.zoomButton(), nullptr);
    ASSERT_NE(framed.copyButton(), nullptr);

    // The marker need not come first: here it follows the doctype and the head.
    HTMLCard steps(
        QStringLiteral("<!doctype html><html><head></head><body><!--vantle:nochrome--><p>steps</p></body></html>"), 620,
        false, themeStore, later);
    EXPECT_TRUE(HTMLCard::isChromeless(steps.html()));
    EXPECT_FALSE(steps.hasHeaderRow());
    // Without a header row copyButton() returns null, so a caller has to check it before use.
    EXPECT_EQ(steps.copyButton(), nullptr);

    // The same page had a header row when framed; being flush is enough to drop it.
    HTMLCard flush(reportingCardPage(QStringLiteral("<p>x</p>")), 620, true, themeStore, later);
    EXPECT_FALSE(flush.hasHeaderRow());
    EXPECT_FALSE(HTMLCard::isChromeless(QStringLiteral("VANTLE:NOCHROME")));
}

TEST_F(HTMLCardTest, theme_change_reloads_the_page_once_with_the_new_variables)
{
    auto card = showCard(reportingCardPage(QStringLiteral("<p>themed</p>")));
    QWebEnginePage *page = card->webView()->page();
    ASSERT_TRUE(waitForLoad(page));
    // Reads the variable as the loaded page computes it. trim() is there because a custom property
    // can keep the white space written around its value.
    const auto bg = [&] {
        return evaluate(page,
                        QStringLiteral("getComputedStyle(document.documentElement).getPropertyValue('--bg').trim()"))
            .toString();
    };
    EXPECT_EQ(bg(), Palette::forTheme(AppTheme::matrix).background);
    const int loads = card->webView()->loadCount();

    themeStore.setTheme(AppTheme::light);
    // The reload is started inside setTheme, so the count is up at once, but the new colour can be
    // read only after the page has loaded again.
    EXPECT_EQ(card->webView()->loadCount(), loads + 1);
    ASSERT_TRUE(waitUntil([&] { return bg() == Palette::forTheme(AppTheme::light).background; }, 10000))
        << bg().toStdString();

    // Setting the same appearance again loads nothing.
    themeStore.setTheme(AppTheme::light);
    EXPECT_EQ(card->webView()->loadCount(), loads + 1);
}

TEST_F(HTMLCardTest, zoom_opens_the_viewer_and_closing_it_clears_zoomed)
{
    auto card = showCard(reportingCardPage(QStringLiteral("<p>zoom me</p>")));
    // The viewer opens without blocking, so the click returns and the test can go on to close it.
    card->zoomButton()->click();
    ASSERT_TRUE(card->zoomed());
    ASSERT_NE(card->viewer(), nullptr);
    EXPECT_EQ(card->viewer()->property("windowTitle").toString(), QStringLiteral("Output"));
    card->viewer()->reject();
    EXPECT_FALSE(card->zoomed());
}

TEST_F(HTMLCardTest, copy_puts_the_page_text_on_the_clipboard_and_shows_the_checkmark)
{
    auto card = showCard(reportingCardPage(QStringLiteral("<p>  copied text  </p>")));
    ASSERT_TRUE(waitForLoad(card->webView()->page()));
    card->copyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return card->copied(); }));
    // The spaces at both ends of the paragraph are not part of the rendered text, so they do not
    // reach the clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copied text"));
    ASSERT_TRUE(waitUntil([&] { return !card->copied(); }, 30000));
}

TEST_F(HTMLCardTest, screenshots_of_a_card_in_every_theme)
{
    const QString page = reportingCardPage(QStringLiteral(
        "<div style=\"padding:14px 16px\"><h3 style=\"margin:0 0 6px;color:var(--accent)\">git status</h3>"
        "<pre style=\"margin:0;font-size:var(--fs)\">On branch main\n  modified: src/app.py\n  <span "
        "style=\"color:var(--err)\">deleted: old.txt</span></pre>"
        "<p style=\"color:var(--dim)\">2 files changed</p>"
        "<a href=\"vantle://act?a=%7B%7D\" style=\"color:var(--info)\">Commit all</a></div>"));
    for (AppTheme theme : {AppTheme::matrix, AppTheme::amber, AppTheme::ocean, AppTheme::light, AppTheme::contrast}) {
        // Set before the card is made, so its first load already uses this theme.
        themeStore.setTheme(theme);
        auto card = showCard(page);
        ASSERT_TRUE(waitUntil([&] { return card->cardHeight() > HTMLCard::StartHeight; }, 15000));
        // The page's themed background is painted: the pixel under the text block matches the palette.
        const QColor expected(Palette::forTheme(theme).background);
        // These live outside the wait so that the checks after it judge the last grab, also when
        // the wait timed out.
        QImage shot;
        QColor sample;
        // The sum of the three channel differences. Off by 4 in each gives 12 and still passes; 5,
        // 4 and 4 give 13 and fail.
        const auto distance = [&] {
            return std::abs(sample.red() - expected.red()) + std::abs(sample.green() - expected.green())
                   + std::abs(sample.blue() - expected.blue());
        };
        waitUntil(
            [&] {
                shot = card->grab().toImage();
                // A point 8 px up from the bottom falls below the text, as the block has 14 px of
                // padding there.
                sample = shot.pixelColor(shot.width() - 20, shot.height() - 8);
                return distance() <= 12;
            },
            10000);
        EXPECT_EQ(shot.size(), card->size());
        EXPECT_LE(distance(), 12) << rawValue(theme).toStdString() << " " << sample.name().toStdString();
        EXPECT_TRUE(saveScreenshot(shot, QStringLiteral("card-") + rawValue(theme)));
    }
}

} // namespace

#include <csignal>

namespace {
TEST_F(HTMLCardTest, an_ended_content_process_reloads_the_same_page)
{
    auto card = showCard(reportingCardPage(QStringLiteral("<h1 id=\"t\">still here</h1>")));
    QWebEnginePage *page = card->webView()->page();
    ASSERT_TRUE(waitForLoad(page));
    const qint64 pid = page->renderProcessPid();
    // Must hold before the kill: a pid of 0 would signal the test's own process group, and -1
    // every process it may signal.
    ASSERT_GT(pid, 0);
    const int loads = card->webView()->loadCount();
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return card->webView()->loadCount() == loads + 1; }, 10000));
    // The higher count says only that a reload was started. While it is under way the element may
    // be missing, so the script answers with an empty string and the poll goes on.
    ASSERT_TRUE(waitUntil(
        [&] {
            return evaluate(
                       page,
                       QStringLiteral("document.getElementById('t') ? document.getElementById('t').textContent : ''"),
                       500)
                       .toString()
                   == QLatin1String("still here");
        },
        15000));
    EXPECT_NE(page->renderProcessPid(), pid);
}

TEST_F(HTMLCardTest, a_renderer_that_keeps_ending_is_restarted_a_few_times_then_the_card_says_so)
{
    auto card = showCard(reportingCardPage(QStringLiteral("<h1 id=\"t\">still here</h1>")));
    QWebEnginePage *page = card->webView()->page();
    ASSERT_TRUE(waitForLoad(page));
    // Ended from outside each time it comes back, as a page that ends its own
    // renderer would.
    for (int end = 1; end <= HTMLWebView::MaxRendererRestarts + 1; ++end) {
        const int loads = card->webView()->loadCount();
        // Between an end and the restart there may be no renderer, so this waits for one; kill
        // must not be given a pid of 0.
        ASSERT_TRUE(waitUntil([&] { return page->renderProcessPid() > 0; }, 15000));
        ::kill(pid_t(page->renderProcessPid()), SIGKILL);
        // Giving up also counts as a load, because the notice is shown in the same view, so the
        // count rises on the last turn too.
        ASSERT_TRUE(waitUntil([&] { return card->webView()->loadCount() == loads + 1; }, 15000)) << end;
        // If the limit were 3, ends 1 to 3 would bring the page back and end 4 would give up.
        EXPECT_EQ(card->webView()->gaveUpDrawing(), end > HTMLWebView::MaxRendererRestarts);
    }
    ASSERT_TRUE(waitUntil(
        [&] {
            return evaluate(page, QStringLiteral("document.body ? document.body.innerText : ''"), 500,
                            QWebEngineScript::ApplicationWorld)
                       .toString()
                       .trimmed()
                   == QString::fromUtf8(HTMLWebView::NotDrawnText);
        },
        15000));
    // Once it has said so, an ended renderer is not followed by the page again.
    const int loads = card->webView()->loadCount();
    ASSERT_TRUE(waitUntil([&] { return page->renderProcessPid() > 0; }, 15000));
    ::kill(pid_t(page->renderProcessPid()), SIGKILL);
    // The one further load brings the notice back, as the text check after it shows.
    ASSERT_TRUE(waitUntil([&] { return card->webView()->loadCount() == loads + 1; }, 15000));
    EXPECT_TRUE(waitUntil(
        [&] {
            return evaluate(page, QStringLiteral("document.body ? document.body.innerText : ''"), 500,
                            QWebEngineScript::ApplicationWorld)
                       .toString()
                       .contains(QString::fromUtf8(HTMLWebView::NotDrawnText));
        },
        15000));
}
} // namespace

TEST(HTMLCardPage, a_page_past_the_limit_is_cut_to_its_start_before_a_tag)
{
    LaterPass later;
    vantle::test::TestTheme themeStore;
    const qsizetype limit = HTMLCard::MaxPageChars;
    const QString paragraph = QStringLiteral("<p>words</p>");
    QString tagged;
    while (tagged.size() < limit + 5000)
        tagged += paragraph;
    const QString plain = QString(limit + 10, u'x');
    // A surrogate pair straddles the limit.
    const QString emoji = QString(limit - 1, u'x') + QStringLiteral("😀") + QStringLiteral("tail");
    struct Case
    {
        const char *name;
        QString page;
        qsizetype expectedSize;
    };
    // lastIndexOf searches back from limit - 1, the last index inside the limit, and the tag found
    // there is left out. If the limit were 30, these 12-character paragraphs would have tags at 0,
    // 8, 12, 20, 24 and 32, and the cut would keep 24 characters: two whole paragraphs. The emoji
    // takes the units at limit - 1 and limit, so the cut stops one short of the limit to keep no
    // half of it.
    const Case cases[] = {
        {"within the limit stays whole", paragraph, paragraph.size()},
        {"exactly the limit stays whole", plain.left(limit), limit},
        {"cut before the last tag that starts within it", tagged, tagged.lastIndexOf(u'<', limit - 1)},
        {"no tag near the limit: cut at it", plain, limit},
        {"a character of two units is not split", emoji, limit - 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = HTMLCard::boundedPage(c.page);
        EXPECT_EQ(shown.size(), c.expectedSize);
        // What is kept is an unchanged start of the page; nothing is added to mark the cut, which
        // cut() reports instead.
        EXPECT_TRUE(c.page.startsWith(shown));
        HTMLCard card(c.page, 620, true, themeStore, later);
        EXPECT_EQ(card.cut(), c.expectedSize != c.page.size());
        EXPECT_EQ(card.html(), shown);
    }
}
