/*
 * Tests the source editor from its parts to the whole widget: the language catalogue, the
 * highlight queries, the find state, and then an editor that loads, colours, searches and saves
 * real files. The fixture writes a file into a temporary project, opens it and waits until the
 * worker has parsed it. Colours are read back as style bytes from Scintilla; after edits they are
 * compared with those of a second editor that opened the same text afresh. Positions are UTF-8
 * byte offsets, so texts are converted before they are searched. Later tests cover files that open
 * read-only or not at all.
 */
#include "source-editor/Grammars.h"
#include "source-editor/HighlightQuery.h"
#include "source-editor/SourceEditorState.h"
#include "source-editor/SourceEditorTheme.h"
#include "source-editor/SourceFileEditor.h"
#include "source-editor/SourceFindBar.h"
#include "source-editor/SourceLanguageCatalog.h"
#include "source-editor/TreeSitterHighlighter.h"
#include "support/HostileProject.h"
#include "support/TempProject.h"
#include "support/TestTheme.h"
#include "support/Wait.h"
#include "support/WindowGapProbe.h"
#include "theme/ThemeStore.h"

#include <Qsci/qsciscintilla.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

using vantle::test::TempProject;
using vantle::test::waitUntil;

namespace {

// A short sample of each grammar's language, named by a file the catalogue
// gives that grammar.
const std::map<QString, std::pair<const char *, const char *>> &samples()
{
    // Keyed by grammar; the pair holds the file name and then the content. The name has to lead
    // the catalogue back to the same grammar, and a grammar in the library without an entry here
    // fails the colouring test, apart from the two that test skips.
    static const std::map<QString, std::pair<const char *, const char *>> table = {
        {"bash", {"run.sh", "if [ -n \"$1\" ]; then echo hi; fi # note\n"}},
        {"c", {"main.c", "int main(void) { return 0; } /* c */\n"}},
        {"cpp", {"main.cpp", "class A { public: int x = 1; }; // c\n"}},
        {"c_sharp", {"A.cs", "class A { public int X = 1; } // c\n"}},
        {"css", {"a.css", "body { color: red; margin: 0; }\n"}},
        {"dart", {"a.dart", "void main() { var x = 1; } // c\n"}},
        {"elixir", {"a.ex", "defmodule A do\n  def f, do: :ok\nend\n"}},
        {"go", {"main.go", "package main\nfunc main() { x := 1; _ = x }\n"}},
        {"gomod", {"go.mod", "module example.com/a\n\ngo 1.21\n"}},
        {"haskell", {"A.hs", "main :: IO ()\nmain = putStrLn \"hi\"\n"}},
        {"html", {"a.html", "<p class=\"x\">hi</p>\n"}},
        {"java", {"A.java", "class A { int x = 1; } // c\n"}},
        {"javascript", {"a.js", "const x = 1; // c\nfunction f() { return 'a'; }\n"}},
        {"jsdoc", {"a.jsdoc", "@param {string} name The name\n"}},
        {"json", {"a.json", "{\"a\": true, \"b\": 1}\n"}},
        {"julia", {"a.jl", "function f(x)\n  return x + 1\nend\n"}},
        {"kotlin", {"A.kt", "fun main() { val x = 1 } // c\n"}},
        {"lua", {"a.lua", "local x = 1 -- c\n"}},
        {"markdown", {"a.markdown", "# Title\n\n```\ncode\n```\n"}},
        {"objc", {"a.m", "@interface A : NSObject\n@end\n"}},
        {"ocaml", {"a.ml", "let x = 1 (* c *)\n"}},
        {"ocaml_interface", {"a.mli", "val x : int (* c *)\n"}},
        {"perl", {"a.pl", "my $x = 1; # c\n"}},
        {"php", {"a.php", "<?php $x = 1; // c\n"}},
        {"python", {"a.py", "def f():\n    return \"s\"  # c\n"}},
        {"regex", {"a.regex", "a+[0-9]{2}\n"}},
        {"ruby", {"Gemfile", "source 'https://rubygems.org' # c\n"}},
        {"rust", {"a.rs", "fn main() { let x = 1; } // c\n"}},
        {"scala", {"A.scala", "object A { val x = 1 } // c\n"}},
        {"sql", {"a.sql", "SELECT a FROM t WHERE b = 1;\n"}},
        {"swift", {"a.swift", "struct P { let x = 2.5 } // c\n"}},
        {"toml", {"a.toml", "[a]\nb = 1 # c\n"}},
        {"typescript", {"a.ts", "const x: number = 1; // c\n"}},
        {"tsx", {"a.tsx", "const a = <div>{1}</div>; // c\n"}},
        {"verilog", {"a.v", "module m(input wire a); // c\nendmodule\n"}},
        {"yaml", {"a.yml", "a: 1 # c\nb: \"s\"\n"}},
        {"zig", {"a.zig", "const x: u8 = 1; // c\n"}},
    };
    return table;
}

// Each function takes five lines, the blank one included, and carries its number in every part of
// its text. Tests find a place by such a number. They write "def function_5(" with the bracket,
// since without it the text would also fit function_50.
QByteArray pythonModule(int functions)
{
    QByteArray text;
    for (int i = 0; i < functions; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "def function_" + n + "(value: int) -> int:\n";
        text += "    \"\"\"Doubles the value and adds " + n + ".\"\"\"\n";
        text += "    result = value * 2 + " + n + "  # " + n + "\n";
        text += "    return result if result > 0 else \"none\"\n\n";
    }
    return text;
}

// A log of `lines` lines of about 80 bytes, the last one "the last line".
QByteArray logLines(int lines)
{
    QByteArray text;
    // Reserves a little more than a line needs, so the large logs are built without repeated
    // copying. The cast comes before the multiplication, which is therefore done in the wider
    // type.
    text.reserve(qsizetype(lines) * 84);
    // Counts from 1, so the loop writes one line fewer than asked for and the unnumbered last line
    // makes up the total. With 440000 lines the last request is number 439999.
    for (int i = 1; i < lines; ++i)
        text += "2026-12-19 12:00:00." + QByteArray::number(i % 1000).rightJustified(3, '0') + " INFO  [worker-"
                + QByteArray::number(i % 8) + "] request " + QByteArray::number(i) + " served in "
                + QByteArray::number(i % 97) + " ms\n";
    text += "the last line";
    return text;
}

// The selection as byte offsets, the smaller one first whichever way it was made. The end lies
// just behind the last selected byte.
std::pair<long, long> selection(QsciScintilla *sci)
{
    return {sci->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART),
            sci->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND)};
}

