/*
 * Tests a syntax highlighter by comparing the colours it ends up with, after edits of many kinds,
 * with those of a second highlighter that parses the finished text in one go. Builders make source
 * text out of numbered functions in several languages, so that a test can find a place by the
 * number in it. change() alters the text and reports the same edit to the highlighter, which
 * re-parses while the test goes on; tests wait for settled() before they compare final colours.
 * Text and highlighter must get the same edits in the same order, or the byte offsets no longer
 * match the text.
 */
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

// Functions, each with a comment line above it; in the scripts each is
// followed by a statement that names it (`last = function_1;`).
QByteArray cppFunctions(int functions)
{
    QByteArray text = "#include <cstdio>\n\n";
    for (int i = 0; i < functions; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "// Doubles the value and adds " + n + ".\n";
        // The opening brace has a line of its own. When a test joins the head to the comment line
        // above, the head turns into comment but the brace stays code, so the braces still
        // balance.
        text += "int function_" + n + "(int value)\n{\n";
        text += "    const char *name = \"function " + n + "\";\n";
        text += "    int result = value * 2 + " + n + ";\n";
        text += "    return result > 0 ? result : 0;\n}\n\n";
    }
    return text;
}

QByteArray javascriptFunctions(int functions)
{
    QByteArray text = "import { log } from './log.js';\n\n";
    for (int i = 0; i < functions; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "// Doubles the value and adds " + n + ".\n";
        text += "function function_" + n + "(value) {\n";
        // Each function brings two backticks. One stray backtick further up pairs with the first
        // of them, and from there on what was template reads as code and what was code as
        // template.
        text += "  const name = `function ${" + n + "}`;\n";
        text += "  let result = value * 2 + " + n + ";\n";
        text += "  return result > 0 ? result : 'none';\n}\n";
        // With its semicolon gone this statement can run on into the next line that is not a
        // comment: followed by "(0)" it becomes a call of the function.
        text += "last = function_" + n + ";\n";
    }
    return text;
}

QByteArray typescriptFunctions(int functions)
{
    QByteArray text = "import { log } from './log';\n\n";
    for (int i = 0; i < functions; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "// Doubles the value and adds " + n + ".\n";
        // The parameter type, the union as return type and the typed constant below are syntax
        // that plain JavaScript does not have.
        text += "function function_" + n + "(value: number): number | string {\n";
        text += "  const name: string = `function ${" + n + "}`;\n";
        text += "  let result = value * 2 + " + n + ";\n";
        text += "  return result > 0 ? result : 'none';\n}\n";
        text += "last = function_" + n + ";\n";
    }
    return text;
}

// The text holds no backtick, so a raw string opened above these functions runs until a test
// inserts the closing one.
QByteArray goFunctions(int functions)
{
    QByteArray text = "package main\n\nimport \"fmt\"\n\n";
    for (int i = 0; i < functions; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "// Doubles the value and adds " + n + ".\n";
        text += "func function_" + n + "(value int) int {\n";
        text += "\tname := \"function " + n + "\"\n";
        // Written with var and not with :=, so that the search text "sult = value * 2 + ", shared
        // by the tests of all the languages, is found here too.
        text += "\tvar result = value * 2 + " + n + "\n";
        text += "\tfmt.Println(name)\n\treturn result\n}\n\n";
    }
    return text;
}

// No quote in this text is followed by a #, so a raw string opened with r#" runs past the name
// strings until a test inserts its closer.
QByteArray rustFunctions(int functions)
{
    QByteArray text = "use std::fmt;\n\n";
    for (int i = 0; i < functions; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "// Doubles the value and adds " + n + ".\n";
        text += "fn function_" + n + "(value: i64) -> i64 {\n";
        text += "    let name = \"function " + n + "\";\n";
        text += "    let result = value * 2 + " + n + ";\n";
        text += "    if result > 0 { result } else { 0 }\n}\n\n";
    }
    return text;
}

// `text` with each line that holds anything moved right by `indent`.
QByteArray indented(const QByteArray &text, const QByteArray &indent)
{
    QByteArray out;
    // A text that ends in a line break splits into a last, empty piece, which stays without
    // indentation. "a\n" with two blanks becomes "  a\n" and then "\n"; the chop below takes off
    // that one extra line break.
    for (const QByteArray &line : text.split('\n'))
        out += (line.isEmpty() ? line : indent + line) + '\n';
    out.chop(1);
    return out;
}

// The C++ functions inside one namespace, not indented, as most C++ files are.
QByteArray cppNamespace(int functions)
{
    // The include line ends up inside the namespace, right after "{" and a blank line. The steps
    // that take this brace out and put it back search for exactly that.
    return "namespace vantle {\n\n" + cppFunctions(functions) + "} // namespace vantle\n";
}

// The script's functions inside one function called at once.
QByteArray javascriptInsideIife(int functions)
{
    QByteArray body = javascriptFunctions(functions);
    // An import declaration may stand only at the top level of a module, so inside the function a
    // directive takes its place, as the first statement of the body.
    body.replace("import { log } from './log.js';", "'use strict';");
    return "(function () {\n" + indented(body, "  ") + "})();\n";
}

// Methods of a class, each with a comment line above it, indented as in one
// at the top level (Java) or in a namespace (C#), without the first line's
// indentation.
QByteArray javaMethods(int functions)
{
    QByteArray text;
    for (int i = 0; i < functions; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "    // Doubles the value and adds " + n + ".\n";
        text += "    int function_" + n + "(int value) {\n";
        text += "        String name = \"function " + n + "\";\n";
        text += "        int result = value * 2 + " + n + ";\n";
        text += "        return result > 0 ? result : 0;\n    }\n\n";
    }
    // Drops the four blanks of the first line, because callers put the text where a line is
    // already indented. This needs at least one function: an empty text has no four bytes to drop.
    return text.sliced(4);
}

