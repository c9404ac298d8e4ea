/*
 * Drives a CodeEditorView over files in a temporary folder and checks what ends up on disk, in its
 * prompts and in its painted bars. A test gets its view from open(), which writes the file, wires
 * two counting callbacks and waits for the load. It then acts through the widgets or straight on
 * the model, and reads the outcome from the view, the counters or the folder. Prompts are reached
 * through openPrompt(), so a test can click them without blocking. The last test also photographs
 * a SourceFileEditor on the same file.
 */
#include "chrome/SheetChrome.h"
#include "source-editor/SourceFileEditor.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/TestTheme.h"
#include "support/Wait.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"
#include "workspace-screen/CodeEditorView.h"
#include "workspace-screen/EditorSaveMenu.h"
#include "workspace-screen/SyntaxTextView.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

using vantle::test::saveScreenshot;
using vantle::test::screenshotFolder;
using vantle::test::TempProject;
using vantle::test::waitUntil;

namespace {

// GoogleTest builds a new instance per test, so the folder, the theme store and the counters start
// fresh. Views are locals of the test bodies and die before the fixture, which keeps the
// references and the captured this in their callbacks valid.
class CodeEditorViewTest : public ::testing::Test
{
protected:
    vantle::test::TestTheme themeStore;

    // Some tests finish on the light theme; this puts matrix back for whatever outlives the test.
    void TearDown() override { themeStore.setTheme(AppTheme::matrix); }

    // Returns once the model reports loaded, so callers can edit and read straight away. The wait
    // uses EXPECT because a fatal assertion can't be used in a function that returns a value;
    // after a timeout the view is still returned and the test goes on.
    std::unique_ptr<CodeEditorView> open(const QString &name, const QByteArray &content)
    {
        project.write(name, content);
        auto view = std::make_unique<CodeEditorView>(
            themeStore, project.filePath(name), false, [this] { ++saves; }, [this] { ++dismissed; });
        // A fixed size gives the layout and pixel checks a known starting geometry.
        view->resize(860, 680);
        view->show();
        EXPECT_TRUE(waitUntil([&] { return view->model().loaded(); }));
        return view;
    }

    // Finds a button of the open message box by its exact label. Null means no prompt is open, the
    // prompt isn't a QMessageBox, or no label matches, so one null check covers all three.
    QPushButton *promptButton(CodeEditorView &view, const QString &text)
    {
        auto *box = qobject_cast<QMessageBox *>(view.openPrompt());
        if (!box)
            return nullptr;
        for (QAbstractButton *button : box->buttons())
            if (button->text() == text)
                return qobject_cast<QPushButton *>(button);
        return nullptr;
    }