// Gives each test a project folder and a theme of its own. Editors are locals of the tests, so
// they are gone before the folder and the theme they were opened with.
class SourceFileEditorTest : public ::testing::Test
{
protected:
    vantle::test::TestTheme themeStore;

    // Some tests change the theme; this returns to the dark one whether or not the test got to its
    // end.
    void TearDown() override { themeStore.setTheme(AppTheme::matrix); }

    // Writes the file and returns an editor that has finished both loading and colouring. A file
    // that cannot be shown counts as loaded too, so tests of refused files use this as well. A
    // timeout is recorded as a failure, but the editor is still returned.
    std::unique_ptr<SourceFileEditor> open(const QString &name, const QByteArray &content)
    {
        m_project.write(name, content);
        auto editor = std::make_unique<SourceFileEditor>(themeStore, m_project.filePath(name));
        editor->resize(600, 400);
        editor->show();
        // Loaded shows the text; its colours land when the worker has parsed it.
        EXPECT_TRUE(waitUntil([&] { return editor->loaded() && editor->highlightSettled(); }));
        return editor;
    }

    // Every byte's style: what is coloured stays as it is, the rest is
    // coloured as when scrolled to (colouring from 0 would hide stale colours).
    static QByteArray styleBytes(QsciScintilla *sci)
    {
        const auto length = sci->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        // Starts at the point Scintilla has styled up to and runs to the end of the text, which is
        // what -1 stands for.
        sci->SendScintilla(QsciScintillaBase::SCI_COLOURISE,
                           static_cast<unsigned long>(sci->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED)), -1L);
        QByteArray styles;
        for (long i = 0; i < length; ++i)
            styles += char(sci->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, i));
        return styles;
    }

    // Style of the first byte of the first match. The text must contain the needle: a miss gives
    // -1, which turns into a huge unsigned position.
    static SourceStyle styleAt(QsciScintilla *sci, const char *needle)
    {
        // Scintilla counts bytes, so the search runs on UTF-8. An index into the QString would be
        // too small after any character of more than one byte.
        const QByteArray text = sci->text().toUtf8();
        return SourceStyle(
            sci->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(text.indexOf(needle))));
    }

    // The set of styles used anywhere in the file. It colours again from the start, unlike
    // styleBytes(), so it tells what the highlighter gives now and not whether old colours were
    // left behind.
    static QSet<int> stylesOf(SourceFileEditor &editor)
    {
        QSet<int> styles;
        QsciScintilla *sci = editor.editor();
        const long length = sci->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        // Styling may wait for the first paint.
        sci->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
        for (long i = 0; i < length; ++i)
            styles.insert(int(sci->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, i)));
        return styles;
    }

    TempProject m_project;
};

// An empty grammar means a file is shown without colours. Extensions match whatever their case,
// and a whole name such as Gemfile or go.mod can decide by itself. A Dockerfile has a language
// name but no grammar, while an unknown extension ends up as "Plain Text".
TEST(SourceLanguageCatalogTest, names_extensions_and_whole_file_names_find_languages)
{
    const std::pair<const char *, const char *> cases[] = {
        {"main.PY", "python"}, {"Gemfile", "ruby"}, {"Rakefile", "ruby"},
        {"go.mod", "gomod"},   {".bashrc", "bash"}, {"README.markdown", "markdown"},
        {"notes.txt", ""},     {"Makefile", ""},    {"Dockerfile", ""},
        {"proof.agda", ""},    {"x.unknown", ""},   {"Main.TSX", "tsx"},
    };
    for (const auto &[name, grammar] : cases)
        EXPECT_EQ(SourceLanguageCatalog::languageFor(QStringLiteral("/p/") + QString::fromUtf8(name)).grammar,
                  QString::fromUtf8(grammar))
            << name;
    EXPECT_EQ(SourceLanguageCatalog::languageFor(QStringLiteral("/p/Dockerfile")).name, QStringLiteral("Dockerfile"));
    EXPECT_EQ(SourceLanguageCatalog::languageFor(QStringLiteral("/p/x.unknown")).name, QStringLiteral("Plain Text"));
}

// Compares the two lists from the catalogue's side: a language that names a grammar the library
// lacks would open without its colours.
TEST(SourceLanguageCatalogTest, every_grammar_of_the_catalogue_is_in_the_library)
{
    for (const SourceLanguage &language : SourceLanguageCatalog::languages())
        if (!language.grammar.isEmpty())
            EXPECT_NE(Grammars::language(language.grammar), nullptr) << language.grammar.toStdString();
}

// The most specific known prefix decides. "function.method" takes the role of functions in
// general, while "function.macro" has one of its own. No value means that the capture gives no
// colour, as for brackets or for names that only help the query.
TEST(HighlightQueryTest, capture_names_map_by_longest_prefix)
{
    const std::pair<const char *, std::optional<SourceStyle>> cases[] = {
        {"keyword.function", SourceStyle::keyword},
        {"function.method", SourceStyle::command},
        {"function.macro", SourceStyle::attribute},
        {"string.special.symbol", SourceStyle::string},
        {"string.escape", SourceStyle::character},
        {"constant.builtin", SourceStyle::value},
        {"comment", SourceStyle::comment},
        {"spell", std::nullopt},
        {"_name", std::nullopt},
        {"punctuation.bracket", std::nullopt},
    };
    for (const auto &[name, style] : cases)
        EXPECT_EQ(sourceStyleForCapture(QString::fromUtf8(name)), style) << name;
}

// One pattern that names a node type the grammar lacks would make the whole query fail to compile.
// Here that pattern is removed and counted, and the query stays usable.
TEST(HighlightQueryTest, a_pattern_for_a_missing_node_type_is_cut_out)
{
    const auto query = HighlightQuery::forGrammar(QStringLiteral("ocaml_interface"),
                                                  Grammars::language(QStringLiteral("ocaml_interface")));
    ASSERT_TRUE(query);
    EXPECT_EQ(query->droppedPatterns(), 1);
}