QByteArray csharpMethods(int functions)
{
    QByteArray text;
    for (int i = 0; i < functions; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "        // Doubles the value and adds " + n + ".\n";
        text += "        int function_" + n + "(int value)\n        {\n";
        text += "            string name = \"function " + n + "\";\n";
        text += "            int result = value * 2 + " + n + ";\n";
        text += "            return result > 0 ? result : 0;\n        }\n\n";
    }
    // Drops the eight blanks of the first line, as the text goes in behind existing indentation;
    // here too there must be at least one function.
    return text.sliced(8);
}

// The Rust functions as the methods of one impl block.
QByteArray rustImpl(int functions)
{
    QByteArray body = rustFunctions(functions);
    // A use declaration cannot be a member of an impl block, so it is taken out of the body and
    // written above the block instead.
    body.replace("use std::fmt;\n\n", "");
    return "use std::fmt;\n\nstruct Module;\n\nimpl Module {\n" + indented(body, "    ") + "}\n";
}

// One class holding every method.
QByteArray javaClass(int functions)
{
    return "package vantle;\n\nimport java.util.List;\n\npublic class Module {\n    " + javaMethods(functions) + "}\n";
}

// One class in one namespace.
QByteArray csharpClass(int functions)
{
    return "using System;\n\nnamespace Vantle\n{\n    public class Module\n    {\n        " + csharpMethods(functions)
           + "    }\n}\n";
}

// Turns a byte offset into a row and a column, both counted from 0, the column in bytes. In
// "ab\ncd" byte 4 has one line break before it and its line starts at 3, which gives row 1, column
// 1.
TreeSitterHighlighter::Point pointAt(const QByteArray &text, qsizetype byte)
{
    // The search starts one byte before the offset, so a line break at the offset itself still
    // belongs to the line it ends: byte 2 of "ab\ncd" is row 0, column 2.
    const qsizetype lineStart = text.lastIndexOf('\n', byte - 1) + 1;
    return {uint32_t(text.first(byte).count('\n')), uint32_t(byte - lineStart)};
}

// Replaces `removed` bytes at `at` with `inserted` and tells the highlighter.
void change(TreeSitterHighlighter &highlighter, QByteArray &text, qsizetype at, qsizetype removed,
            const QByteArray &inserted)
{
    TreeSitterHighlighter::Edit edit;
    edit.startByte = uint32_t(at);
    // The start and the old end are counted in the text as it was, so both have to be worked out
    // before the replacement below.
    edit.start = pointAt(text, at);
    edit.oldEndByte = uint32_t(at + removed);
    edit.oldEnd = pointAt(text, at + removed);
    text.replace(at, removed, inserted);
    // The new end is a place in the changed text. With nothing inserted it equals the start; with
    // nothing removed the old end does.
    edit.newEndByte = uint32_t(at + inserted.size());
    edit.newEnd = pointAt(text, at + inserted.size());
    // Called once the text holds the edit. Nothing is parsed here by the test: the caller decides
    // whether to wait or to make further edits first.
    highlighter.edit(edit, inserted);
}

// Asks for the whole text, which gives one style for each byte, so an index into the result is
// also a byte offset into the text.
std::vector<uint8_t> allStyles(const TreeSitterHighlighter &highlighter, const QByteArray &text)
{
    return highlighter.styles(DocumentBytes(text), 0, uint32_t(text.size()));
}

// The yardstick of these tests: a new highlighter that has seen no edits. parse() is done when it
// returns, so its colours can be read without waiting.
std::vector<uint8_t> fullParseStyles(const QByteArray &text, const QString &grammar = QStringLiteral("python"))
{
    TreeSitterHighlighter fresh(grammar);
    fresh.parse(DocumentBytes(text));
    return allStyles(fresh, text);
}

} // namespace

// Checks the range given with treeChanged: it must not start above the edited line, and it may
// reach far down only when the edit really recolours what follows.
TEST(TreeSitterHighlighterTest, a_reparse_names_only_the_bytes_whose_colours_may_change)
{
    const QByteArray module = pythonFunctions(400);
    const struct
    {
        const char *name;
        const char *before; // the edit goes in front of this text, in the middle of the module
        const char *inserted;
        // Whether the edit changes the colours of everything below it. The three quotes do, as the
        // module has no others that would end the string; the other edits stay within function
        // 200.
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
        // Set up after the first parse, so that the spy counts only what the edit below brings
        // about.
        QSignalSpy changed(&highlighter, &TreeSitterHighlighter::treeChanged);
        const qsizetype at = text.indexOf(item.before);
        change(highlighter, text, at, 0, item.inserted);
        // The edit alone leaves the highlighter unsettled; it counts as settled again only when a
        // re-parse has caught up with the text.
        EXPECT_FALSE(highlighter.settled()) << item.name;
        ASSERT_TRUE(waitUntil([&] { return highlighter.settled(); })) << item.name;
        // Exactly one signal is expected, so that the range read from it covers the whole change.
        ASSERT_EQ(changed.size(), 1) << item.name;
        const auto start = changed.first().at(0).value<uint32_t>();
        const auto end = changed.first().at(1).value<uint32_t>();
        // The line is looked up in the edited text. Inserting does not move what stands before the
        // edit, so this start is the same before and after it.
        const auto lineStart = uint32_t(text.lastIndexOf('\n', at) + 1);
        EXPECT_GE(start, lineStart) << item.name;
        if (item.reachesTheEnd)
            EXPECT_GE(end, uint32_t(text.lastIndexOf("def function_399"))) << item.name;
        else
            EXPECT_LT(end, uint32_t(text.indexOf("def function_201("))) << item.name;
        // A narrow range is worth nothing if the colours are wrong, so the result is also compared
        // with a full parse.
        EXPECT_EQ(allStyles(highlighter, text), fullParseStyles(text)) << item.name;
    }
}

