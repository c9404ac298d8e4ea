/*
 * Checks the HTML that cards are made of, by comparing strings and without showing a page. Text is
 * escaped, placed into a page with a theme's style block, and in the last test turned back into
 * plain lines. Most tests hand in a fixed theme so that the stored settings cannot change the
 * result; those that read or write the stored settings say so in their names or clean up after
 * themselves.
 */
#include "runtime/CardPage.h"
#include "theme/Theme.h"
#include "platform/UserDefaults.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Built once and shared by the tests, which search the pages for this exact text.
const QString theme = themeCSSRootBlock(AppTheme::matrix, AppFont::systemMono, AppTextSize::medium);

// The order shows in the last word: "&lt;" must become "&amp;lt;". If the ampersand were replaced
// after "<", the "&lt;" made from a real "<" would be escaped a second time.
TEST(EscapeHTML, ReplacesAmpersandFirstAndKeepsQuotes)
{
    EXPECT_EQ(escapeHTML(QStringLiteral("a < b && \"c\" > 'd' &lt;")),
              QStringLiteral("a &lt; b &amp;&amp; \"c\" &gt; 'd' &amp;lt;"));
}

TEST(CardPage, HasViewportThemeStyleSheetBodyAndHeightScript)
{
    const QString page = cardPage(QStringLiteral("<p>hi</p>"), theme);

    EXPECT_TRUE(page.startsWith(QStringLiteral("<!doctype html><html><head><meta name=\"viewport\" "
                                               "content=\"width=device-width,initial-scale=1\">\n<style>\n")));
    EXPECT_TRUE(page.contains(theme));
    EXPECT_TRUE(page.contains(QStringLiteral(".step-btn::before { content:'↳'")));
    EXPECT_TRUE(page.contains(QStringLiteral("</style></head><body>\n  <p>hi</p>")));
    EXPECT_TRUE(page.contains(QStringLiteral("messageHandlers")));
    EXPECT_TRUE(page.contains(QStringLiteral("document.body.scrollHeight")));
    EXPECT_TRUE(page.contains(QStringLiteral("'toggle'")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("</script>\n</body></html>")));
    // The theme's block has to come before the rest of the style sheet.
    EXPECT_LT(page.indexOf(theme), page.indexOf(QStringLiteral("::-webkit-scrollbar")));
}

TEST(CardPage, UsesTheStoredThemeWhenNoneIsGiven)
{
    EXPECT_TRUE(cardPage(QStringLiteral("x")).contains(themeCSSRootBlock()));
    EXPECT_TRUE(commandCard(QStringLiteral("ls"), QStringLiteral("x")).contains(themeCSSRootBlock()));
}

// The command and output of one card, with the look expected for them; name labels the row in the
// test's name.
struct ErrorLookRow
{
    const char *name;
    const char *command;
    const char *output;
    bool error;
};

// Rows print by name (their padding bytes are never set).
void PrintTo(const ErrorLookRow &row, std::ostream *os)
{
    *os << row.name;
}

class CommandCardErrorLook : public ::testing::TestWithParam<ErrorLookRow>
{
};

TEST_P(CommandCardErrorLook, ChoosesTheClassFromTheOutputsWording)
{
    const ErrorLookRow row = GetParam();
    const QString page = commandCard(QString::fromUtf8(row.command), QString::fromUtf8(row.output), theme);

    // The function and the page must agree. The closing quote keeps "body" from matching "body
    // err", so exactly one of the two searches may succeed.
    EXPECT_EQ(commandCardShowsError(QString::fromUtf8(row.command), QString::fromUtf8(row.output)), row.error);
    EXPECT_EQ(page.contains(QStringLiteral("<pre class=\"body err\">")), row.error);
    EXPECT_EQ(page.contains(QStringLiteral("<pre class=\"body\">")), !row.error);
}