// Goes by the library's own list and not by the samples, so that a newly added grammar cannot be
// forgotten here.
TEST_F(SourceFileEditorTest, a_sample_of_every_grammar_gets_coloured_tokens)
{
    for (const QString &grammar : Grammars::names()) {
        if (grammar == QLatin1String("markdown_inline") || grammar == QLatin1String("php_only"))
            continue; // reached through markdown and php
        const auto sample = samples().find(grammar);
        ASSERT_NE(sample, samples().end()) << grammar.toStdString();
        const QString name = QString::fromUtf8(sample->second.first);
        // Without this check a sample could be coloured by another grammar and the test would
        // still pass.
        ASSERT_EQ(SourceLanguageCatalog::languageFor(name).grammar, grammar) << name.toStdString();
        auto editor = open(name, sample->second.second);
        const QSet<int> styles = stylesOf(*editor);
        // Takes the plain text style out of the set; whatever is left is a colour that came from
        // the grammar.
        EXPECT_GT((styles - QSet<int>{int(SourceStyle::text)}).size(), 0) << grammar.toStdString();
    }
}

TEST_F(SourceFileEditorTest, python_tokens_take_their_roles)
{
    auto editor = open(QStringLiteral("a.py"), "def greet():\n    return \"hi\"  # say\n");
    QsciScintilla *sci = editor->editor();
    sci->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    // Reads the text anew on each call, so the same needles still work after the insertion below
    // has moved everything.
    auto styleAt = [&](const char *needle) {
        const QByteArray text = sci->text().toUtf8();
        return SourceStyle(
            sci->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(text.indexOf(needle))));
    };
    EXPECT_EQ(styleAt("def"), SourceStyle::keyword);
    EXPECT_EQ(styleAt("greet"), SourceStyle::command);
    EXPECT_EQ(styleAt("\"hi\""), SourceStyle::string);
    EXPECT_EQ(styleAt("# say"), SourceStyle::comment);

    // An edit re-styles incrementally to what a full parse gives.
    sci->setCursorPosition(0, 0);
    // Pushes each later token six bytes down without changing it. The comment must keep its role
    // at the new place, and the "1" of the new line must get the number role.
    sci->insert(QStringLiteral("x = 1\n"));
    ASSERT_TRUE(waitUntil([&] { return editor->highlightSettled(); }));
    sci->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    EXPECT_EQ(styleAt("1\n"), SourceStyle::number);
    EXPECT_EQ(styleAt("# say"), SourceStyle::comment);
}

// A lone 0xE9 is an "é" in Latin-1 but no valid UTF-8. The file must be refused rather than shown
// with replacement characters, because saving such a text would destroy the original byte.
TEST_F(SourceFileEditorTest, a_file_that_is_not_utf8_cannot_be_opened)
{
    auto editor = open(QStringLiteral("latin.txt"), "caf\xe9");
    ASSERT_TRUE(editor->loadError());
    EXPECT_TRUE(editor->loadError()->startsWith(QStringLiteral("Could not open latin.txt: ")));
    // The message has to go on after the file name, so the reason is not missing.
    EXPECT_GT(editor->loadError()->size(), QStringLiteral("Could not open latin.txt: ").size());
    EXPECT_TRUE(editor->errorLabel()->isVisible());
    EXPECT_FALSE(editor->saveBar()->isVisible());
    // Nothing was loaded, so a save must do nothing; the next line checks that the bytes on disk
    // are the old ones.
    EXPECT_FALSE(editor->save());
    EXPECT_EQ(m_project.read(QStringLiteral("latin.txt")), QByteArray("caf\xe9"));
}

// The dot, the button and dirty() have to change together. Dirty compares the text with the saved
// one, so deleting the typed letter makes the file clean again although there is something to
// undo.
TEST_F(SourceFileEditorTest, the_dot_and_save_follow_typing)
{
    auto editor = open(QStringLiteral("a.txt"), "");
    EXPECT_FALSE(editor->dirty());
    EXPECT_TRUE(editor->saveBar()->isVisible());
    EXPECT_FALSE(editor->dirtyDot()->isVisible());
    EXPECT_FALSE(editor->saveButton()->isEnabled());

    editor->editor()->setFocus();
    QTest::keyClicks(editor->editor(), QStringLiteral("x"));
    EXPECT_TRUE(editor->dirty());
    EXPECT_TRUE(editor->dirtyDot()->isVisible());
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    EXPECT_TRUE(editor->hasUnsavedEdits());
    QTest::keyClick(editor->editor(), Qt::Key_Backspace);
    EXPECT_FALSE(editor->dirty()) << "content, not history, decides";

    editor->editor()->insert(QStringLiteral("é"));
    // Sends the platform's save keys to the text widget, where the focus is while typing, so the
    // shortcut has to work from there. The "é" must arrive on disk as UTF-8.
    QTest::keySequence(editor->editor(), QKeySequence::Save);
    EXPECT_EQ(m_project.read(QStringLiteral("a.txt")), QByteArray("é"));
    EXPECT_FALSE(editor->dirty());
    EXPECT_FALSE(editor->saveButton()->isEnabled());
}