// The re-parse starts on a text that the edits after it change above, inside and at the end of the
// string it found. What lands has to fit the text with all four edits.
TEST(TreeSitterHighlighterTest, edits_made_while_a_reparse_runs_reach_its_tree)
{
    QByteArray text = pythonFunctions(200);
    TreeSitterHighlighter highlighter(QStringLiteral("python"));
    highlighter.parse(DocumentBytes(text));

    // Opens a string that nothing closes yet, so the running re-parse sees everything from
    // function 50 on as string.
    change(highlighter, text, text.indexOf("def function_50("), 0, "x = \"\"\"\n");
    // Starts the re-parse; its landing waits for the event loop, which the
    // next edits do not run.
    QCoreApplication::sendPostedEvents(&highlighter, QEvent::MetaCall);
    EXPECT_FALSE(highlighter.settled());
    // Seven bytes go in above the first edit, so every offset of the running re-parse below this
    // place is seven too low until it is moved along.
    change(highlighter, text, text.indexOf("def function_10("), 0, "# note\n");
    // Takes "res" off the name inside the open string, which shifts the text below back by three
    // bytes.
    change(highlighter, text, text.indexOf("result", text.indexOf("def function_120(")), 3, "");
    // Closes the string above function 150, so the functions from there on are code again, unlike
    // in the text the running re-parse was given.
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
    // The steps build on one another: several search for what an earlier one put in, such as the
    // quotes above function 300, so they cannot be reordered or dropped one by one. Removed
    // lengths count line breaks: 4 is three quotes and a line break, 5 is a line break and four
    // blanks.
    const struct
    {
        const char *name;
        const char *before; // the edit starts at this text; none: at the end
        // Counted in bytes. A negative number means that the stretch ends at function 850,
        // wherever the earlier steps have moved it.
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
        // A step without a range runs once, with i at 0; its search text holds no %1, so the
        // replacement below changes nothing.
        const int from = step.from < 0 ? 0 : step.from;
        const int to = step.from < 0 ? 0 : step.to;
        // The edits of a range follow each other without a wait: 300 to 460 is 161 edits, all made
        // before the colours are looked at.
        for (int i = from; i <= to; ++i) {
            const QByteArray before = QByteArray(step.before ? step.before : "").replace("%1", QByteArray::number(i));
            // Without a search text the place is counted from the end: removing 0 bytes appends,
            // removing 1 takes off the last byte. It is looked up anew for each edit, since the
            // edits before it have moved the text.
            qsizetype at = step.before ? text.indexOf(before) : text.size() - step.removed;
            // A search text that is not found gives -1. The test stops there, as the steps after
            // it would work on another text than they are written for.
            ASSERT_GE(at, 0) << step.name;
            qsizetype removed = step.removed;
            if (removed < 0) // up to the text 700 functions further on
                removed = text.indexOf("def function_850(") - at;
            change(highlighter, text, at, removed, step.inserted);
        }
        ASSERT_TRUE(waitUntil([&] { return highlighter.settled(); })) << step.name;
        // Comparing addresses picks out the first step. Later steps leave errors behind for a
        // while, so the number of trees is not checked again until the end.
        if (&step == steps)
            EXPECT_GT(highlighter.trees(), 1) << "the first re-parse cuts the text";
        const std::vector<uint8_t> styles = allStyles(highlighter, text);
        const std::vector<uint8_t> expected = fullParseStyles(text);
        // The sizes have to agree before the search for a difference, which reads as many entries
        // from the expected styles as the others have.
        ASSERT_EQ(styles.size(), expected.size()) << step.name;
        // Index of the first byte with another colour, or the size of the text if there is none.
        // Comparing this one number lets a failure name a line instead of printing two long
        // vectors.
        const auto differs = std::mismatch(styles.begin(), styles.end(), expected.begin()).first - styles.begin();
        EXPECT_EQ(differs, qsizetype(styles.size()))
            << step.name << ": the first wrong colour is in line " << text.first(differs).count('\n') + 1 << ": "
            << text.sliced(text.lastIndexOf('\n', differs - 1) + 1, 60).toStdString();
    }
    // Every error mended, the text is cut again.
    EXPECT_GT(highlighter.trees(), 1);
}

