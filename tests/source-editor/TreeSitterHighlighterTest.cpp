#include "source-editor/TreeSitterHighlighter.h"
#include "support/Wait.h"

#include <QSignalSpy>

#include <algorithm>

#include <gtest/gtest.h>

using vantle::test::waitUntil;

namespace {

QByteArray pythonFunctions(int functions)
{
    QByteArray text;
    for (int i = 0; i < functions; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "def function_" + n + "(value: int) -> int:\n";
        text += "    # doubles the value and adds " + n + "\n";
        text += "    result = value * 2 + " + n + "\n";
        text += "    return result if result > 0 else \"none\"\n\n";
    }
    return text;
}

TreeSitterHighlighter::Point pointAt(const QByteArray &text, qsizetype byte)
{
    const qsizetype lineStart = text.lastIndexOf('\n', byte - 1) + 1;
    return {uint32_t(text.first(byte).count('\n')), uint32_t(byte - lineStart)};
}

// Replaces `removed` bytes at `at` with `inserted` and tells the highlighter.
void change(TreeSitterHighlighter &highlighter, QByteArray &text, qsizetype at, qsizetype removed,
            const QByteArray &inserted)
{
    TreeSitterHighlighter::Edit edit;
    edit.startByte = uint32_t(at);
    edit.start = pointAt(text, at);
    edit.oldEndByte = uint32_t(at + removed);
    edit.oldEnd = pointAt(text, at + removed);
    text.replace(at, removed, inserted);
    edit.newEndByte = uint32_t(at + inserted.size());
    edit.newEnd = pointAt(text, at + inserted.size());
    highlighter.edit(edit, inserted);
}

std::vector<uint8_t> allStyles(const TreeSitterHighlighter &highlighter, const QByteArray &text)
{
    return highlighter.styles(DocumentBytes(text), 0, uint32_t(text.size()));
}

std::vector<uint8_t> fullParseStyles(const QByteArray &text)
{
    TreeSitterHighlighter fresh(QStringLiteral("python"));
    fresh.parse(DocumentBytes(text));
    return allStyles(fresh, text);
}

} // namespace

TEST(TreeSitterHighlighterTest, a_reparse_names_only_the_bytes_whose_colours_may_change)
{
    const QByteArray module = pythonFunctions(400);
    const struct
    {
        const char *name;
        const char *before; // the edit goes in front of this text, in the middle of the module
        const char *inserted;
        bool reachesTheEnd;
    } cases[] = {
        {"a letter in a name", "sult = value * 2 + 200", "x", false},
        {"a comment mark", "result = value * 2 + 200", "# ", false},
        {"a line of code", "def function_200(", "x = 1\n", false},
        {"an opened triple-quoted string", "def function_200(", "\"\"\"", true},
    };
    for (const auto &item : cases) {
        QByteArray text = module;
        TreeSitterHighlighter highlighter(QStringLiteral("python"));
        highlighter.parse(DocumentBytes(text));
        QSignalSpy changed(&highlighter, &TreeSitterHighlighter::treeChanged);
        const qsizetype at = text.indexOf(item.before);
        change(highlighter, text, at, 0, item.inserted);
        EXPECT_FALSE(highlighter.settled()) << item.name;
        ASSERT_TRUE(waitUntil([&] { return highlighter.settled(); })) << item.name;
        ASSERT_EQ(changed.size(), 1) << item.name;
        const auto start = changed.first().at(0).value<uint32_t>();
        const auto end = changed.first().at(1).value<uint32_t>();
        const auto lineStart = uint32_t(text.lastIndexOf('\n', at) + 1);
        EXPECT_GE(start, lineStart) << item.name;
        if (item.reachesTheEnd)
            EXPECT_GE(end, uint32_t(text.lastIndexOf("def function_399"))) << item.name;
        else
            EXPECT_LT(end, uint32_t(text.indexOf("def function_201("))) << item.name;
        EXPECT_EQ(allStyles(highlighter, text), fullParseStyles(text)) << item.name;
    }
}