// A save must not silently overwrite what somebody else wrote since the file was loaded. Saying no
// leaves the disk alone and makes saveEdits() return false; saying yes lets the same edit through.
TEST_F(SourceFileEditorTest, a_file_changed_on_disk_is_replaced_only_when_confirmed)
{
    auto editor = open(QStringLiteral("a.txt"), "one");
    QStringList asked;
    bool answer = false;
    // The answer is captured by reference, so the test can change its mind further down without
    // setting the question again.
    editor->setOverwriteQuestion([&](const QString &name) {
        asked << name;
        return answer;
    });
    {
        // The inner block closes the file at its end, so the foreign content is on disk before the
        // editor tries to save.
        QFile file(m_project.filePath(QStringLiteral("a.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("agent's");
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime);
    }
    editor->editor()->setText(QStringLiteral("mine"));
    EXPECT_FALSE(editor->saveEdits());
    EXPECT_EQ(asked, QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(m_project.read(QStringLiteral("a.txt")), QByteArray("agent's"));
    answer = true;
    EXPECT_TRUE(editor->saveEdits());
    EXPECT_EQ(m_project.read(QStringLiteral("a.txt")), QByteArray("mine"));
}

// A failed save must not lose work: the alert appears, the text stays in the editor, and the file
// still counts as changed.
TEST_F(SourceFileEditorTest, a_failed_write_raises_the_alert_and_keeps_the_edits)
{
    auto editor = open(QStringLiteral("gone/a.txt"), "one");
    // A file where the folder was: nothing can be written under it, whoever runs this.
    ASSERT_TRUE(QDir(m_project.filePath(QStringLiteral("gone"))).removeRecursively());
    m_project.write(QStringLiteral("gone"), "a file now");
    editor->editor()->setText(QStringLiteral("two"));
    // The save has to report the failure to its caller as well, not only show it.
    EXPECT_FALSE(editor->save());
    ASSERT_TRUE(editor->saveFailedAlert());
    EXPECT_EQ(editor->saveFailedAlert()->windowTitle(), QStringLiteral("Save failed"));
    EXPECT_TRUE(editor->dirty());
    EXPECT_EQ(editor->editor()->text(), QStringLiteral("two"));
}

// Checks the background that Scintilla really uses, not only the editor's flag, after switching to
// a dark theme and to a light one.
TEST_F(SourceFileEditorTest, light_and_dark_columns_follow_the_app_theme)
{
    auto editor = open(QStringLiteral("a.py"), "x = 1\n");
    QsciScintilla *sci = editor->editor();
    auto background
        = [&] { return QColor::fromRgb(QRgb(sci->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, 0)) & 0xffffff); };
    // Scintilla packs a colour with red in the lowest byte, QRgb with blue there. Red 0x10, green
    // 0x20, blue 0x30 comes back as 0x302010, so red and blue must change places before the
    // comparison.
    auto bgr = [](const QColor &c) { return QColor(c.blue(), c.green(), c.red()); };
    themeStore.setTheme(AppTheme::ocean);
    EXPECT_TRUE(editor->darkAppearance());
    EXPECT_EQ(bgr(background()).rgb(), SourceEditorTheme::forAppearance(true).background.rgb());
    themeStore.setTheme(AppTheme::light);
    EXPECT_FALSE(editor->darkAppearance());
    EXPECT_EQ(bgr(background()).rgb(), SourceEditorTheme::forAppearance(false).background.rgb());
}

// The column has to follow the number of lines both ways. 1200 lines that each end in a newline
// count as 1201, because an empty line follows the last one.
TEST_F(SourceFileEditorTest, the_line_numbers_fit_their_column_in_the_editor_font)
{
    QByteArray lines;
    for (int i = 0; i < 1200; ++i)
        lines += "x = 1\n";
    auto editor = open(QStringLiteral("a.py"), lines);
    QsciScintilla *sci = editor->editor();
    auto marginWidth = [&] { return int(sci->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0)); };
    // Measures in the line number style, so the width is that of the digits as the margin draws
    // them and does not depend on the machine's font.
    auto numberWidth = [&](const char *text) {
        return int(sci->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_LINENUMBER, text));
    };
    EXPECT_GT(marginWidth(), numberWidth("1201"));
    // A file that shrinks keeps a column for three digits; one that grows widens it.
    sci->setText(QStringLiteral("x = 1\n"));
    EXPECT_GT(marginWidth(), numberWidth("999"));
    const int narrow = marginWidth();
    // Nine copies of the 1200 lines give 10800, and the empty last line makes it 10801, which
    // needs one digit more than before.
    sci->setText(QString::fromLatin1(lines + lines + lines + lines + lines + lines + lines + lines + lines));
    EXPECT_GT(marginWidth(), numberWidth("10801"));
    EXPECT_GT(marginWidth(), narrow);
    // A theme change measures the column again in the new styles.
    themeStore.setTheme(AppTheme::light);
    EXPECT_GT(marginWidth(), numberWidth("10801"));
}

// Edits that move a string's end far away (a triple quote opened, then
// closed again) colour the whole file as a full parse of the new text does,
// also where nothing is shown.
TEST_F(SourceFileEditorTest, edits_colour_the_whole_file_as_a_full_parse_does)
{
    // Long enough that most of the text lies outside the window, where wrong colours would
    // otherwise go unnoticed.
    auto editor = open(QStringLiteral("a.py"), pythonModule(150));
    QsciScintilla *sci = editor->editor();
    auto positionOf = [&](const char *needle) {
        return static_cast<unsigned long>(sci->text().toUtf8().indexOf(needle));
    };
    // The steps build on each other in one editor, so their order matters: the third takes back
    // exactly the four bytes the first put in, three quotes and a newline. The six bytes removed
    // in the fifth are "def fu", which leaves broken Python for the parser to cope with.
    const struct
    {
        const char *name;
        const char *at;
        int removed;
        const char *inserted;
    } steps[] = {
        {"a triple quote opened", "def function_5(", 0, "\"\"\"\n"},
        {"a letter typed far below", "sult = value * 2 + 140", 0, "x"},
        {"the triple quote closed", "\"\"\"\ndef function_5(", 4, ""},
        {"a line commented out", "result = value * 2 + 70", 0, "# "},
        {"a function removed", "def function_90(", 6, ""},
        {"a name typed at the end", "def function_149(", 0, "answer = 42\n"},
    };
    for (const auto &step : steps) {
        // Looked up before the edit and used for both deletion and insertion, so a step may
        // replace text at one place.
        const unsigned long at = positionOf(step.at);
        const auto line = sci->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, at);
        // Scrolls the edited line near the top, with up to two lines above it; qMax keeps the
        // start of the file from giving a negative line.
        sci->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(qMax(0L, line - 2)));
        if (step.removed > 0)
            sci->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, at, long(step.removed));
        if (*step.inserted)
            sci->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, at, step.inserted);
        // Shown at once, coloured from the edited tree before the re-parse lands.
        sci->viewport()->repaint();
        ASSERT_TRUE(waitUntil([&] { return editor->highlightSettled(); })) << step.name;
        const QByteArray text = sci->text().toUtf8();
        // The distance between the two addresses is the step's number. It works only because the
        // loop variable is a reference into the array, and it gives each comparison file its own
        // name.
        const QString name = QStringLiteral("full-%1.py").arg(&step - steps);
        // The reference: a fresh editor reads the same text from disk and has no earlier tree or
        // colours to go by.
        auto full = open(name, text);
        const QByteArray styles = styleBytes(sci);
        const QByteArray expected = styleBytes(full->editor());
        // Must stop the test on a difference, because std::mismatch reads the second array as far
        // as the first one goes.
        ASSERT_EQ(styles.size(), expected.size()) << step.name;
        // The index of the first byte that differs, or the full size if there is none. That is why
        // equality with the size means success.
        const auto differs = std::mismatch(styles.begin(), styles.end(), expected.begin()).first - styles.begin();
        EXPECT_EQ(differs, styles.size()) << step.name << ": the first wrong colour is at line "
                                          << sci->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                                                static_cast<unsigned long>(differs));
        // Each docstring has an opening and a closing triple quote, so one extra quote near the
        // top swaps inside and outside for everything below. Function 120, far from the edit,
        // therefore ends up inside a string.
        if (QByteArrayView(step.name) == "a triple quote opened")
            EXPECT_EQ(styleAt(sci, "def function_120"), SourceStyle::string);
        if (QByteArrayView(step.name) == "the triple quote closed")
            EXPECT_EQ(styleAt(sci, "def function_120"), SourceStyle::keyword);
    }
}