// C, C++, Go, Rust, Java, C#, JavaScript and TypeScript text is chunked
// too, also where a file is one big item (a namespace, a class, a function
// called at once); edits that open and close what runs across lines (a
// block comment, a string, a raw string or template, a brace, a
// preprocessor block, a macro's continued line, the item itself) or join a
// statement to the line below (a call's bracket after a name without its
// semicolon) colour as a full parse of the new text does, in every grammar.
TEST(TreeSitterHighlighterTest, chunked_c_and_script_trees_colour_as_a_full_parse_after_each_edit)
{
    struct Step
    {
        const char *name;
        // Null and empty differ here: null stands for the end of the text, while an empty search
        // text is found at byte 0 and so means the start.
        QByteArray before; // the edit starts at this text; null: at the end
        int removed; // bytes; removesBefore: `before` itself
        QByteArray inserted;
        int from = -1; // with a %1 in `before`: one edit for each function from..to, in one burst
        int to = -1;
    };
    // Kept apart from -1, which some steps use for a stretch that ends at function 640.
    constexpr int removesBefore = -2;
    // What every grammar here shares: a block comment, a string, a brace.
    // `tail` follows the closing brace of function 600.
    const auto common = [](const char *function, const char *tail) {
        // `function` carries the indentation of its line, so a line break put in front of this
        // text matches the one directly above the function, also in a class or a namespace.
        const QByteArray at = QByteArray(function) + "%1(";
        // These steps run in order and undo one another: the comment opened at 300 is broken and
        // mended through its star, closed at 520, and then loses first its opener and later its
        // closer. The brace opened at 350 stands in for the one taken out after function 600 until
        // both are set right. Deleting the line breaks above functions joins each head to the line
        // comment over it, so the head becomes comment; where the opening brace is on the same
        // line, it goes too.
        return std::vector<Step>{
            {"a letter typed inside a function", "sult = value * 2 + 500", 0, "x"},
            {"a block comment opened above many functions", "// Doubles the value and adds 300.", 0, "/*\n"},
            {"a letter typed inside that comment", "sult = value * 2 + 600", 0, "y"},
            {"the comment opener's star taken out", "*\n// Doubles the value and adds 300.", 1, ""},
            {"the star put back", "\n// Doubles the value and adds 300.", 0, "*"},
            {"the comment closed further down", "// Doubles the value and adds 520.", 0, "*/\n"},
            {"the comment opener taken out", "/*\n// Doubles the value and adds 300.", 3, ""},
            {"the comment closer taken out", "*/\n// Doubles the value and adds 520.", 3, ""},
            {"a string quote opened", "// Doubles the value and adds 400.", 0, "\""},
            {"the quote taken out", "\"// Doubles the value and adds 400.", 1, ""},
            {"a brace opened above many functions", "// Doubles the value and adds 350.", 0, "{\n"},
            {"a brace taken out further down", "}" + QByteArray(tail), 1, ""},
            {"the opened brace taken out", "{\n// Doubles the value and adds 350.", 2, ""},
            {"the brace put back", tail, 0, "}"},
            {"the line breaks above functions deleted", "\n" + at, 1, "", 300, 460},
            {"the line breaks put back", at, 0, "\n", 300, 460},
            {"a comment typed at the first byte", "", 0, "/* first */\n"},
            {"a line added at the last byte", nullptr, 0, "x = 42;\n"},
            {"the last byte deleted", nullptr, 1, ""},
            {"a stretch across many chunks deleted", "// Doubles the value and adds 150.", -1, ""},
        };
    };
    const auto with = [](std::vector<Step> steps, std::initializer_list<Step> more) {
        // The extra steps go in before the last common one, which deletes functions 150 to 639 and
        // with them many places the extra steps search for. They run after the other common steps
        // and may use what those left, such as the "x = 42;" at the end of the text.
        steps.insert(steps.end() - 1, more);
        return steps;
    };
    // Three grammars come twice, once with functions at the top level and once with all of them
    // inside one item: cpp, javascript and rust. java and c_sharp come only as a class. A change
    // to `common` or `with` therefore has to suit both shapes.
    const struct
    {
        const char *grammar;
        // The search texts in the steps are written for this text, down to its indentation and
        // blank lines; a change in a builder above has to be followed there.
        QByteArray text;
        std::vector<Step> steps;
    } languages[] = {
        {"cpp", cppFunctions(700),
         with(common("int function_", "\n\n// Doubles the value and adds 601."),
              {{"a preprocessor block opened", "// Doubles the value and adds 600.", 0, "#if 0\n"},
               {"the block closed further down", "// Doubles the value and adds 650.", 0, "#endif\n"},
               {"the block's end taken out", "#endif\n", 7, ""},
               {"the block's start taken out", "#if 0\n", 6, ""},
               {"a macro continued onto the functions below", "\nint function_%1(", 1, "\n#define TWICE(x) \\\n", 200,
                260},
               {"a raw string opened", "// Doubles the value and adds 660.", 0, "auto s = R\"(\n"},
               {"the raw string closed", "// Doubles the value and adds 680.", 0, ")\";\n"}})},
        {"c", cppFunctions(700).replace("#include <cstdio>", "#include <stdio.h>"),
         with(common("int function_", "\n\n// Doubles the value and adds 601."),
              {{"a declaration without its semicolon", "// Doubles the value and adds 600.", 0, "int x\n"},
               {"its semicolon typed", "int x\n", 5, "int x;"}})},
        {"go", goFunctions(700),
         with(common("func function_", "\n\n// Doubles the value and adds 601."),
              {{"a raw string opened", "// Doubles the value and adds 600.", 0, "var s = `\n"},
               {"the raw string closed", "// Doubles the value and adds 650.", 0, "`\n"},
               {"declarations running on into the functions", "func function_%1(", 0, "var v =\n", 200, 260},
               {"the declarations taken out", "var v =\nfunc function_%1(", 8, "", 200, 260}})},
        {"rust", rustFunctions(700),
         with(common("fn function_", "\n\n// Doubles the value and adds 601."),
              {{"attributes above functions", "fn function_%1(", 0, "#[inline]\n", 200, 260},
               {"a nested block comment opened", "// Doubles the value and adds 600.", 0, "/* /* */\n"},
               {"the nested comment closed", "// Doubles the value and adds 650.", 0, "*/\n"},
               {"a raw string opened", "// Doubles the value and adds 660.", 0, "const S: &str = r#\"\n"},
               {"the raw string closed", "// Doubles the value and adds 680.", 0, "\"#;\n"}})},
        {"javascript", javascriptFunctions(700),
         with(common("function function_", "\nlast = function_600;\n"),
              {{"a template opened", "function function_300(", 0, "`\n"},
               {"the template taken out", "`\nfunction function_300(", 2, ""},
               {"semicolons taken out", ";\n// Doubles the value and adds %1.", 1, "", 300, 460},
               {"calls made of the names above functions", "function function_%1(", 0, "(0)\n", 300, 460},
               {"the calls taken out", "(0)\nfunction function_%1(", 4, "", 300, 460},
               {"names joined by an operator word", "function function_%1(", 0, "instanceof Object\n", 300, 360},
               {"async typed on the lines above functions", "\nfunction function_%1(", 1, "\nasync\n", 500, 560},
               {"a regular expression typed", "let result", 0, "/x+/g.test(name);\n"}})},
        {"typescript", typescriptFunctions(700),
         with(common("function function_", "\nlast = function_600;\n"),
              {{"a template opened", "function function_300(", 0, "`\n"},
               {"the template taken out", "`\nfunction function_300(", 2, ""},
               {"semicolons taken out", ";\n// Doubles the value and adds %1.", 1, "", 300, 460},
               {"calls made of the names above functions", "function function_%1(", 0, "(0)\n", 300, 460},
               {"the names cast", "function function_%1(", 0, "as unknown\n", 300, 360},
               {"declare typed on the lines above functions", "\nfunction function_%1(", 1, "\ndeclare\n", 500, 560},
               {"a generic type typed", "let result", 0, "type Box<T> = { value: T };\n"}})},
        {"cpp", cppNamespace(700),
         with(common("int function_", "\n\n// Doubles the value and adds 601."),
              {{"the namespace renamed", "namespace vantle {", 16, "namespace other"},
               {"a namespace closed and another opened in the middle", "// Doubles the value and adds 400.", 0,
                "} // namespace other\nnamespace more {\n"},
               {"that taken out", "} // namespace other\nnamespace more {\n", removesBefore, ""},
               {"the namespace's opening brace taken out", "{\n\n#include", 1, ""},
               {"the brace put back", "\n\n#include", 0, "{"},
               {"the namespace's closing brace taken out", "} // namespace vantle", 1, ""},
               {"the closing brace put back", " // namespace vantle", 0, "}"},
               {"extern \"C\" opened around functions", "// Doubles the value and adds 200.", 0, "extern \"C\" {\n"},
               {"and closed further down", "// Doubles the value and adds 260.", 0, "}\n"},
               {"a class opened around functions", "// Doubles the value and adds 450.", 0, "class Box {\npublic:\n"},
               {"and closed further down", "// Doubles the value and adds 520.", 0, "};\n"},
               {"the class's opening taken out", "class Box {\npublic:\n", removesBefore, ""},
               {"a large block pasted", "// Doubles the value and adds 500.", 0, cppFunctions(300)}})},
        {"javascript", javascriptInsideIife(700),
         with(common("  function function_", "\n  last = function_600;\n"),
              {{"semicolons taken out", ";\n  // Doubles the value and adds %1.", 1, "", 300, 460},
               {"calls made of the names above functions", "function function_%1(", 0, "(0)\n  ", 300, 460},
               {"the calls taken out", "(0)\n  function function_%1(", 6, "", 300, 460},
               {"a template opened", "function function_300(", 0, "`\n"},
               {"the template taken out", "`\nfunction function_300(", 2, ""},
               {"an arrow function opened in the middle", "// Doubles the value and adds 400.", 0,
                "const inner = () => {\n"},
               {"and closed further down", "// Doubles the value and adds 430.", 0, "};\n"},
               {"the outer function's opening brace taken out", "{\n  'use strict';", 1, ""},
               {"the brace put back", "\n  'use strict';", 0, "{"},
               {"the call at the end taken out", "})();", removesBefore, ""},
               {"the call put back", "\nx = 42;", 0, "})();"},
               {"a large block pasted", "// Doubles the value and adds 500.", 0,
                indented(javascriptFunctions(300), "  ").sliced(2)}})},
        {"rust", rustImpl(700),
         with(common("    fn function_", "\n\n    // Doubles the value and adds 601."),
              {{"attributes above functions", "fn function_%1(", 0, "#[inline]\n    ", 200, 260},
               {"a raw string opened", "// Doubles the value and adds 660.", 0, "const S: &str = r#\"\n"},
               {"the raw string closed", "// Doubles the value and adds 680.", 0, "\"#;\n"},
               {"the impl block's opening brace taken out", "{\n    // Doubles the value and adds 0.", 1, ""},
               {"the brace put back", "\n    // Doubles the value and adds 0.", 0, "{"},
               {"a module opened around functions", "// Doubles the value and adds 450.", 0, "}\nmod inner {\n"},
               {"and the impl block reopened further down", "// Doubles the value and adds 520.", 0,
                "}\nimpl Module {\n"},
               {"a large block pasted", "// Doubles the value and adds 500.", 0,
                indented(rustFunctions(300), "    ").sliced(4)}})},
        {"java", javaClass(700),
         with(common("    int function_", "\n\n    // Doubles the value and adds 601."),
              {{"the class renamed", "class Module", removesBefore, "class Other"},
               {"annotations above methods", "int function_%1(", 0, "@Override\n    ", 200, 260},
               {"a class closed and another opened in the middle", "    // Doubles the value and adds 400.", 0,
                "}\nclass More {\n"},
               {"that taken out", "}\nclass More {\n", removesBefore, ""},
               {"the class's opening brace taken out", "{\n    // Doubles the value and adds 0.", 1, ""},
               {"the brace put back", "\n    // Doubles the value and adds 0.", 0, "{"},
               {"a text block opened", "// Doubles the value and adds 620.", 0, "String s = \"\"\"\n"},
               {"and closed further down", "// Doubles the value and adds 630.", 0, "\"\"\";\n"},
               {"a large block pasted", "// Doubles the value and adds 500.", 0, javaMethods(300)}})},
        {"c_sharp", csharpClass(700),
         with(common("        int function_", "\n\n        // Doubles the value and adds 601."),
              {{"the namespace renamed", "namespace Vantle", removesBefore, "namespace Other"},
               {"attributes above methods", "int function_%1(", 0, "[Obsolete]\n        ", 200, 260},
               {"an interpolated string opened", "// Doubles the value and adds 620.", 0, "string s = $\"{\n"},
               {"and closed further down", "// Doubles the value and adds 630.", 0, "}\";\n"},
               {"the class's opening brace taken out", "{\n        // Doubles the value and adds 0.", 1, ""},
               {"the brace put back", "\n        // Doubles the value and adds 0.", 0, "{"},
               {"the namespace's closing brace taken out", "}\nx = 42;", 1, ""},
               {"the closing brace put back", "\nx = 42;", 0, "}"},
               {"a large block pasted", "// Doubles the value and adds 500.", 0, csharpMethods(300)}})},
    };
    for (const auto &language : languages) {
        const QString grammar = QString::fromLatin1(language.grammar);
        QByteArray text = language.text;
        TreeSitterHighlighter highlighter(grammar);
        // Cut as it is first parsed, where its lines could start statements,
        // and inside one big item right after.
        highlighter.parseLater(text);
        ASSERT_TRUE(waitUntil([&] { return highlighter.settled(); })) << language.grammar;
        EXPECT_EQ(allStyles(highlighter, text), fullParseStyles(text, grammar)) << language.grammar;
        // A text that is one big item may settle as a single tree first. This second wait lets it
        // be cut inside that item before the first edit; the colours are compared on both sides of
        // the cut.
        ASSERT_TRUE(waitUntil([&] { return highlighter.trees() > 1; })) << language.grammar;
        EXPECT_TRUE(highlighter.settled()) << language.grammar;
        EXPECT_EQ(allStyles(highlighter, text), fullParseStyles(text, grammar)) << language.grammar;
        for (const Step &step : language.steps) {
            const std::string name = std::string(language.grammar) + ", " + step.name;
            const int from = step.from < 0 ? 0 : step.from;
            const int to = step.from < 0 ? 0 : step.to;
            for (int i = from; i <= to; ++i) {
                const QByteArray before = QByteArray(step.before).replace("%1", QByteArray::number(i));
                // Tests for null and not for empty, as the step at the first byte has an empty
                // search text.
                qsizetype at = step.before.isNull() ? text.size() - step.removed : text.indexOf(before);
                ASSERT_GE(at, 0) << name;
                qsizetype removed = step.removed;
                // Uses the length of the text after %1 has been filled in, so a step need not
                // count the bytes it takes out.
                if (removed == removesBefore)
                    removed = before.size();
                else if (removed < 0) // up to the text 490 functions further on
                    removed = text.indexOf("// Doubles the value and adds 640.") - at;
                // The same string goes into the text and to the highlighter, and the next turn of
                // the loop searches the text as it is after this edit.
                change(highlighter, text, at, removed, step.inserted);
            }
            // Waits once for the whole burst, so the edits of a step may reach the highlighter
            // while a re-parse of the earlier ones is running.
            ASSERT_TRUE(waitUntil([&] { return highlighter.settled(); })) << name;
            const std::vector<uint8_t> styles = allStyles(highlighter, text);
            const std::vector<uint8_t> expected = fullParseStyles(text, grammar);
            ASSERT_EQ(styles.size(), expected.size()) << name;
            // Relies on the equal sizes checked just above; the result is the size of the text
            // when no colour differs.
            const auto differs = std::mismatch(styles.begin(), styles.end(), expected.begin()).first - styles.begin();
            EXPECT_EQ(differs, qsizetype(styles.size()))
                << name << ": the first wrong colour is in line " << text.first(differs).count('\n') + 1 << ": "
                << text.sliced(text.lastIndexOf('\n', differs - 1) + 1, 60).toStdString();
        }
        // Every error mended, the text is cut again.
        EXPECT_GT(highlighter.trees(), 1) << language.grammar;
    }
}

