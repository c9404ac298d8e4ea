/*
 * Runs `MarkdownView` on real files in a temporary project and compares the rendered page, the raw
 * text and the edit sheet with what is on disk. The page loads asynchronously, so the tests poll
 * its DOM through scripts until the awaited text is there, and only then check the rest. Load
 * counts and reload tokens show whether an action really built the page again. The last test also
 * looks at painted pixels, because a correct DOM does not prove that anything has reached the
 * widget.
 */
#include "RenderTestSupport.h"

#include "chrome/SheetChrome.h"
#include "render/MarkdownView.h"
#include "render/PlainTextEditorSheet.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/TestTheme.h"
#include "theme/Color.h"
#include "theme/Theme.h"
#include "theme/ThemeStore.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QWebEngineView>
#include <gtest/gtest.h>

using vantle::test::evaluate;
using vantle::test::saveScreenshot;
using vantle::test::waitUntil;

namespace {

// The views are locals of the test bodies, so they are gone before the theme store and the project
// they work with.
class MarkdownViewTest : public ::testing::Test
{
protected:
    vantle::test::TestTheme themeStore;

    // One test ends on the light theme, so matrix is set again on both sides of each test.
    void SetUp() override { themeStore.setTheme(AppTheme::matrix); }
    void TearDown() override { themeStore.setTheme(AppTheme::matrix); }

    QUrl fileUrl(const QString &name) const { return QUrl::fromLocalFile(project.filePath(name)); }

    // Returns as soon as the view is shown, without waiting for the page. Callers have to wait for
    // some text before they examine the DOM.
    std::unique_ptr<MarkdownView> showView(const QString &name, bool embedded = false)
    {
        auto view = std::make_unique<MarkdownView>(fileUrl(name), embedded, themeStore);
        view->resize(820, 680);
        view->show();
        return view;
    }

    // Waits until the page shows `selector` with the text `expected`.
    static bool waitForText(MarkdownView &view, const QString &selector, const QString &expected)
    {
        // The selector lands inside a single-quoted script string and so must not contain a single
        // quote itself. A missing element gives an empty text, which reads as "not yet" and keeps
        // the wait going; an empty `expected` would therefore match at once.
        const QString script
            = QStringLiteral("(function(){var e=document.querySelector('%1');return e?e.textContent:'';})()")
                  .arg(selector);
        return waitUntil([&] { return evaluate(view.webView()->page(), script, 500).toString() == expected; }, 15000);
    }