// The first parse of a file runs on a worker: the editor shows the text,
// plain, as soon as it is read, and the colours follow.
TEST_F(SourceFileEditorTest, a_file_shows_plain_text_until_its_first_parse_lands)
{
    // A text this long keeps the parser busy for a while, so the moment between loading and
    // colouring can be observed.
    QByteArray text;
    for (int i = 0; i < 2000; ++i)
        text += "int function_" + QByteArray::number(i) + "(int value) { return value * 2; } /* note */\n";
    m_project.write(QStringLiteral("a.cpp"), text);
    // Built by hand, because open() returns only after the colours have landed, which is the
    // moment this test needs to look before.
    SourceFileEditor editor(themeStore, m_project.filePath(QStringLiteral("a.cpp")));
    editor.resize(600, 400);
    editor.show();
    // Without a value until the signal arrives. If it never came, the comparison with false below
    // would fail instead of passing by accident.
    std::optional<bool> settledWhenLoaded;
    QSet<int> stylesWhenLoaded;
    QByteArray shownWhenLoaded;
    // Records the state inside the signal, at the moment the text is reported as loaded. Checking
    // after waitUntil() would be too late, since the event loop might have delivered the parse by
    // then.
    QObject::connect(&editor, &SourceFileEditor::loadedChanged, &editor, [&] {
        settledWhenLoaded = editor.highlightSettled();
        shownWhenLoaded = editor.editor()->text().toUtf8();
        stylesWhenLoaded = stylesOf(editor);
    });
    ASSERT_TRUE(waitUntil([&] { return editor.loaded(); }));
    EXPECT_EQ(shownWhenLoaded, text);
    EXPECT_EQ(settledWhenLoaded, false);
    // The whole file was coloured inside the handler, so a single plain style means that no part
    // of it had a parse result yet.
    EXPECT_EQ(stylesWhenLoaded, QSet<int>{int(SourceStyle::text)});

    ASSERT_TRUE(waitUntil([&] { return editor.highlightSettled(); }));
    editor.editor()->viewport()->repaint();
    EXPECT_NE(styleAt(editor.editor(), "int function_0"), SourceStyle::text);
    EXPECT_EQ(styleAt(editor.editor(), "/* note */"), SourceStyle::comment);
    EXPECT_TRUE(stylesOf(editor).contains(int(SourceStyle::comment)));
}

// Once the first parse lands, the rest of the file is coloured a slice at a
// time after what is shown (Scintilla would colour everything above a line
// scrolled to at once).
TEST_F(SourceFileEditorTest, the_rest_of_a_file_is_coloured_ahead_of_scrolling_to_it)
{
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += "int function_" + QByteArray::number(i) + "(int value) { return value * 2; }\n";
    text += "/* the end */\n";
    auto editor = open(QStringLiteral("b.cpp"), text);
    QsciScintilla *sci = editor->editor();
    const auto length = sci->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);

    // Only waits: nothing here scrolls or asks for colours, so the styled end can reach the length
    // only through the slices done in the background.
    ASSERT_TRUE(waitUntil([&] { return sci->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) >= length; }));
    EXPECT_EQ(styleAt(sci, "/* the end */"), SourceStyle::comment);
    // styleAt() reads the style bytes without causing any styling, so this sees what the slices
    // left on a line that was never shown.
    EXPECT_NE(styleAt(sci, "int function_2999"), SourceStyle::text);
}

// Typed keys reach the tree as edits (a selection typed over is a deletion
// and an insertion in one key, Enter adds indentation, undo takes back
// several): the colours end as a full parse of the text colours it, and
// undoing everything leaves the file clean.
TEST_F(SourceFileEditorTest, typed_keys_colour_as_a_full_parse_and_undo_leaves_the_file_clean)
{
    const QByteArray module = pythonModule(150);
    auto editor = open(QStringLiteral("a.py"), module);
    QsciScintilla *sci = editor->editor();
    sci->setFocus();
    // Moves the caret to the first match and scrolls it into view. Scintilla gives a byte
    // position, while the cursor is set by line and column, hence the conversion in between.
    const auto caretAt = [&](const char *needle) {
        int line = 0;
        int index = 0;
        sci->lineIndexFromPosition(int(sci->text().toUtf8().indexOf(needle)), &line, &index);
        sci->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(qMax(0, line - 2)));
        sci->setCursorPosition(line, index);
    };
    // Paints, waits for the re-parse, and compares with a fresh editor on the same text. The
    // ASSERTs in here leave only this lambda; the test itself goes on to its next step.
    const auto matchesFullParse = [&](const char *step) {
        sci->viewport()->repaint();
        ASSERT_TRUE(waitUntil([&] { return editor->highlightSettled(); })) << step;
        // The step's description doubles as the file name, with dashes for spaces, so each
        // comparison writes a file of its own.
        const QString name = QStringLiteral("full-%1.py").arg(QString::fromLatin1(step).replace(u' ', u'-'));
        auto full = open(name, sci->text().toUtf8());
        const QByteArray styles = styleBytes(sci);
        const QByteArray expected = styleBytes(full->editor());
        ASSERT_EQ(styles.size(), expected.size()) << step;
        const auto differs = std::mismatch(styles.begin(), styles.end(), expected.begin()).first - styles.begin();
        EXPECT_EQ(differs, styles.size()) << step << ": the first wrong colour is at line "
                                          << sci->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                                                static_cast<unsigned long>(differs));
    };

    // Unlike the edits sent as messages in the test above, these quotes arrive key by key, so the
    // tree passes through the states with one and two quotes before the string opens.
    caretAt("def function_40(");
    QTest::keyClicks(sci, QStringLiteral("\"\"\"opened"));
    matchesFullParse("a triple quote typed");
    EXPECT_EQ(styleAt(sci, "def function_120"), SourceStyle::string);
    caretAt("result = value * 2 + 90");
    // Enter in front of "result" breaks the line behind its indentation, and the editor indents
    // the new line as well, so one key causes more than one change to the text.
    QTest::keyClick(sci, Qt::Key_Return);
    QTest::keyClicks(sci, QStringLiteral("note = 'x'"));
    caretAt("value * 2 + 100");
    // Extends the selection by the five bytes of "value", so the "#" replaces the word. The first
    // Backspace takes the "#" away again, the second the space in front of it.
    sci->SendScintilla(QsciScintillaBase::SCI_SETSELECTIONEND,
                       static_cast<unsigned long>(sci->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS) + 5));
    QTest::keyClicks(sci, QStringLiteral("#"));
    QTest::keyClick(sci, Qt::Key_Backspace);
    QTest::keyClick(sci, Qt::Key_Backspace);
    matchesFullParse("lines typed, selected and taken back");
    EXPECT_TRUE(editor->dirty());

    // Undoes with the real keys until nothing is left to take back, so each undo step reaches the
    // tree as an edit too.
    while (sci->isUndoAvailable())
        QTest::keyClick(sci, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(sci->text().toUtf8(), module);
    // The text equals the saved one again, and that alone decides, although the undo history is
    // far from empty.
    EXPECT_FALSE(editor->dirty());
    matchesFullParse("everything undone");
    EXPECT_EQ(styleAt(sci, "def function_120"), SourceStyle::keyword);
}