TEST(TreeSitterHighlighterTest, edits_made_while_a_reparse_runs_reach_its_tree)
{
    QByteArray text = pythonFunctions(200);
    TreeSitterHighlighter highlighter(QStringLiteral("python"));
    highlighter.parse(DocumentBytes(text));

    change(highlighter, text, text.indexOf("def function_50("), 0, "x = \"\"\"\n");
    // Starts the re-parse; its landing waits for the event loop, which the
    // next edits do not run.
    QCoreApplication::sendPostedEvents(&highlighter, QEvent::MetaCall);
    EXPECT_FALSE(highlighter.settled());
    change(highlighter, text, text.indexOf("def function_10("), 0, "# note\n");
    change(highlighter, text, text.indexOf("result", text.indexOf("def function_120(")), 3, "");
    change(highlighter, text, text.indexOf("def function_150("), 0, "\"\"\"\n");
    // The colours of the edited tree already hold until the re-parse lands.
    EXPECT_EQ(highlighter.styles(DocumentBytes(text), 0, 10).size(), 10u);

    ASSERT_TRUE(waitUntil([&] { return highlighter.settled(); }));
    EXPECT_EQ(allStyles(highlighter, text), fullParseStyles(text));
}

// Python text is held in chunks of top-level statements, each re-parsed on
// its own; whatever the edits do to the chunks' edges (strings opened and
// closed across them, lines joined, else lines below an if, indentation,
// the first and last byte, a large paste, a deletion across many chunks),
// the colours are those of a full parse of the new text.
TEST(TreeSitterHighlighterTest, chunked_trees_colour_as_a_full_parse_after_each_edit)
{
    const struct
    {
        const char *name;
        const char *before; // the edit starts at this text; none: at the end
        int removed;
        QByteArray inserted;
        int from = -1; // with a %1 in `before`: one edit for each function from..to, in one burst
        int to = -1;
    } steps[] = {
        {"a letter typed inside a function", "sult = value * 2 + 500", 0, "x"},
        {"a triple-quoted string opened above many statements", "def function_300(", 0, "\"\"\"\n"},
        {"a letter typed inside that string", "sult = value * 2 + 600", 0, "y"},
        {"the string closed further down", "def function_700(", 0, "\"\"\"\n"},
        {"the opening quotes taken out", "\"\"\"\ndef function_300(", 4, ""},
        {"the closing quotes taken out", "\"\"\"\ndef function_700(", 4, ""},
        {"a line break deleted, joining two statements", "\n    return result if result > 0 else \"none\"\n\ndef function_401(",
         5, ""},
        {"the line break put back", "return result if result > 0 else \"none\"\n\ndef function_401(", 0, "\n    "},
        {"the line breaks above functions deleted", "\n\ndef function_%1(", 2, "", 300, 460},
        {"the line breaks put back", "def function_%1(", 0, "\n\n", 300, 460},
        {"if statements ending functions", "\ndef function_%1(", 0, "\nif ready:\n    go()", 300, 460},
        {"else lines above the next functions", "def function_%1(", 0, "else:\n    stop()\n", 300, 460},
        {"functions indented", "def function_%1(", 0, "  ", 500, 620},
        {"the indentation taken out", "  def function_%1(", 2, "", 500, 620},
        {"a statement typed at the first byte", "def function_0(", 0, "import os\n"},
        {"a letter typed at the first byte", "import os", 0, "x"},
        {"the letter taken out", "ximport os", 1, ""},
        {"a line added at the last byte", nullptr, 0, "answer = 42\n"},
        {"the last byte deleted", nullptr, 1, ""},
        {"a large block pasted", "def function_500(", 0, pythonFunctions(300)},
        {"a stretch across many chunks deleted", "def function_150(", -1, ""},
    };
    QByteArray text = pythonFunctions(1000);
    TreeSitterHighlighter highlighter(QStringLiteral("python"));
    highlighter.parse(DocumentBytes(text));

    for (const auto &step : steps) {
        const int from = step.from < 0 ? 0 : step.from;
        const int to = step.from < 0 ? 0 : step.to;
        for (int i = from; i <= to; ++i) {
            const QByteArray before = QByteArray(step.before ? step.before : "").replace("%1", QByteArray::number(i));
            qsizetype at = step.before ? text.indexOf(before) : text.size() - step.removed;
            ASSERT_GE(at, 0) << step.name;
            qsizetype removed = step.removed;
            if (removed < 0) // up to the text 700 functions further on
                removed = text.indexOf("def function_850(") - at;
            change(highlighter, text, at, removed, step.inserted);
        }
        ASSERT_TRUE(waitUntil([&] { return highlighter.settled(); })) << step.name;
        if (&step == steps)
            EXPECT_GT(highlighter.trees(), 1) << "the first re-parse cuts the text";
        const std::vector<uint8_t> styles = allStyles(highlighter, text);
        const std::vector<uint8_t> expected = fullParseStyles(text);
        ASSERT_EQ(styles.size(), expected.size()) << step.name;
        const auto differs = std::mismatch(styles.begin(), styles.end(), expected.begin()).first - styles.begin();
        EXPECT_EQ(differs, qsizetype(styles.size()))
            << step.name << ": the first wrong colour is in line " << text.first(differs).count('\n') + 1 << ": "
            << text.sliced(text.lastIndexOf('\n', differs - 1) + 1, 60).toStdString();
    }
    // Every error mended, the text is cut again.
    EXPECT_GT(highlighter.trees(), 1);
}