    vantle::test::TempProject project;
};

TEST_F(MarkdownViewTest, opens_rendered_switches_to_raw_and_back_reading_the_file_anew)
{
    project.write(QStringLiteral("notes.md"), "# Title\n\nHello *world*\n");
    auto view = showView(QStringLiteral("notes.md"));
    // An assertion rather than an expectation: without a loaded page the checks below would say
    // nothing.
    ASSERT_TRUE(waitForText(*view, QStringLiteral("h1"), QStringLiteral("Title")));
    EXPECT_EQ(evaluate(view->webView()->page(), QStringLiteral("document.querySelector('p em').textContent")),
              QStringLiteral("world"));
    EXPECT_TRUE(view->webView()->isVisible());
    EXPECT_EQ(view->pageLoadCount(), 1);

    QTest::mouseClick(view->rawButton(), Qt::LeftButton);
    EXPECT_TRUE(view->showRaw());
    EXPECT_TRUE(view->rawView()->isVisible());
    // The raw view shows the file's own characters, Markdown signs included.
    EXPECT_EQ(view->rawView()->toPlainText(), QStringLiteral("# Title\n\nHello *world*\n"));
    // The theme's fixed-pitch face (with its stand-in where the system's is not one).
    EXPECT_EQ(view->rawView()->font().families(),
              fixedPitchFont(QFontDatabase::systemFont(QFontDatabase::FixedFont)).families());

    // What is on disk when the page is built again.
    project.write(QStringLiteral("notes.md"), "# Changed\n");
    // The file changed while the raw text was showing, so a page kept from before would still say
    // "Title".
    QTest::mouseClick(view->rawButton(), Qt::LeftButton);
    EXPECT_FALSE(view->showRaw());
    EXPECT_TRUE(view->webView()->isVisible());
    ASSERT_TRUE(waitForText(*view, QStringLiteral("h1"), QStringLiteral("Changed")));
    // The whole trip to raw and back costs exactly one more load.
    EXPECT_EQ(view->pageLoadCount(), 2);
}

TEST_F(MarkdownViewTest, a_file_that_cannot_be_read_as_utf8_shows_the_failure_text)
{
    // A lone 0xE9 opens a multi-byte sequence in UTF-8 that never continues, so these four bytes
    // cannot be decoded.
    project.write(QStringLiteral("latin1.md"), "caf\xE9");
    for (const char *name : {"missing.md", "latin1.md"}) {
        auto view = showView(QString::fromLatin1(name));
        ASSERT_TRUE(waitForText(*view, QStringLiteral("p"), QStringLiteral("(could not read file)"))) << name;
        // The failure text is the only element in the body, so no half-rendered content stands
        // beside it.
        EXPECT_EQ(evaluate(view->webView()->page(), QStringLiteral("document.querySelectorAll('body > *').length")), 1)
            << name;
        view->setShowRaw(true);
        EXPECT_EQ(view->rawView()->toPlainText(), QStringLiteral("(could not read file)")) << name;
    }
}

TEST_F(MarkdownViewTest, a_save_in_the_edit_sheet_reloads_the_page_and_the_raw_text)
{
    project.write(QStringLiteral("doc.md"), "# Old\n");
    auto view = showView(QStringLiteral("doc.md"));
    ASSERT_TRUE(waitForText(*view, QStringLiteral("h1"), QStringLiteral("Old")));

    QTest::mouseClick(view->editButton(), Qt::LeftButton);
    PlainTextEditorSheet *sheet = view->editorSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->editor()->toPlainText(), QStringLiteral("# Old\n"));
    saveScreenshot(*sheet, QStringLiteral("markdown-editor-sheet"));
    // `QPlainTextEdit::toPlainText()` turns a no-break space into an ordinary one. The bytes on
    // disk, C2 A0 below, show that the save keeps the character.
    sheet->editor()->setPlainText(QStringLiteral("# New\u00a0one\n\nmore"));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    EXPECT_EQ(project.read(QStringLiteral("doc.md")), QByteArray("# New\xC2\xA0one\n\nmore"));
    // The token starts at 0 and goes up by one with each successful save, here to 1 and further
    // down to 2.
    EXPECT_EQ(view->reloadToken(), 1);
    ASSERT_TRUE(waitForText(*view, QStringLiteral("h1"), QStringLiteral("New\u00a0one")));

    // The second save happens while the raw text is showing and the sheet is still open. The raw
    // text has to follow at once, so it is read without a wait.
    view->setShowRaw(true);
    sheet->editor()->setPlainText(QStringLiteral("raw now"));
    ASSERT_TRUE(sheet->save());
    EXPECT_EQ(view->reloadToken(), 2);
    EXPECT_EQ(view->rawView()->toPlainText(), QStringLiteral("raw now"));
    view->setShowRaw(false);
    ASSERT_TRUE(waitForText(*view, QStringLiteral("p"), QStringLiteral("raw now")));

    // The view's pointer to the sheet may be cleared only after control returns to the event loop,
    // hence the wait. `sheet` must not be used from here on.
    sheet->reject();
    ASSERT_TRUE(waitUntil([&] { return !view->editorSheet(); }));
}

TEST_F(MarkdownViewTest, a_failed_save_or_an_unreadable_file_does_not_reload)
{
    // Nothing can be written where the folder does not exist.
    auto view = std::make_unique<MarkdownView>(fileUrl(QStringLiteral("gone/doc.md")), true, themeStore);
    // The view is never shown here; opening the sheet does not depend on a visible page.
    view->edit();
    ASSERT_TRUE(view->editorSheet());
    view->editorSheet()->editor()->setPlainText(QStringLiteral("text"));
    EXPECT_FALSE(view->editorSheet()->save());
    EXPECT_FALSE(view->editorSheet()->errorText().isEmpty());
    // Only a save that reached the disk may count as a reload.
    EXPECT_EQ(view->reloadToken(), 0);

    // A file that is not UTF-8 is never overwritten by a wrong decoding.
    project.write(QStringLiteral("latin1.md"), "caf\xE9");
    // The callback fails the test if it is ever called, so a save cannot go unnoticed even if its
    // return value is right.
    PlainTextEditorSheet sheet(project.filePath(QStringLiteral("latin1.md")), [](const QString &) { FAIL() << "saved"; }, themeStore);
    EXPECT_TRUE(sheet.editor()->isReadOnly());
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    // Called directly, since the disabled button is not the only way to a save.
    EXPECT_FALSE(sheet.save());
    EXPECT_EQ(project.read(QStringLiteral("latin1.md")), QByteArray("caf\xE9"));
}