// A keystroke colours its line at once from the edited tree, leaves the
// re-parse to a worker, and recolours only what the re-parse changed: lines
// far above and below keep their colours untouched.
TEST_F(SourceFileEditorTest, a_keystroke_recolours_its_line_and_leaves_far_lines_alone)
{
    auto editor = open(QStringLiteral("a.py"), pythonModule(600));
    QsciScintilla *sci = editor->editor();
    // Colours the file to its end first, so nothing is still waiting to be styled when the marks
    // below are set.
    sci->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    const QByteArray text = sci->text().toUtf8();
    // Points into the word "result", two bytes behind its start. The typed letter therefore lands
    // inside a name, and the "r" at middle - 2 shows which style it should take.
    const auto middle = text.indexOf("sult = value * 2 + 300");
    int line = 0;
    int index = 0;
    sci->lineIndexFromPosition(int(middle), &line, &index);
    sci->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, line - 5);
    sci->setCursorPosition(line, index);
    sci->setFocus();

    // Far lines get a style no role has; only a recolouring could change it.
    constexpr int Untouched = 40;
    const auto length = sci->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    // Worked out anew on each call, because the typed letter moves the lower range by one byte.
    // The ranges lie around functions 20 to 40 and 400 to 420, well away from the edit near 300.
    const auto farRanges = [&] {
        const QByteArray now = sci->text().toUtf8();
        return std::vector<std::pair<long, long>>{
            {long(now.indexOf("def function_20(")), long(now.indexOf("def function_40("))},
            {long(now.indexOf("def function_400(")), long(now.indexOf("def function_420("))}};
    };
    for (const auto &range : farRanges()) {
        sci->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, static_cast<unsigned long>(range.first));
        sci->SendScintilla(QsciScintillaBase::SCI_SETSTYLING, static_cast<unsigned long>(range.second - range.first),
                           long(Untouched));
    }
    // Writing the marks left the styled end behind function 420. Setting it back to the end of the
    // text keeps Scintilla from treating the rest as not yet coloured and doing it again.
    sci->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, static_cast<unsigned long>(length));

    QTest::keyClick(sci, Qt::Key_X);
    sci->viewport()->repaint();
    // Still unsettled directly after the paint: the key press did not wait for the parser, so the
    // colour checked next can only come from the edited tree.
    EXPECT_FALSE(editor->highlightSettled());
    const auto styleOf = [&](long position) {
        return int(sci->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(position)));
    };
    // The typed letter takes the colour of the name it went into.
    EXPECT_EQ(styleOf(middle), styleOf(middle - 2));
    ASSERT_TRUE(waitUntil([&] { return editor->highlightSettled(); }));
    sci->viewport()->repaint();

    for (const auto &range : farRanges()) {
        // Goes through each marked byte, since a recoloured line anywhere in the ranges would be
        // work the keystroke should not cause. ASSERT stops at the first one and names its
        // position.
        for (long i = range.first; i < range.second; ++i)
            ASSERT_EQ(styleOf(i), Untouched) << "byte " << i;
    }
    EXPECT_EQ(styleOf(middle), styleOf(middle - 2));
    // Makes sure the mark is not on the edited line as well, which would make the equality above
    // mean little.
    EXPECT_NE(styleOf(middle), Untouched);
}

} // namespace

// The tab's editor reads on a worker: a FIFO or a huge file leaves the window
// free and the tab says why the file is not shown.
TEST_F(SourceFileEditorTest, a_fifo_or_huge_file_is_refused_without_holding_the_window)
{
    // Creates its files in the fixture's project folder, so they go away with it.
    vantle::test::HostileProject hostile(m_project.path());
    ASSERT_TRUE(hostile.fifo(QStringLiteral("pipe.py")));
    QFile huge(m_project.filePath(QStringLiteral("dump.log")));
    // Over what even the read-only view takes; sparse, so it costs no disk.
    constexpr qint64 HugeSize = TextFile::MaxViewBytes + 1;
    // One byte over the limit is enough to be refused. Resizing sets the length without writing
    // any content.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(HugeSize));
    huge.close();
    // Should the window's thread wait on the FIFO after all, a writer comes
    // by in the end so that the test fails instead of hanging.
    const vantle::test::HostileProject::Rescue rescue(hostile);

    const struct
    {
        const char *name;
        const char *says;
    } cases[] = {{"pipe.py", "not a regular file"}, {"dump.log", "too large to open here"}};
    for (const auto &item : cases) {
        SourceFileEditor editor(themeStore, m_project.filePath(QString::fromLatin1(item.name)));
        editor.resize(600, 400);
        editor.show();
        // Allows a longer wait than usual. Loading has to end for the refused files too; the error
        // is its result.
        EXPECT_TRUE(waitUntil([&] { return editor.loaded(); }, 15000)) << item.name;
        ASSERT_TRUE(editor.loadError()) << item.name;
        EXPECT_TRUE(editor.loadError()->contains(QString::fromLatin1(item.says))) << editor.loadError()->toStdString();
        EXPECT_TRUE(editor.errorLabel()->isVisible()) << item.name;
        EXPECT_FALSE(editor.save()) << item.name;
    }
    // The refused save above must not have touched the file: its size is still the one set at the
    // start.
    EXPECT_EQ(QFileInfo(m_project.filePath(QStringLiteral("dump.log"))).size(), HugeSize);
}