// An error reaches to the end of the file (tree-sitter mends it in the light
// of what follows); the statements above it are cut as usual.
TEST(TreeSitterHighlighterTest, a_file_with_an_error_is_cut_above_it)
{
    QByteArray text = pythonFunctions(800) + "broken = (\n" + pythonFunctions(200);
    TreeSitterHighlighter highlighter(QStringLiteral("python"));
    highlighter.parse(DocumentBytes(text));

    change(highlighter, text, text.indexOf("sult = value * 2 + 100"), 0, "x");
    ASSERT_TRUE(waitUntil([&] { return highlighter.settled(); }));
    EXPECT_GT(highlighter.trees(), 1);
    EXPECT_EQ(allStyles(highlighter, text), fullParseStyles(text));

    change(highlighter, text, text.indexOf("sult = value * 2 + 150", text.indexOf("broken")), 0, "y");
    ASSERT_TRUE(waitUntil([&] { return highlighter.settled(); }));
    EXPECT_EQ(allStyles(highlighter, text), fullParseStyles(text));
}

TEST(TreeSitterHighlighterTest, a_grammar_that_is_not_cut_keeps_one_tree)
{
    QByteArray text;
    for (int i = 0; i < 2000; ++i)
        text += "function f" + QByteArray::number(i) + "(value) {\n  return value * 2 + " + QByteArray::number(i)
                + ";\n}\n\n";
    TreeSitterHighlighter highlighter(QStringLiteral("javascript"));
    highlighter.parse(DocumentBytes(text));

    change(highlighter, text, text.indexOf("function f1000("), 0, "const x = `\n");
    ASSERT_TRUE(waitUntil([&] { return highlighter.settled(); }));

    EXPECT_EQ(highlighter.trees(), 1);
    TreeSitterHighlighter full(QStringLiteral("javascript"));
    full.parse(DocumentBytes(text));
    EXPECT_EQ(allStyles(highlighter, text), allStyles(full, text));
}

TEST(TreeSitterHighlighterTest, a_range_follows_the_edits_after_it)
{
    using Range = TreeSitterHighlighter::Range;
    auto insert = [](uint32_t at, uint32_t size) {
        TreeSitterHighlighter::Edit edit;
        edit.startByte = edit.oldEndByte = at;
        edit.newEndByte = at + size;
        return edit;
    };
    auto remove = [](uint32_t at, uint32_t size) {
        TreeSitterHighlighter::Edit edit;
        edit.startByte = edit.newEndByte = at;
        edit.oldEndByte = at + size;
        return edit;
    };
    const struct
    {
        const char *name;
        TreeSitterHighlighter::Edit edit;
        Range after;
    } cases[] = {
        {"inserted after it", insert(50, 5), {10, 20}},
        {"inserted before it", insert(5, 5), {15, 25}},
        {"inserted inside it", insert(15, 5), {10, 25}},
        {"removed before it", remove(0, 5), {5, 15}},
        {"removed across its start", remove(5, 10), {5, 10}},
        {"removed across its end", remove(15, 10), {10, 15}},
        {"removed around it", remove(5, 30), {5, 5}},
    };
    for (const auto &item : cases) {
        const Range moved = Range{10, 20}.after(item.edit);
        EXPECT_EQ(moved.start, item.after.start) << item.name;
        EXPECT_EQ(moved.end, item.after.end) << item.name;
    }
}