TEST_F(MarkdownViewTest, on_its_own_it_has_a_close_action_and_a_minimum_size_embedded_neither)
{
    project.write(QStringLiteral("a.md"), "a");
    MarkdownView alone(fileUrl(QStringLiteral("a.md")), false, themeStore);
    EXPECT_EQ(alone.minimumSize(), QSize(600, 460));
    EXPECT_EQ(alone.sizeHint(), QSize(820, 680));
    ASSERT_TRUE(alone.chrome()->windowControls());
    QSignalSpy dismissed(&alone, &MarkdownView::dismissed);
    // One click must give one signal, not one from the button and another from the view.
    alone.chrome()->windowControls()->buttonWidget(WindowControls::Button::close)->click();
    EXPECT_EQ(dismissed.count(), 1);

    MarkdownView embedded(fileUrl(QStringLiteral("a.md")), true, themeStore);
    // With zero sizes the embedded view sets no lower bound, so the layout around it decides how
    // small it gets.
    EXPECT_EQ(embedded.minimumSize(), QSize(0, 0));
    EXPECT_EQ(embedded.minimumSizeHint(), QSize(0, 0));
    EXPECT_FALSE(embedded.chrome()->windowControls());
}

// Whether the grab shows the page itself: its background in the corner and
// text on the left, where the floating controls are not.
bool showsPage(const QImage &image, const QColor &background)
{
    if (image.isNull())
        return false;
    // Looks at every second pixel of the left half in both directions. For an image of 820 by 620
    // that is 205 * 310 = 63550 samples, of which more than 200 must differ from the background.
    // An empty page in the right colour has none and fails; a page still in the old colour fails
    // at the corner pixel.
    int ink = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width() / 2; x += 2)
            ink += image.pixel(x, y) != background.rgb() ? 1 : 0;
    }
    return image.pixel(4, image.height() - 4) == background.rgb() && ink > 200;
}

TEST_F(MarkdownViewTest, follows_the_theme_in_a_dark_and_a_light_appearance)
{
    project.write(QStringLiteral("tour.md"),
                  "# Markdown tour\n\nA paragraph with **strong**, *emphasis*, `code` and a "
                  "[link](https://example.org).\nA second line of the same paragraph.\n\n"
                  "## Lists\n\n- one\n- two\n\n1. first\n2. second\n\n> A quote.\n\n---\n\n"
                  "```\nlet x = 1 < 2 && 3 > 2\n```\n\n<span style=\"color:red\">tag as text</span>\n");
    // One view serves both themes, so the second round proves that an open page follows a change
    // of theme.
    auto view = showView(QStringLiteral("tour.md"));
    for (const AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        themeStore.setTheme(theme);
        const QColor background = Color::fromHex(themeStore.palette().background);
        // Written the way `getComputedStyle` reports an opaque colour, with a space after each
        // comma, because the two are compared as strings.
        const QString expected
            = QStringLiteral("rgb(%1, %2, %3)").arg(background.red()).arg(background.green()).arg(background.blue());
        // The style is awaited first and the picture after it, since the new colour is in the DOM
        // before a frame with it is painted.
        ASSERT_TRUE(waitUntil(
            [&] {
                return evaluate(view->webView()->page(),
                                QStringLiteral("getComputedStyle(document.body).backgroundColor"), 500)
                           .toString()
                       == expected;
            },
            15000))
            << rawValue(theme).toStdString();
        QImage shot;
        ASSERT_TRUE(waitUntil(
            [&] {
                // `shot` keeps the last grab, so the picture saved below is the very one that
                // passed the check.
                shot = view->grab().toImage();
                // The top 60 rows are cut off before the check, so nothing painted there can count
                // as text of the page.
                return showsPage(shot.copy(QRect(0, 60, shot.width(), shot.height() - 60)), background);
            },
            15000))
            << rawValue(theme).toStdString();
        saveScreenshot(shot, QStringLiteral("markdown-document-%1").arg(rawValue(theme)));
    }
    view->setShowRaw(true);
    ASSERT_TRUE(view->rawView()->isVisible());
    saveScreenshot(*view, QStringLiteral("markdown-raw"));
}

} // namespace
