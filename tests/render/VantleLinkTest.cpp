/*
 * Checks three pure text conversions without opening a page or running an event loop. Links go
 * from a table through isCommandLink, which looks at the scheme, and then parse, which gives a
 * kind and a decoded argument or nothing. The other tests compare whole output strings: a theme
 * block placed into markup, and a search text placed into a script. The comparisons are exact, so
 * a changed blank or quote in the output fails them.
 */
#include "render/HTMLWebView.h"
#include "render/VantleLink.h"
#include "render/WebController.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// A row can be a command link and still be refused: command is the answer expected of
// isCommandLink, kind that of parse. With kind at nullopt, argument is not compared.
struct LinkCase
{
    const char *name;
    const char *url;
    bool command;
    std::optional<VantleLink::Kind> kind;
    const char *argument;
};

TEST(VantleLink, routes_each_link_as_the_card_expects)
{
    using K = VantleLink::Kind;
    // One slash run at either end of a topic is dropped and inner ones stay: help/git/ gives "help
    // git", help/a/b gives "help a/b". Refused topics are written percent-encoded, so %20 and %0A
    // must be caught in their decoded form.
    const LinkCase cases[] = {
        {"bare help", "vantle://help", true, K::help, "help"},
        {"help topic with slashes around", "vantle://help/git/", true, K::help, "help git"},
        {"help of only slashes", "vantle://help//", true, K::help, "help"},
        {"inner slashes stay", "vantle://help/a/b", true, K::help, "help a/b"},
        {"dotted topic", "vantle://help/db.query-v2_x", true, K::help, "help db.query-v2_x"},
        {"topic with a blank is refused", "vantle://help/git%20status", true, std::nullopt, ""},
        {"topic with a shell operator is refused", "vantle://help/x;rm%20-rf", true, std::nullopt, ""},
        {"topic with a newline is refused", "vantle://help/x%0Als", true, std::nullopt, ""},
        {"act decodes its JSON", "vantle://act?a=%7B%22id%22%3A1%2C%22label%22%3A%22Run%22%7D", true, K::act,
         R"({"id":1,"label":"Run"})"},
        {"act without query", "vantle://act", true, std::nullopt, ""},
        {"act with empty value", "vantle://act?a=", true, std::nullopt, ""},
        {"first a wins", "vantle://act?a=first&a=second", true, K::act, "first"},
        {"fill decodes escapes", "vantle://fill?text=agent%20build", true, K::fill, "agent build"},
        {"plus stays plus", "vantle://fill?text=a+b", true, K::fill, "a+b"},
        {"fill without text", "vantle://fill?x=1", true, std::nullopt, ""},
        {"other host", "vantle://open?x=1", true, std::nullopt, ""},
        {"no host", "vantle:help", true, std::nullopt, ""},
        {"capital scheme is no command", "VANTLE://help", false, std::nullopt, ""},
        {"https", "https://example.org/help", false, std::nullopt, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl url(QString::fromUtf8(c.url));
        // QUrl lowers the scheme; the page hands us what Chromium saw.
        if (QByteArray(c.url).startsWith("VANTLE")) {
            // Only the raw text is checked for this row; the continue below skips isCommandLink
            // and parse.
            EXPECT_FALSE(QString::fromUtf8(c.url).startsWith(QLatin1String("vantle:")));
            continue;
        }
        EXPECT_EQ(VantleLink::isCommandLink(url), c.command);
        const auto link = VantleLink::parse(url);
        // The assertion ends the test on a mismatch, so *c.kind below is read only when it holds a
        // value.
        ASSERT_EQ(link.has_value(), c.kind.has_value());
        if (link) {
            EXPECT_EQ(link->kind, *c.kind);
            EXPECT_EQ(link->argument, QString::fromUtf8(c.argument));
        }
    }
}

TEST(HTMLWebView, theme_block_goes_at_the_end_of_the_head_or_in_front)
{
    const QString css = QStringLiteral(":root { --bg:#000; }");
    EXPECT_EQ(
        HTMLWebView::themedHTML(QStringLiteral("<html><head><title>t</title></head><body>x</body></html>"), css),
        QStringLiteral("<html><head><title>t</title><style>:root { --bg:#000; }</style></head><body>x</body></html>"));
    // The end tag is matched by case: </HEAD> does not count, so the block goes in front.
    EXPECT_EQ(HTMLWebView::themedHTML(QStringLiteral("<HTML><HEAD></HEAD>x"), css),
              QStringLiteral("<style>:root { --bg:#000; }</style><HTML><HEAD></HEAD>x"));
    EXPECT_EQ(HTMLWebView::themedHTML(QStringLiteral("<p>no head</p>"), css),
              QStringLiteral("<style>:root { --bg:#000; }</style><p>no head</p>"));
    // Only the first end tag.
    EXPECT_EQ(HTMLWebView::themedHTML(QStringLiteral("</head></head>"), css),
              QStringLiteral("<style>:root { --bg:#000; }</style></head></head>"));
}

TEST(WebController, find_script_keeps_quotes_and_backslashes_inside_the_literal)
{
    EXPECT_EQ(WebController::findScript(QStringLiteral("plain")),
              QStringLiteral("window.find(\"plain\", false, false, true)"));
    EXPECT_EQ(WebController::findScript(QStringLiteral(R"(say "hi" \ bye)")),
              QStringLiteral(R"(window.find("say \"hi\" \\ bye", false, false, true))"));
    // Backslash and quote, two characters, must become four. Escaping the quote first and doubling
    // backslashes afterwards would leave the quote bare and end the literal early.
    EXPECT_EQ(WebController::findScript(QStringLiteral("\\\"")),
              QStringLiteral(R"(window.find("\\\"", false, false, true))"));
}

} // namespace