    TempProject project;
    int saves = 0;
    int dismissed = 0;
};

TEST_F(CodeEditorViewTest, ctrl_s_writes_the_focused_editor_atomically)
{
    auto view = open(QStringLiteral("a.py"), "x = 1\n");
    SyntaxTextView *text = view->textView();
    EXPECT_EQ(text->editButton()->text(), QStringLiteral("Edit"));
    text->editButton()->click();
    EXPECT_EQ(text->editButton()->text(), QStringLiteral("Done"));
    // Keyboard focus only takes effect in the active window, so the window is activated before
    // setFocus().
    QApplication::setActiveWindow(view.get());
    text->editor()->setFocus();
    // The end lies after the trailing newline, so the typed text becomes a second line: "x = 1\n"
    // turns into "x = 1\ny = 2".
    text->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(text->editor(), QStringLiteral("y = 2"));
    // isVisibleTo() asks whether the dot is hidden within the view, whatever the state of the
    // window itself.
    EXPECT_TRUE(view->floatingMenu()->dot()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->floatingMenu()->saveAction()->isEnabled());
    QTest::keySequence(text->editor(), QKeySequence::Save);
    // Read without waiting: the save has to be finished when the key event returns.
    EXPECT_EQ(project.read(QStringLiteral("a.py")), QByteArray("x = 1\ny = 2"));
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(view->floatingMenu()->saveAction()->isEnabled());
    // The write went through a temporary file: no leftovers beside it.
    EXPECT_EQ(QDir(project.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.py")});
}

TEST_F(CodeEditorViewTest, a_latin1_file_shows_the_notice_with_the_menu_disabled)
{
    // The byte e9 is an accented e in Latin-1, but at the end of the data it is an incomplete
    // UTF-8 sequence. open() still expects loaded() to become true for such a file.
    auto view = open(QStringLiteral("l.txt"), "caf\xe9");
    EXPECT_TRUE(view->notice()->isVisible());
    EXPECT_EQ(view->notice()->text(), QStringLiteral("This file isn't editable text."));
    for (EditorSaveMenu *menu : {view->floatingMenu(), view->toolbarMenu()}) {
        EXPECT_FALSE(menu->saveAction()->isEnabled());
        EXPECT_FALSE(menu->autoSaveAction()->isEnabled());
        EXPECT_FALSE(menu->saveAsAction()->isEnabled());
    }
}

TEST_F(CodeEditorViewTest, closing_while_dirty_asks_and_discard_closes_without_writing)
{
    auto view = open(QStringLiteral("a.txt"), "one");
    // The callback only counts, so the view survives its own dismissal and can be edited next.
    view->requestClose();
    EXPECT_EQ(dismissed, 1) << "clean: closes at once";
    view->model().setText(QStringLiteral("two"));
    view->requestClose();
    // Still 1: with unsaved text the request opens a prompt and the callback waits for the answer.
    EXPECT_EQ(dismissed, 1);
    ASSERT_NE(promptButton(*view, QStringLiteral("Keep Editing")), nullptr);
    EXPECT_EQ(view->openPrompt()->windowTitle(), QStringLiteral("Discard unsaved changes?"));
    promptButton(*view, QStringLiteral("Keep Editing"))->click();
    EXPECT_EQ(dismissed, 1);
    // Keep Editing left the text dirty, so a second request has to ask again.
    view->requestClose();
    promptButton(*view, QStringLiteral("Discard"))->click();
    EXPECT_EQ(dismissed, 2);
    EXPECT_EQ(project.read(QStringLiteral("a.txt")), QByteArray("one"));
}

TEST_F(CodeEditorViewTest, save_as_switches_the_file_the_title_and_the_language)
{
    auto view = open(QStringLiteral("a.py"), "x");
    view->model().setText(QStringLiteral("let y"));
    view->floatingMenu()->saveAsAction()->trigger();
    auto *prompt = qobject_cast<QDialog *>(view->openPrompt());
    ASSERT_NE(prompt, nullptr);
    // The prompt starts with the current name, which the test overwrites to change the suffix from
    // py to js.
    auto *name = prompt->findChild<QLineEdit *>();
    EXPECT_EQ(name->text(), QStringLiteral("a.py"));
    EXPECT_EQ(name->placeholderText(), QStringLiteral("Filename"));
    name->setText(QStringLiteral("b.js"));
    for (QPushButton *button : prompt->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Save"))
            button->click();
    EXPECT_EQ(view->model().fileName(), QStringLiteral("b.js"));
    EXPECT_EQ(view->textView()->language(), CodeLang::javascript);
    EXPECT_EQ(project.read(QStringLiteral("b.js")), QByteArray("let y"));
    // The edit went to b.js alone; the first file keeps the text it was opened with.
    EXPECT_EQ(project.read(QStringLiteral("a.py")), QByteArray("x"));
}

TEST_F(CodeEditorViewTest, a_refused_name_shows_save_failed_and_ok_clears_it)
{
    auto view = open(QStringLiteral("a.py"), "x");
    // The bare name "a" is refused as "a.py": the model adds the suffix before looking for a
    // clash, and here it meets the open file itself.
    view->model().submitSaveAs(QStringLiteral("a"));
    ASSERT_NE(promptButton(*view, QStringLiteral("OK")), nullptr);
    EXPECT_EQ(view->openPrompt()->windowTitle(), QStringLiteral("Save failed"));
    EXPECT_EQ(qobject_cast<QMessageBox *>(view->openPrompt())->text(),
              QStringLiteral("a.py already exists. Pick another name."));
    promptButton(*view, QStringLiteral("OK"))->click();
    EXPECT_FALSE(view->model().saveError());
}

TEST_F(CodeEditorViewTest, the_coloured_text_uses_the_theme_and_the_gutter_counts_crlf_lines)
{
    auto view = open(QStringLiteral("a.py"), "a = 1\r\nb = 2\r\nc = 3");
    // A CRLF pair counts as one line break, so two pairs give three numbers, not five.
    EXPECT_EQ(view->textView()->gutter()->text(), QStringLiteral("1\n2\n3"));
    QTextCursor cursor(view->textView()->colouredText()->document());
    // charFormat() describes the character before the cursor, so position 5 reads the digit 1 of
    // "a = 1". It doesn't see colours laid over by a QSyntaxHighlighter, so the colours must be
    // stored in the document.
    cursor.setPosition(5);
    EXPECT_EQ(cursor.charFormat().foreground().color().name(), QStringLiteral("#73bdff"));
    themeStore.setTheme(AppTheme::light);
    // The document is fetched again, so the check holds whether a theme change recolours it or
    // replaces it.
    cursor = QTextCursor(view->textView()->colouredText()->document());
    cursor.setPosition(5);
    EXPECT_EQ(cursor.charFormat().foreground().color().name(), QStringLiteral("#0a58ca"));
}

TEST_F(CodeEditorViewTest, the_floating_bar_keeps_clear_of_the_edit_button)
{
    auto view = open(QStringLiteral("a.py"), "a = 1\n");
    QToolButton *edit = view->textView()->editButton();
    ASSERT_NE(edit, nullptr);
    // Pending events run first so that layouts settle. The button is mapped into the view's
    // coordinates, then grown by 4 pixels on each side: if its right() is 100, a bar beside it
    // must start at 105 or later.
    auto apart = [&] {
        QCoreApplication::processEvents();
        const QRect button(edit->mapTo(view.get(), QPoint()), edit->size());
        const QRect bar = view->floatingBar()->geometry();
        return !bar.intersects(button.adjusted(-4, -4, 4, 4)) && bar.top() >= view->toolbar()->geometry().bottom();
    };
    EXPECT_TRUE(apart());
    // "Done" is wider than "Edit"; the unsaved dot widens the bar.
    edit->click();
    EXPECT_TRUE(apart());
    view->model().setText(QStringLiteral("a = 2\n"));
    ASSERT_TRUE(view->model().dirty());
    EXPECT_TRUE(apart());
    // The shrink comes last, with "Done" and the dot both showing, when room is tightest.
    view->resize(700, 500);
    EXPECT_TRUE(apart());
}

TEST_F(CodeEditorViewTest, the_sheet_toolbar_and_its_symbols_follow_the_theme)
{
    for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        themeStore.setTheme(theme);
        auto view = open(QStringLiteral("a.py"), "a = 1\n");
        QCoreApplication::processEvents();
        const QImage strip = view->toolbar()->grab().toImage();
        const QColor surface = Color::fromHex(themeStore.palette().surface);
        // The middle of the strip has to be bare background; a widget placed there would break
        // this check.
        EXPECT_EQ(strip.pixelColor(strip.width() / 2, strip.height() / 2).rgb(), surface.rgb())
            << rawValue(theme).toStdString();
        EXPECT_EQ(view->chrome()->header()->palette().color(QPalette::Window).rgb(), surface.rgb());
        const auto shares = view->findChildren<QToolButton *>(QStringLiteral("codeEditorShare"));
        EXPECT_EQ(shares.size(), 2);
        // These buttons carry no text, so a missing icon would leave them blank.
        for (QToolButton *button : shares)
            EXPECT_TRUE(button->text().isEmpty() && !button->icon().isNull());
        for (EditorSaveMenu *menu : {view->floatingMenu(), view->toolbarMenu()})
            EXPECT_FALSE(menu->button()->icon().isNull());
    }
}

TEST_F(CodeEditorViewTest, screenshots_of_both_editors_in_both_themes)
{
    if (screenshotFolder().isEmpty())
        GTEST_SKIP() << "set VANTLE_SCREENSHOT_DIR to keep the pictures";
    // Keywords, a comment, a string and a number, so the pictures show several colours at once.
    const QByteArray source
        = "import os\n\ndef greet(name: str) -> str:\n    # say hi\n    return f\"hi {name}\" * 3\n";
    for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        themeStore.setTheme(theme);
        auto view = open(QStringLiteral("a.py"), source);
        QCoreApplication::processEvents();
        saveScreenshot(*view, QStringLiteral("code-editor-%1").arg(rawValue(theme)));
        // Opens the a.py that open() has just written, so it has to come after that call.
        SourceFileEditor editor(themeStore, project.filePath(QStringLiteral("a.py")));
        editor.resize(700, 300);
        editor.show();
        ASSERT_TRUE(waitUntil([&] { return editor.loaded(); }));
        // Inserted but not saved, so the picture shows the editor with a pending change.
        editor.editor()->insert(QStringLiteral("# edited\n"));
        QCoreApplication::processEvents();
        saveScreenshot(editor, QStringLiteral("source-editor-%1").arg(rawValue(theme)));
    }
}

} // namespace