// The first parse runs on the worker: no colours until it lands, edits made
// meanwhile reach its trees, and it lands cut into chunks.
TEST(TreeSitterHighlighterTest, a_parse_on_the_worker_takes_the_edits_made_meanwhile)
{
    QByteArray text = cppFunctions(1000);
    TreeSitterHighlighter highlighter(QStringLiteral("cpp"));
    QSignalSpy changed(&highlighter, &TreeSitterHighlighter::treeChanged);
    highlighter.parseLater(text);
    EXPECT_FALSE(highlighter.settled());
    // What a highlighter without a tree is expected to answer: the plain text style for every
    // byte, not an empty result.
    const std::vector<uint8_t> plain(text.size(), uint8_t(SourceStyle::text));
    // Holds because the event loop has not run since parseLater(), so nothing can have landed,
    // however fast the worker is.
    EXPECT_EQ(allStyles(highlighter, text), plain);
    // Opens a comment that nothing closes, so the text from function 300 on must land as comment
    // although the parse was started on a text without it.
    change(highlighter, text, text.indexOf("// Doubles the value and adds 300."), 0, "/*\n");
    // Made above the edit before it, so that one has to move by a byte as well. The semicolon in
    // the search text keeps it to function 10.
    change(highlighter, text, text.indexOf("sult = value * 2 + 10;"), 0, "x");

    ASSERT_TRUE(waitUntil([&] { return highlighter.settled(); }));
    ASSERT_GE(changed.size(), 1);
    // As there were no colours at all, the first signal has to cover the whole text, the four
    // bytes typed in the meantime included.
    EXPECT_EQ(changed.first().at(0).value<uint32_t>(), 0u);
    EXPECT_GE(changed.first().at(1).value<uint32_t>(), uint32_t(text.size()));
    EXPECT_GT(highlighter.trees(), 1);
    EXPECT_EQ(allStyles(highlighter, text), fullParseStyles(text, QStringLiteral("cpp")));
}