// Tests the find state without any widget. openFind() always opens the panel, and its result says
// whether there is a term to search for. The status belongs to the present term, so changing the
// term sets it back to idle.
TEST(SourceEditorStateTest, the_term_comes_from_a_selection_on_one_line_or_stays_the_last_one)
{
    using Status = SourceEditorState::FindStatus;
    SourceEditorState state;
    EXPECT_FALSE(state.openFind(QString())) << "nothing to search yet";
    EXPECT_TRUE(state.findPanelVisible());
    EXPECT_TRUE(state.openFind(QStringLiteral("beta")));
    EXPECT_EQ(state.findText(), QStringLiteral("beta"));
    state.setFindResult(false);
    EXPECT_EQ(state.findStatus(), Status::noMatch);

    state.closeFind();
    EXPECT_FALSE(state.findPanelVisible());
    // The text with a line break is ignored and the earlier term used in its place, so there is
    // still something to search and the call returns true.
    EXPECT_TRUE(state.openFind(QStringLiteral("two\nlines")));
    EXPECT_EQ(state.findText(), QStringLiteral("beta")) << "a selection over lines is no term";
    EXPECT_TRUE(state.openFind(QString()));
    EXPECT_EQ(state.findText(), QStringLiteral("beta")) << "the last term stays";

    state.setFindText(QStringLiteral("gamma"));
    EXPECT_EQ(state.findStatus(), Status::idle) << "a new term has not been searched";
    state.setFindResult(true);
    EXPECT_EQ(state.findStatus(), Status::found);
    state.setFindText(QString());
    // The result of a search that ended after the field was emptied must not bring "No matches"
    // back.
    state.setFindResult(false);
    EXPECT_EQ(state.findStatus(), Status::idle) << "an empty term says nothing";
}

// The keys of a desktop editor drive the find panel; each match becomes the
// selection, the search goes round the file's end, and the text never changes.
TEST_F(SourceFileEditorTest, find_and_find_next_select_each_match_with_the_keys_of_a_desktop_editor)
{
    // The three matches start at bytes 6, 11 and 22. The second has a capital letter and is
    // expected too, so the search does not mind the case.
    const QByteArray text = "alpha beta\nBeta gamma\nbeta delta\n";
    auto editor = open(QStringLiteral("notes.txt"), text);
    editor->activateWindow();
    // Key presses and focus depend on the active window; without this wait the focus checks below
    // could fail for reasons outside the editor.
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    QsciScintilla *sci = editor->editor();
    SourceFindBar *bar = editor->findBar();
    QLineEdit *field = bar->field();
    sci->setFocus();
    ASSERT_TRUE(waitUntil([&] { return sci->hasFocus(); }));

    QTest::keyClick(sci, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar->isVisible()) << "Ctrl+F opens the find panel";
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(sci->text().toUtf8(), text) << "Ctrl+F types nothing into the file";

    // Each step starts from the selection the one before it left, so the order is part of the
    // test. Forward goes 6, 11, 22 and round to 6; from there Shift goes back round the start to
    // 22, and from 22 to 11.
    const struct
    {
        const char *step;
        std::function<void()> keys;
        std::pair<long, long> selected;
    } steps[] = {
        {"typed", [&] { QTest::keyClicks(field, QStringLiteral("beta")); }, {6, 10}},
        {"Enter", [&] { QTest::keyClick(field, Qt::Key_Return); }, {11, 15}},
        {"Enter again", [&] { QTest::keyClick(field, Qt::Key_Return); }, {22, 26}},
        {"Enter round the end", [&] { QTest::keyClick(field, Qt::Key_Return); }, {6, 10}},
        {"Shift+Enter round the start", [&] { QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier); }, {22, 26}},
        {"F3", [&] { QTest::keyClick(field, Qt::Key_F3); }, {6, 10}},
        {"Shift+F3", [&] { QTest::keyClick(field, Qt::Key_F3, Qt::ShiftModifier); }, {22, 26}},
        {"Shift+F3 again", [&] { QTest::keyClick(field, Qt::Key_F3, Qt::ShiftModifier); }, {11, 15}},
    };
    for (const auto &step : steps) {
        step.keys();
        EXPECT_EQ(selection(sci), step.selected) << step.step;
        EXPECT_EQ(editor->editorState().findStatus(), SourceEditorState::FindStatus::found) << step.step;
        // The label is for searches in progress or without a match; a found term is already
        // visible as the selection.
        EXPECT_FALSE(bar->statusLabel()->isVisible()) << step.step;
    }

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(editor->editorState().findPanelVisible());
    EXPECT_TRUE(sci->hasFocus()) << "Escape returns to the text";
    EXPECT_EQ(selection(sci), std::make_pair(11L, 15L)) << "the match stays selected";
    // The selection is still the match at 11, so the next one is at 22. The term has to survive
    // the closing of the panel for this to work.
    QTest::keyClick(sci, Qt::Key_F3);
    EXPECT_EQ(selection(sci), std::make_pair(22L, 26L)) << "F3 finds the last term with the panel closed";

    // A selection becomes the term; a term that is nowhere says so and keeps the selection.
    sci->SendScintilla(QsciScintillaBase::SCI_SETSEL, 16UL, 21L);
    QTest::keyClick(sci, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("gamma"));
    EXPECT_EQ(field->selectedText(), QStringLiteral("gamma")) << "typing replaces the term";
    EXPECT_EQ(selection(sci), std::make_pair(16L, 21L));
    // Typing "omega" replaces the selected term. The text has no "o" at all, so the search fails
    // from the first letter on and the selection stays on "gamma" throughout.
    QTest::keyClicks(field, QStringLiteral("omega"));
    EXPECT_EQ(editor->editorState().findText(), QStringLiteral("omega"));
    EXPECT_EQ(editor->editorState().findStatus(), SourceEditorState::FindStatus::noMatch);
    EXPECT_TRUE(bar->statusLabel()->isVisible());
    EXPECT_EQ(bar->statusLabel()->text(), QStringLiteral("No matches"));
    EXPECT_EQ(selection(sci), std::make_pair(16L, 21L));
    // An empty field is not a failed search, so the message must go away with the term.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(editor->editorState().findStatus(), SourceEditorState::FindStatus::idle);
    EXPECT_FALSE(bar->statusLabel()->isVisible());

    EXPECT_EQ(sci->text().toUtf8(), text);
    EXPECT_FALSE(editor->dirty());
}