// The rows come in pairs that mark the limits. "git: not a repository" opens with the command and
// a colon, while "fatal: not a git repository" does not. "gh pr: error: nope" counts as an error,
// but the same text without "gh " does not.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandCardErrorLook,
    ::testing::Values(ErrorLookRow{"git_colon", "git", "git: not a repository", true},
                      ErrorLookRow{"fatal_is_not_the_command", "git", "fatal: not a git repository", false},
                      ErrorLookRow{"ls_colon", "ls", "ls: cannot open", true},
                      ErrorLookRow{"no_such_file_anywhere", "cat", "x.txt: No such file or directory", true},
                      ErrorLookRow{"python3_failure", "agent", "python3: interpreter exited", true},
                      ErrorLookRow{"gh_error", "gh", "gh pr: error: nope", true},
                      ErrorLookRow{"error_without_command_prefix", "gh", "pr: error: nope", false},
                      ErrorLookRow{"gh_token", "gh", "gh x: no GitHub token", true},
                      ErrorLookRow{"case_matters", "git", "Git: x", false},
                      ErrorLookRow{"plain", "ls", "a.txt\nb.txt", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CommandCard, ShowsCommandAndOutputEscapedWithoutScript)
{
    const QString page = commandCard(QStringLiteral("cat <x>"), QStringLiteral("a < b & \"q\""), theme);

    EXPECT_TRUE(page.contains(QStringLiteral("  <div class=\"card\">\n    <div class=\"hd\">$ cat &lt;x&gt;</div>\n")));
    EXPECT_TRUE(
        page.contains(QStringLiteral("<pre class=\"body\">a &lt; b &amp; \"q\"</pre>\n  </div>\n</body></html>")));
    // Unlike the page from cardPage, a command card carries no script.
    EXPECT_FALSE(page.contains(QStringLiteral("<script")));
    EXPECT_TRUE(page.contains(QStringLiteral(".body.err { color:var(--err); }")));
}

TEST(AgentDisplayName, IsTheTrimmedSettingOrAgent)
{
    // The setting lives in the shared defaults, so it is removed before the first check and again
    // at the end, to keep other tests from seeing it.
    UserDefaults::standard().remove(QStringLiteral("settings.agent.name"));
    EXPECT_EQ(agentDisplayName(), QStringLiteral("agent"));
    UserDefaults::standard().setValue(QStringLiteral("settings.agent.name"), QStringLiteral("  \n "));
    // White space alone is trimmed to nothing and then treated like a missing setting.
    EXPECT_EQ(agentDisplayName(), QStringLiteral("agent"));
    UserDefaults::standard().setValue(QStringLiteral("settings.agent.name"), QStringLiteral("  Nova\n"));
    EXPECT_EQ(agentDisplayName(), QStringLiteral("Nova"));
    UserDefaults::standard().remove(QStringLiteral("settings.agent.name"));
}

TEST(PlainTextFromHTML, TurnsACardIntoItsLines)
{
    // Full equality also proves that no style or script text gets through, and that no line break
    // follows the last paragraph.
    EXPECT_EQ(plainTextFromHTML(cardPage(QStringLiteral("<p>a</p><p>b</p>"), theme)), QStringLiteral("a\nb"));
    EXPECT_EQ(plainTextFromHTML(QStringLiteral("<p>1 &lt; 2 &amp;&amp; &quot;x&quot; &#39;y&#39;&nbsp;z</p>")),
              QStringLiteral("1 < 2 && \"x\" 'y' z"));
    const QString command = plainTextFromHTML(commandCard(QStringLiteral("ls"), QStringLiteral("a<b"), theme));
    EXPECT_TRUE(command.startsWith(QStringLiteral("$ ls\n"))) << command.toStdString();
    EXPECT_TRUE(command.endsWith(QStringLiteral("a<b"))) << command.toStdString();
    // A leftover "--bg" would mean that the theme's variables had leaked into the text.
    EXPECT_FALSE(command.contains(QStringLiteral("--bg")));
}

} // namespace