// A first parse cuts the text where its lines could start statements, about
// a chunk's length apart, without a whole parse to say where statements
// start: pieces that begin or end inside a comment, a string or a
// preprocessor block many functions long are joined again.
TEST(TreeSitterHighlighterTest, a_first_parse_cut_at_line_starts_colours_as_a_whole_parse)
{
    // Most cases put 300 functions inside something that spans lines and 300 plain ones after it,
    // so that cuts at likely line starts fall on both sides of its end. The third leaves a bracket
    // open between the halves instead.
    const struct
    {
        const char *grammar;
        // In the macro case each line gets a backslash, and the added line break gives the empty
        // line that ends the macro. In the JavaScript case the backticks come to 1 + 600 + 1 =
        // 602, an even number, so the second half starts outside a template again.
        QByteArray text;
    } cases[] = {
        {"cpp", "/*\n" + cppFunctions(300) + "*/\n" + cppFunctions(300)},
        {"cpp", "#if 0\n" + cppFunctions(300) + "#endif\n" + cppFunctions(300)},
        {"cpp", cppFunctions(300) + "int broken = (\n" + cppFunctions(300)},
        {"c", "#define LONG \\\n" + cppFunctions(300).replace("\n", " \\\n") + "\n" + cppFunctions(300)},
        {"javascript", "const s = `\n" + javascriptFunctions(300) + "`;\n" + javascriptFunctions(300)},
        {"typescript", "/*\n" + typescriptFunctions(300) + "*/\n" + typescriptFunctions(300)},
        {"go", "var s = `\n" + goFunctions(300).replace("package main", "") + "`\n" + goFunctions(300)},
        {"rust", "/* /* */\n" + rustFunctions(300) + "*/\n" + rustFunctions(300)},
        {"python", "x = \"\"\"\n" + pythonFunctions(300) + "\"\"\"\n" + pythonFunctions(300)},
    };
    for (const auto &item : cases) {
        const QString grammar = QString::fromLatin1(item.grammar);
        TreeSitterHighlighter highlighter(grammar);
        // No edits follow here: what is compared is the result of the first parse alone, with its
        // own joining of pieces.
        highlighter.parseLater(item.text);
        ASSERT_TRUE(waitUntil([&] { return highlighter.settled(); })) << item.grammar;
        const std::vector<uint8_t> styles = allStyles(highlighter, item.text);
        const std::vector<uint8_t> expected = fullParseStyles(item.text, grammar);
        ASSERT_EQ(styles.size(), expected.size()) << item.grammar;
        const auto differs = std::mismatch(styles.begin(), styles.end(), expected.begin()).first - styles.begin();
        EXPECT_EQ(differs, qsizetype(styles.size()))
            << item.grammar << ": the first wrong colour is in line " << item.text.first(differs).count('\n') + 1;
    }
}

