/*
 * Pins down how a reply in Markdown or HTML becomes plain sentences fit to be spoken. Two tables
 * send each row through speakableText() or speakableTextFromHTML() and compare the whole result,
 * so a change to one cleaning rule shows up wherever it touches another. The remaining tests cover
 * the length limit, which counts visible characters and not code units, and replies of several
 * megabytes.
 */
#include "voice/SpeakableText.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Both texts are UTF-8 and are read with fromUtf8(), which the row with umlauts depends on.
struct TextCase
{
    const char *input;
    const char *expected;
};

} // namespace

TEST(SpeakableTextTest, cleans_markdown_into_sentences)
{
    // Anything joined by a dot or slash counts as a file name, so "and/or", a date and 3.14 become
    // "the file" too. Two names with only a space between them merge into "the files"; with a
    // comma they stay apart. A marker such as @@SAY@@ takes its whole line away only when it
    // starts the line, leading spaces aside. A code fence goes with its content only if it is
    // closed.
    const TextCase cases[] = {
        {"Open src/app/main.py:12 now", "Open the file now"},
        {"See a.py b.py", "See the files"},
        {"Changed a.py, b.py", "Changed the file, the file"},
        {"Use and/or on 12/05/2024", "Use the file on the file"},
        {"Pi is 3.14.", "Pi is the file."},
        {"Edit `notes.txt` next", "Edit the file next"},
        {"Run `make` now", "Run make now"},
        {"See [the docs](page.html).", "See the docs."},
        {"Go to https://example.com/x?y=1 now", "Go to now"},
        {"**Done** ~~old~~ _now_ snake_case_name", "Done old now snake_case_name"},
        {"# Title\n- item", "Title item"},
        {"> quoted\n* star item", "quoted star item"},
        {"Wait...", "Wait."},
        {"Hello , world !!", "Hello, world!!"},
        {"Really?? Yes;; no", "Really?? Yes; no"},
        {"Before\n@@SAY@@ hello there\nAfter", "Before After"},
        {"  @@PHASE@@ build\nText", "Text"},
        {"Keep @@SAY@@ inside", "Keep @@SAY@@ inside"},
        {"Look:\n```\nlet x = 1\n```\ndone", "Look: done"},
        {"Open ``` never closed", "Open ``` never closed"},
        {"| a | b |", "a b"},
        {"**", ""},
        {"  \n\t ", ""},
        {"Grüße an Zoë", "Grüße an Zoë"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(speakableText(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(SpeakableTextTest, strips_html_cards_down_to_their_prose)
{
    // A steps block ends the text: what follows it is dropped as well. Tool, output and details
    // blocks lose only themselves, and the prose after them stays. Entities are decoded once, so
    // "&amp;lt;" gives "&lt;" and not "<". Tag names match in either case.
    const TextCase cases[] = {
        {"<p>Hi&nbsp;there</p><pre>let x</pre>", "Hi there (code)"},
        {"<p>Intro</p><div class='steps'><p>one</p></div><p>after the list</p>", "Intro"},
        {"&amp;lt;", "&lt;"},
        {"<p>A &lt;b&gt; &quot;q&quot; &#39;s&#39;</p>", "A <b> \"q\" 's'"},
        {"<details><summary>More</summary>hidden</details><p>Shown</p>", "Shown"},
        {"<div class='tools'><div class='tool run'>ran it</div></div><p>Result</p>", "Result"},
        {"<div class='tres'>output</div><P>Kept</P>", "Kept"},
        {"<p>Use <code>ls</code> here<BR/>next</p>", "Use (code) here next"},
        {"<style>p{}</style><script>x()</script>Text", "(code) (code) Text"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(speakableTextFromHTML(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(SpeakableTextTest, truncation_counts_graphemes_and_prefers_sentence_ends)
{
    // The first 20 characters are "One sentence. Anothe"; the cut goes back to the full stop and
    // needs no ellipsis.
    EXPECT_EQ(speakableText(QStringLiteral("One sentence. Another one here"), 20), QStringLiteral("One sentence."));
    // The cut falls inside "delta", so it goes back to the last space, and the ellipsis marks the
    // missing rest.
    EXPECT_EQ(speakableText(QStringLiteral("alpha beta gamma delta epsilon"), 20), QStringLiteral("alpha beta gamma…"));
    const QString longWord(30, u'a');
    // With neither a stop nor a space to go back to, the word is cut hard at the limit, without an
    // ellipsis.
    EXPECT_EQ(speakableText(longWord, 20), QString(20, u'a'));
    EXPECT_EQ(speakableText(QStringLiteral("short"), 20), QStringLiteral("short"));
    // A family emoji is one character however many code units it takes.
    const QString family = QStringLiteral("👨‍👩‍👧");
    // Each family takes eight UTF-16 units, so a limit of 2 counted in units would leave only its
    // first person.
    EXPECT_EQ(truncateForSpeech(family + family + family, 2), family + family);
    // The family is character 0, "a" is 1 and the dot 2; counted in code units the dot would be at
    // 9.
    EXPECT_EQ(lastIndexOfCharacter(family + QStringLiteral("a.b"), QStringLiteral(".")), 2);
    EXPECT_EQ(lastIndexOfCharacter(QStringLiteral("abc"), QStringLiteral(".")), std::nullopt);
}

TEST(SpeakableTextTest, a_reply_of_megabytes_without_a_dot_or_slash_is_cleaned_in_one_pass)
{
    // Tried from every character, the file-name rule cost the reply's length
    // squared: a 10 MB reply held the window for hours.
    const QString word(4 * 1024 * 1024, u'y');
    // No time is measured: with 4,194,304 letters, work that grows with the square shows as a test
    // that doesn't end.
    const QString spoken = speakableText(QStringLiteral("Read it: ") + word + QStringLiteral(" and src/a.py"));
    EXPECT_TRUE(spoken.startsWith(QStringLiteral("Read it: yyyy")));
    // The spoken text is capped whatever the reply's length, so the file name behind the long word
    // can't be looked for here.
    EXPECT_LE(spoken.size(), 100000);
    const QString page = QStringLiteral("<p>") + word + QStringLiteral("</p>");
    EXPECT_TRUE(speakableTextFromHTML(page).startsWith(QStringLiteral("yyyy")));
    // Under the limit, a long word still ends in its file name.
    EXPECT_EQ(speakableText(QString(5000, u'x') + QStringLiteral(" see notes.txt")),
              QString(5000, u'x') + QStringLiteral(" see the file"));
}
