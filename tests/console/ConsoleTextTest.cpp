/*
 * These tests check the console's text helpers, which turn strings into other strings or into
 * small values: a repository from a remote address, a branch name from a summary, a server address
 * from program output, a host list and a card page. The helpers are called directly, with no
 * fixture or shared state. Only the full branch name depends on the clock, so it is matched by its
 * shape.
 */
#include "console/ConsoleText.h"
#include "support/QtPrinters.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEST(ParseGitHubRemote, ReadsBothAddressForms)
{
    using Repo = ConsoleText::GitHubRepo;
    EXPECT_EQ(ConsoleText::parseGitHubRemote(QStringLiteral("https://github.com/acme/widgets.git")),
              (Repo{"acme", "widgets"}));
    EXPECT_EQ(ConsoleText::parseGitHubRemote(QStringLiteral("git@github.com:acme/widgets.git")),
              (Repo{"acme", "widgets"}));
    EXPECT_EQ(ConsoleText::parseGitHubRemote(QStringLiteral("origin\thttps://github.com/acme/widgets (fetch)\n")),
              (Repo{"acme", "widgets (fetch)"}));
    // There is no answer for another host, for an address without a repository part, or for the
    // host in different letter case.
    EXPECT_FALSE(ConsoleText::parseGitHubRemote(QStringLiteral("https://gitlab.com/acme/widgets.git")).has_value());
    EXPECT_FALSE(ConsoleText::parseGitHubRemote(QStringLiteral("https://github.com/acme")).has_value());
    EXPECT_FALSE(ConsoleText::parseGitHubRemote(QStringLiteral("https://GitHub.com/acme/w")).has_value());
}

TEST(AgentBranchName, SlugsTheSummaryAndAddsTheTime)
{
    // A run of other characters becomes one hyphen and none is left at the ends, so ": " and " & "
    // each give a single "-" and "!!" gives nothing. Letters beyond ASCII are kept and lowercased.
    // A summary with nothing usable becomes "changes".
    EXPECT_EQ(ConsoleText::agentBranchSlug(QStringLiteral("Fix: login & sign-up!!")),
              QStringLiteral("fix-login-sign-up"));
    EXPECT_EQ(ConsoleText::agentBranchSlug(QStringLiteral("?!* &")), QStringLiteral("changes"));
    EXPECT_EQ(ConsoleText::agentBranchSlug(QString(60, u'a')), QString(40, u'a'));
    EXPECT_EQ(ConsoleText::agentBranchSlug(QStringLiteral("Ünïcode Straße 2")), QStringLiteral("ünïcode-straße-2"));
    static const QRegularExpression shape(QStringLiteral("^agent/fix-it-\\d{6}$"));
    EXPECT_TRUE(shape.match(ConsoleText::makeAgentBranchName(QStringLiteral("Fix it"))).hasMatch());
}

TEST(AgentBranchName, SlugCountsAndCutsWholeCharacters)
{
    const QString accented = QStringLiteral("e\u0301"); // e and a combining acute accent
    const QString wave = QStringLiteral("\U0001F44B\U0001F3FD"); // an emoji with a skin tone
    struct Case
    {
        QString summary;
        QString slug;
    };
    // The limit of 40 counts whole characters, not code units. With 39 letters before it, the
    // accented e is the 40th character and keeps its accent, though it ends at code unit 41. In
    // the last case the emoji becomes a hyphen in 40th place; the cut drops the "b", and the
    // hyphen then left at the end goes too, so trimming has to follow the cut.
    const Case cases[] = {
        {QStringLiteral("Cafe\u0301 menu"), QStringLiteral("cafe\u0301-menu")}, // the accent stays on its letter
        {accented.repeated(45), accented.repeated(40)}, // 40 characters, 80 code units
        {QString(39, u'a') + accented + QStringLiteral("bc"), QString(39, u'a') + accented},
        {QStringLiteral("\U0001D400\U0001D401 bold"),
         QStringLiteral("\U0001D400\U0001D401-bold")}, // letters outside the basic plane
        {wave + QStringLiteral(" hi ") + wave, QStringLiteral("hi")},
        {QString(39, u'a') + wave + QStringLiteral("b"), QString(39, u'a')},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConsoleText::agentBranchSlug(c.summary), c.slug) << c.summary.toStdString();
}

TEST(ServerURLFromOutput, TakesTheFirstServeLine)
{
    // Blanks and tabs around the marker line and its address are dropped, and the second marker
    // line is ignored.
    EXPECT_EQ(ConsoleText::serverURLFromOutput(
                  QStringLiteral("starting\n\nlistening\n \t@@SERVE@@  http://127.0.0.1:8000 \t\n@@SERVE@@ other")),
              QStringLiteral("http://127.0.0.1:8000"));
    EXPECT_FALSE(ConsoleText::serverURLFromOutput(QStringLiteral("no marker here")).has_value());
}

TEST(FormatRelayHostList, NumbersEveryHost)
{
    EXPECT_EQ(ConsoleText::formatRelayHostList({}), QStringLiteral("Online hosts:\n"));
    // Numbers come from the position in the list, since the second host has no id and is still 2.
    // Empty fields fall back to "host" and "~".
    EXPECT_EQ(ConsoleText::formatRelayHostList({RelayHostInfo{"1", "studio", "~/code"}, RelayHostInfo{}}),
              QStringLiteral("Online hosts:\n  1) studio   ~/code\n  2) host   ~\n"));
}

TEST(StepsCard, WrapsTitleAndBodyInTheCardPage)
{
    const QString page = ConsoleText::stepsCard(QStringLiteral("Commit"), QStringLiteral("<ul><li>x</li></ul>"));
    // The body goes in as markup, unchanged.
    EXPECT_TRUE(page.contains(
        QStringLiteral("<body>\n  <div class='steps'><div class='hd'>Commit</div><ul><li>x</li></ul></div>")));
    EXPECT_TRUE(page.contains(QStringLiteral("scrollHeight")));
}

} // namespace