// An error reaches to the end of the file (tree-sitter mends it in the light
// of what follows); the statements above it are cut as usual.
TEST(TreeSitterHighlighterTest, a_file_with_an_error_is_cut_above_it)
{
    // The bracket after "broken =" is never closed, with 800 functions above it and 200 below.
    QByteArray text = pythonFunctions(800) + "broken = (\n" + pythonFunctions(200);
    TreeSitterHighlighter highlighter(QStringLiteral("python"));
    highlighter.parse(DocumentBytes(text));

    // The first function 100 is meant, well above the error. The re-parse this edit causes is the
    // one expected to cut the text.
    change(highlighter, text, text.indexOf("sult = value * 2 + 100"), 0, "x");
    ASSERT_TRUE(waitUntil([&] { return highlighter.settled(); }));
    EXPECT_GT(highlighter.trees(), 1);
    EXPECT_EQ(allStyles(highlighter, text), fullParseStyles(text));

    // Function numbers start again below the error, so the search begins at "broken" to reach the
    // second function 150 and not the one above.
    change(highlighter, text, text.indexOf("sult = value * 2 + 150", text.indexOf("broken")), 0, "y");
    ASSERT_TRUE(waitUntil([&] { return highlighter.settled(); }));
    EXPECT_EQ(allStyles(highlighter, text), fullParseStyles(text));
}