// A log too large to edit opens read-only without colours: the end is a key
// away, keys change nothing, and nothing is saved; files that break the
// editors' rules are still refused with their reason.
TEST_F(SourceFileEditorTest, a_log_too_large_to_edit_opens_read_only_and_broken_ones_say_why)
{
    // With lines of about 80 bytes this makes more than 30 million bytes, which the check below
    // confirms before the result is relied on.
    constexpr int Lines = 440000;
    const QByteArray log = logLines(Lines);
    ASSERT_GT(log.size(), 30 * 1000 * 1000);
    auto editor = open(QStringLiteral("server.log"), log);
    ASSERT_FALSE(editor->loadError()) << editor->loadError()->toStdString();
    EXPECT_TRUE(editor->readOnly());
    QsciScintilla *sci = editor->editor();
    EXPECT_EQ(sci->lines(), Lines);
    // Compares bytes with bytes: together with the line count this shows that the log was loaded
    // whole and not cut at some limit.
    EXPECT_EQ(sci->SendScintilla(QsciScintillaBase::SCI_GETLENGTH), long(log.size()));
    EXPECT_EQ(sci->text(Lines - 1), QStringLiteral("the last line"));
    EXPECT_EQ(sci->tabWidth(), 4) << "the document swapped in keeps the editor's settings";
    EXPECT_TRUE(sci->isUtf8());
    EXPECT_TRUE(editor->readOnlyNote()->isVisible());
    EXPECT_FALSE(editor->saveButton()->isVisible());

    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    sci->setFocus();
    QTest::keyClick(sci, Qt::Key_End, Qt::ControlModifier);
    int line = 0;
    int index = 0;
    sci->getCursorPosition(&line, &index);
    EXPECT_EQ(line, Lines - 1);
    // The first visible line plus the number that fit on screen has to reach the last line, which
    // shows that the view moved along with the caret.
    const long firstShown = sci->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    EXPECT_GE(firstShown + sci->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN), Lines - 1);

    QTest::keyClicks(sci, QStringLiteral("typed"));
    QTest::keyClick(sci, Qt::Key_Backspace);
    EXPECT_EQ(sci->SendScintilla(QsciScintillaBase::SCI_GETLENGTH), long(log.size())) << "keys change nothing";
    EXPECT_FALSE(editor->dirty());
    EXPECT_FALSE(editor->hasUnsavedEdits());
    // Saving is refused as for a file that failed to load, but here without an error, since the
    // text is shown as it should be.
    EXPECT_FALSE(editor->save());

    // Find works in it as in any file, and looks through it in slices: a
    // term that is nowhere leaves the window free while it is sought.
    sci->setCursorPosition(0, 0);
    QTest::keyClick(sci, Qt::Key_F, Qt::ControlModifier);
    QLineEdit *field = editor->findBar()->field();
    // True once the search has ended, with or without a match. In a file this large the result
    // arrives later than the key press, so each check of the selection has to wait for it.
    const auto searched
        = [&] { return editor->editorState().findStatus() != SourceEditorState::FindStatus::searching; };
    // This request stands on the last numbered line, so the search has to cross almost the whole
    // log. The term has 15 bytes with its space at the end, hence the selection from `at` to at +
    // 15.
    QTest::keyClicks(field, QStringLiteral("request 439999 "));
    ASSERT_TRUE(waitUntil(searched));
    const long at = long(log.indexOf("request 439999 "));
    EXPECT_EQ(selection(sci), std::make_pair(at, at + 15));
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil(searched));
    EXPECT_EQ(selection(sci), std::make_pair(at, at + 15)) << "the only match, found again round the start";
    {
        // The probe lives only in this block, so it measures one search: the added "x" makes a
        // term that occurs nowhere, and the whole log has to be looked through. The longest gap
        // must stay under three frames.
        vantle::test::WindowGapProbe probe;
        QTest::keyClicks(field, QStringLiteral("x"));
        EXPECT_EQ(editor->editorState().findStatus(), SourceEditorState::FindStatus::searching);
        EXPECT_EQ(editor->findBar()->statusLabel()->text(), QStringLiteral("Searching…"));
        ASSERT_TRUE(waitUntil(searched));
        EXPECT_LT(probe.longestMs(), 3 * vantle::test::WindowGapProbe::FrameMs);
    }
    EXPECT_EQ(editor->editorState().findStatus(), SourceEditorState::FindStatus::noMatch);
    EXPECT_EQ(selection(sci), std::make_pair(at, at + 15));

    QByteArray latin1 = QByteArray("caf\xc3\xa9 line\n").repeated(300000);
    // A line has 11 bytes, so half of the 3300000 bytes falls on the start of a line and 3 more on
    // the first byte of its "é". There 0xE9 announces three bytes, but only one continuation byte
    // follows before the space, which makes the text invalid deep inside the file.
    latin1[latin1.size() / 2 + 3] = char(0xe9);
    // Three MiB without a single newline: valid text, but one line longer than the editor accepts.
    QByteArray oneLine(3 * 1024 * 1024, 'x');
    const struct
    {
        const char *name;
        QByteArray content;
        const char *says;
    } refused[] = {
        {"latin1.log", latin1, "isn't valid UTF-8"},
        {"minified.js", oneLine, "line too long to open here"},
    };
    for (const auto &item : refused) {
        auto broken = open(QString::fromLatin1(item.name), item.content);
        ASSERT_TRUE(broken->loadError()) << item.name;
        EXPECT_TRUE(broken->loadError()->contains(QString::fromLatin1(item.says)))
            << broken->loadError()->toStdString();
        // A refused file is not the same as a read-only one: there is no text to show, so neither
        // the read-only state nor the save bar applies.
        EXPECT_FALSE(broken->readOnly()) << item.name;
        EXPECT_FALSE(broken->saveBar()->isVisible()) << item.name;
    }
}
