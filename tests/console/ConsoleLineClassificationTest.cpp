#include "console/ConsoleLineClassification.h"
#include "runtime/ConsoleRouter.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct NormalizeCase
{
    const char *line;
    const char *expected;
};

TEST(ConsoleLineClassification, normalizes_dictated_and_punctuated_lines)
{
    const NormalizeCase cases[] = {
        {"ls dash l a", "ls -la"},
        {"LS DASH L A", "ls -la"},
        {"Ls -la.", "ls -la"},
        {"git commit dash dash amend", "git commit --amend"},
        {"git commit dash m fix", "git commit -m fix"},
        {"ls dash l dash a", "ls -l -a"},
        {"ls dash", "ls dash"},
        {"ls dash dash", "ls dash dash"},
        {"hello.", "hello"},
        {"make it faster.", "make it faster."},
        {"ls ...", "ls ..."},
        {"   ", "   "},
        {"", ""},
        {"  ls   dash a  ", "ls -a"},
        {"find the crash in parser", "find the crash in parser"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizeCommandLine(QString::fromUtf8(c.line)), QString::fromUtf8(c.expected)) << c.line;
}

struct SampleCase
{
    const char *line;
    bool naturalLanguage;
    bool known;
    bool agent;
    bool ambiguous;
    bool quick;
};

TEST(ConsoleLineClassification, sorts_sample_lines)
{
    const SampleCase cases[] = {
        {"find crashes", false, true, false, true, true},
        {"grep main src", false, true, false, true, true},
        {"echo hello world", false, true, false, true, true},
        {"git status", false, true, false, false, true},
        {"cat readme.md", false, true, false, false, true},
        {"find the crash in parser", true, false, true, false, true},
        {"fix the login page", true, false, true, false, false},
        {"what is this?", true, false, true, false, false},
        {"agent setup openai", false, true, false, false, false},
        {"plan refactor the parser", true, false, true, false, false},
        {"/review", false, false, true, false, true},
        {"gti", false, false, false, false, false},
        {"sl", false, false, true, false, false},
        {"tree src", false, false, true, false, false},
    };
    for (const auto &c : cases) {
        const QString line = QString::fromUtf8(c.line);
        EXPECT_EQ(looksLikeNaturalLanguage(line), c.naturalLanguage) << c.line;
        EXPECT_EQ(isKnownCommandLine(line), c.known) << c.line;
        EXPECT_EQ(isAgentPromptLine(line), c.agent) << c.line;
        EXPECT_EQ(isShellCommandLine(line), c.ambiguous) << c.line;
        EXPECT_EQ(isQuickCommandLine(line), c.quick) << c.line;
    }
}

TEST(ConsoleLineClassification, shell_lines_with_operators_or_options_are_not_ambiguous)
{
    for (const char *line :
         {"grep -r main", "cat a | b", "echo x > y", "echo $HOME", "sort a && b", "grep a=b", "ls *", "echo hi >> log"})
        EXPECT_FALSE(isShellCommandLine(QString::fromUtf8(line))) << line;
    EXPECT_FALSE(isShellCommandLine(u"agent do it"_qs));
    EXPECT_FALSE(isShellCommandLine(u"loop again"_qs));
}

TEST(ConsoleLineClassification, command_word_tables_have_their_sizes)
{
    EXPECT_EQ(consoleCommandWordTable().size(), 67);
    EXPECT_EQ(consoleCommandWords().size(), 66);
    EXPECT_EQ(consoleCommandWordList().size(), 66);
    EXPECT_EQ(directCommandWords().size(), 39);
}

TEST(ConsoleLineClassification, suggests_the_closest_command)
{
    const std::pair<const char *, const char *> cases[] = {
        {"gti", "git"},   {"helo", "help"}, {"claer", "clear"}, {"mkdri", "mkdir"}, {"GTI", "git"}, {"agnt", "agent"},
        {"xyz", nullptr}, {"ab", nullptr},  {"l", nullptr},     {"xat", nullptr},   {"", nullptr},
    };
    for (const auto &[word, expected] : cases) {
        const auto found = closestCommandName(QString::fromUtf8(word));
        if (expected)
            EXPECT_EQ(found.value_or(u"<none>"_qs), QString::fromUtf8(expected)) << word;
        else
            EXPECT_FALSE(found.has_value()) << word << " gave " << found->toStdString();
    }
}

TEST(ConsoleLineClassification, measures_in_graphemes)
{
    EXPECT_EQ(editDistance(u"gti"_qs, u"git"_qs), 1);
    EXPECT_EQ(editDistance(u""_qs, u"abc"_qs), 3);
    EXPECT_EQ(editDistance(u"kitten"_qs, u"sitting"_qs), 3);
    // "é" written as e + combining acute is one character.
    EXPECT_EQ(editDistance(QString::fromUtf8("cafe\xcc\x81"), u"cafe"_qs), 1);
    EXPECT_EQ(commonPrefixLength(u"mkdri"_qs, u"mkdir"_qs), 3);
    EXPECT_EQ(commonPrefixLength(u"abc"_qs, u""_qs), 0);
    // Two characters even though the flag takes four code units.
    EXPECT_FALSE(closestCommandName(QString::fromUtf8("l\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa")).has_value());
}

TEST(ConsoleLineClassification, builds_the_router_snippet_and_reads_its_answer)
{
    const QString snippet = routeSnippet(u"find crashes"_qs, consoleCommandWordList());
    EXPECT_TRUE(snippet.startsWith(u"import agent_ios\nagent_ios.route(\"ZmluZCBjcmFzaGVz\", \""_qs));
    EXPECT_TRUE(snippet.endsWith(u"\")"_qs));
    const QString listB64 = snippet.section(u'"', 3, 3);
    const QString list = QString::fromUtf8(QByteArray::fromBase64(listB64.toLatin1()));
    EXPECT_TRUE(list.startsWith(u"activate,agent,awk,cat,cd,chmod,clear,"_qs)) << list.toStdString();
    EXPECT_EQ(list.split(u',').size(), 66);

    EXPECT_EQ(parseRouteAnswer(u"noise\n@@ROUTE@@ maybe\n@@ROUTE@@ agent\n"_qs), u"agent"_qs);
    EXPECT_EQ(parseRouteAnswer(u"@@ROUTE@@shell"_qs), u"shell"_qs);
    // Only a line that begins with the marker answers.
    EXPECT_EQ(parseRouteAnswer(u"  @@ROUTE@@ agent"_qs), std::nullopt);
    EXPECT_EQ(parseRouteAnswer(u"the router printed @@ROUTE@@ shell\n@@ROUTE@@ agent"_qs), u"agent"_qs);
    EXPECT_EQ(parseRouteAnswer(u"python3: the agent runtime stopped"_qs), std::nullopt);
}

} // namespace