TEST(TreeSitterHighlighterTest, a_grammar_that_is_not_cut_keeps_one_tree)
{
    QByteArray text;
    for (int i = 0; i < 2000; ++i)
        text += "function f" + QByteArray::number(i) + "(value)\n  return value * 2 + " + QByteArray::number(i)
                + "\nend\n\n";
    TreeSitterHighlighter highlighter(QStringLiteral("lua"));
    highlighter.parse(DocumentBytes(text));

    // Opens a long string that no "]]" closes, so the colours change from here to the end of the
    // text while the number of trees must stay at one.
    change(highlighter, text, text.indexOf("function f1000("), 0, "local x = [[\n");
    ASSERT_TRUE(waitUntil([&] { return highlighter.settled(); }));

    EXPECT_EQ(highlighter.trees(), 1);
    EXPECT_EQ(allStyles(highlighter, text), fullParseStyles(text, QStringLiteral("lua")));
}

// Follows the range from 10 to 20 through one edit at a time. No edit starts or ends exactly at 10
// or 20, so the cases do not settle what happens at the very edges.
TEST(TreeSitterHighlighterTest, a_range_follows_the_edits_after_it)
{
    using Range = TreeSitterHighlighter::Range;
    // Only the byte offsets are filled in, and the expected ranges follow from these alone. For an
    // insertion the old end equals the start.
    auto insert = [](uint32_t at, uint32_t size) {
        TreeSitterHighlighter::Edit edit;
        edit.startByte = edit.oldEndByte = at;
        edit.newEndByte = at + size;
        return edit;
    };
    // For a removal the new end equals the start, and the old end lies `size` bytes further on.
    auto remove = [](uint32_t at, uint32_t size) {
        TreeSitterHighlighter::Edit edit;
        edit.startByte = edit.newEndByte = at;
        edit.oldEndByte = at + size;
        return edit;
    };
    // Removing bytes 5 to 15 takes away the first half of the range: the start falls back to 5 and
    // the end moves from 20 to 10. Removing 5 to 35 swallows the range, and both ends meet at 5,
    // which leaves it empty.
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

// tree-sitter mends an error otherwise when a re-parse reuses the nodes of
// the tree before the edit than when it reads the text afresh: a stray
// `#endif` and the ends of methods cut out of a class, then a brace and the
// head of another method (edits found by typing at random), left another
// stretch of the class coloured as a method's body than a full parse does.
// The quick colours of the re-parse land first; the settled ones are a
// fresh parse's, also when a key comes while that parse runs.
TEST(TreeSitterHighlighterTest, a_text_with_errors_colours_as_a_fresh_parse_of_it_does)
{
    // The lengths are meant to cut through the middle of words. The 19 bytes before function 94
    // run from the semicolon to "// Dou", so "bles the value" is left as code; the 19 in the head
    // of function 222 take its bracket and brace and leave "int valg name". The line break after
    // "#endif" ends the comment it is typed in, and "s 105." becomes code.
    const struct
    {
        const char *name;
        QByteArray before; // the edit starts at this text
        // Needed where the search text occurs in every method: " return result > 0" is looked for
        // only from "+ 318;" on, which leads to the return of method 318.
        QByteArray after;  // and past this text, if given
        int removed;
        QByteArray inserted;
    } edits[] = {
        {"an #endif typed in a comment", "s 105.\n    int function_105(", {}, 0, "#endif\n"},
        {"a method's end cut out", ";\n    }\n\n    // Doubles the value and adds 94.", {}, 19, ""},
        {"another method's end cut out", " 0;\n    }\n\n    // Doubles the value and adds 24.", {}, 36, ""},
        {"a brace typed in a method", " return result > 0", "+ 318;", 0, "}"},
        {"a method's head cut", "ue) {\n        String name = \"function 222\"", {}, 19, ""},
    };
    QByteArray text = javaClass(400);
    TreeSitterHighlighter highlighter(QStringLiteral("java"));
    highlighter.parseLater(text);
    // Waits for the cut as well, so that the edits meet a class already held in several trees and
    // not in one.
    ASSERT_TRUE(waitUntil([&] { return highlighter.settled() && highlighter.trees() > 1; }));
    // The errors are left in place and add up, so each edit is mended in a text that the earlier
    // ones have already broken.
    for (const auto &edit : edits) {
        const qsizetype at = text.indexOf(edit.before, edit.after.isEmpty() ? 0 : text.indexOf(edit.after));
        ASSERT_GE(at, 0) << edit.name;
        change(highlighter, text, at, edit.removed, edit.inserted);
        ASSERT_TRUE(waitUntil([&] { return highlighter.settled(); })) << edit.name;
        // settled() must stay false until the colours of a fresh parse are in; if it turned true
        // with the quick ones, this comparison could fail.
        EXPECT_EQ(allStyles(highlighter, text), fullParseStyles(text, QStringLiteral("java"))) << edit.name;
    }
    // A letter typed as soon as a re-parse lands, while the error's chunk is
    // parsed afresh.
    QSignalSpy landed(&highlighter, &TreeSitterHighlighter::treeChanged);
    change(highlighter, text, text.indexOf("sult = value * 2 + 300;"), 0, "x");
    // Waits for the first signal and not for settled(), as the edit below has to come between the
    // quick colours and the end of the fresh parse.
    ASSERT_TRUE(waitUntil([&] { return landed.size() > 0; }));
    // Made in the method after the one just edited, one byte further along than before. The fresh
    // parse under way does not know this letter, yet the final colours must include it.
    change(highlighter, text, text.indexOf("sult = value * 2 + 301;"), 0, "y");
    ASSERT_TRUE(waitUntil([&] { return highlighter.settled(); }));
    EXPECT_EQ(allStyles(highlighter, text), fullParseStyles(text, QStringLiteral("java")));
}
