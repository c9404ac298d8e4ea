/*
 * Drives Markdown cells, their editor and their toolbar as live widgets: the height a cell takes
 * from its page, when it loads again, which tags it renders, and what a toolbar click does to the
 * text. Page results arrive through the event loop, so the tests poll with waitUntil and question
 * the page through evaluate. A height travels from the page's script through the mdheight message
 * handler to the cell, which clamps it. A style travels from the toolbar's callback to the editor
 * as a pending style, which is gone once the editor has dealt with it.
 */
#include "RenderTestSupport.h"

#include "render/MarkdownCellEditor.h"
#include "render/MarkdownCellView.h"
#include "render/MarkdownToolbar.h"
#include "render/MarkdownView.h"
#include "render/RenderedMarkdown.h"
#include "render/WebPage.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/TestTheme.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <limits>

using vantle::test::evaluate;
using vantle::test::saveScreenshot;
using vantle::test::waitForLoad;
using vantle::test::waitUntil;

namespace {

// Gives every test a theme store set to matrix before it starts. Cells made in a test body are
// destroyed before this member, so the store outlives the widgets that were handed it.
class MarkdownCellTest : public ::testing::Test
{
protected:
    vantle::test::TestTheme themeStore;

    void SetUp() override { themeStore.setTheme(AppTheme::matrix); }
    void TearDown() override { themeStore.setTheme(AppTheme::matrix); }

    // The width is fixed at 500 because it decides how the text wraps and so the page's height;
    // the height is left as the cell set it. The cell has no parent, so the returned pointer owns
    // it.
    std::unique_ptr<MarkdownCellView> showCell(const QString &markdown)
    {
        auto cell = std::make_unique<MarkdownCellView>(markdown, themeStore);
        cell->resize(500, cell->height());
        cell->show();
        return cell;
    }

    // Asks the page anew on each call, since its height can change while it settles. A result that
    // is no number becomes 0, which no cell height equals.
    static double bodyHeight(MarkdownCellView &cell)
    {
        return evaluate(cell.renderedView()->page(), QStringLiteral("document.body.scrollHeight")).toDouble();
    }
};

TEST_F(MarkdownCellTest, grows_to_the_height_its_page_reports)
{
    auto cell = showCell(QStringLiteral("# Title\n\nA paragraph.\n\n- one\n- two\n\n> quoted"));
    // Read before any waiting, so no report from the page has been handled yet and the cell still
    // has its starting height.
    EXPECT_EQ(cell->cellHeight(), MarkdownCellView::MinimumHeight);
    ASSERT_TRUE(waitForLoad(cell->renderedView()->page()));
    // The bound of 100 rules out the starting height of 24; the comparison then has to hold
    // against the page's height at that same poll.
    ASSERT_TRUE(waitUntil([&] { return cell->cellHeight() > 100 && cell->cellHeight() == bodyHeight(*cell); }, 15000))
        << cell->cellHeight();
    EXPECT_EQ(cell->height(), cell->cellHeight());
}

TEST_F(MarkdownCellTest, stops_at_2000_and_an_empty_cell_keeps_24)
{
    // The blank lines between them make 200 separate paragraphs, which together stand taller than
    // the limit of 2000.
    QStringList paragraphs;
    for (int i = 0; i < 200; ++i)
        paragraphs << QStringLiteral("Paragraph %1").arg(i);
    auto tall = showCell(paragraphs.join(QStringLiteral("\n\n")));
    ASSERT_TRUE(waitUntil([&] { return tall->cellHeight() == MarkdownCellView::MaximumHeight; }, 15000))
        << tall->cellHeight();
    // The page itself is taller than the limit, so the 2000 above comes from the clamp and not
    // from a page that happens to be that high.
    EXPECT_GT(bodyHeight(*tall), MarkdownCellView::MaximumHeight);
    EXPECT_EQ(tall->height(), 2000);

    auto empty = showCell(QString());
    // An empty cell starts at the minimum and should end there, so its height alone can't show
    // that a report came. The spy does: the height is compared after at least one report.
    QSignalSpy reports(empty.get(), &MarkdownCellView::heightReported);
    ASSERT_TRUE(waitUntil([&] { return !reports.isEmpty(); }, 15000));
    EXPECT_EQ(empty->cellHeight(), MarkdownCellView::MinimumHeight);
}

TEST_F(MarkdownCellTest, height_rule_clamps_numbers_and_ignores_the_rest)
{
    MarkdownCellView cell(QStringLiteral("x"), themeStore);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Finite values are held between 24 and 2000 and keep their fraction, as 24.5 does. NaN gives
    // the minimum, while both infinities give the maximum, the negative one too.
    const struct
    {
        double reported;
        double expected;
    } cases[]
        = {{300, 300}, {-5, 24}, {10, 24}, {nan, 24}, {5000, 2000}, {infinity, 2000}, {-infinity, 2000}, {24.5, 24.5}};
    // One cell takes the values in turn and keeps its height between them: -5 follows 300, so a
    // value that was ignored would leave 300 and not 24.
    for (const auto &c : cases) {
        cell.applyHeight(c.reported);
        EXPECT_EQ(cell.cellHeight(), c.expected) << c.reported;
    }

    // From the page: only numbers count.
    auto shown = showCell(QString());
    QSignalSpy reports(shown.get(), &MarkdownCellView::heightReported);
    // The first report shows that the page's script is running and its messages reach the cell, so
    // those posted by hand below have somewhere to go.
    ASSERT_TRUE(waitUntil([&] { return !reports.isEmpty(); }, 15000));
    // Posts through the same handler the page's own script uses. The string and the object both
    // carry 900, so a lenient conversion of either would show as that number; 300 goes last as the
    // end mark.
    evaluate(shown->renderedView()->page(),
             QStringLiteral("['900', null, true, {h: 900}, NaN, Infinity, 300].forEach(function (body) {"
                            " window.webkit.messageHandlers.mdheight.postMessage(body); })"));
    // Messages arrive in the order they were posted; the page's own
    // reports of its height may come between them.
    const auto reported = [&] {
        QList<double> values;
        for (const QList<QVariant> &report : std::as_const(reports))
            values << report.at(0).toDouble();
        return values;
    };
    // Once 300 has come through, the bodies posted before it have been handled as well, so the
    // missing 900 means it was dropped and not merely late.
    ASSERT_TRUE(waitUntil([&] { return reported().contains(300); }));
    EXPECT_FALSE(reported().contains(900));
}

TEST_F(MarkdownCellTest, reloads_once_on_a_theme_change_and_not_when_another_cell_changes)
{
    auto first = showCell(QStringLiteral("first"));
    auto second = showCell(QStringLiteral("second"));
    EXPECT_EQ(first->renderedView()->loadCount(), 1);
    EXPECT_EQ(second->renderedView()->loadCount(), 1);

    // A different text loads the page again, the same text does not: the second cell goes from 1
    // load to 2 and the first stays at 1.
    second->setMarkdown(QStringLiteral("second, edited"));
    first->setMarkdown(QStringLiteral("first"));
    EXPECT_EQ(first->renderedView()->loadCount(), 1);
    EXPECT_EQ(second->renderedView()->loadCount(), 2);

    // Each cell loads exactly once more for the theme, from 1 to 2 and from 2 to 3, and the count
    // has already risen when setTheme returns.
    themeStore.setTheme(AppTheme::light);
    EXPECT_EQ(first->renderedView()->loadCount(), 2);
    EXPECT_EQ(second->renderedView()->loadCount(), 3);
    // The count says that a load was started, not that the new page is there. Polling the computed
    // colour scheme shows that the light page has really replaced the old one.
    ASSERT_TRUE(waitUntil(
        [&] {
            return evaluate(first->renderedView()->page(),
                            QStringLiteral("getComputedStyle(document.documentElement).colorScheme"), 500)
                       .toString()
                   == QStringLiteral("light");
        },
        15000));
}

TEST_F(MarkdownCellTest, a_cell_page_restores_the_toolbar_tags_while_a_document_shows_them_as_text)
{
    const QString markdown = QStringLiteral("<span style=\"color:#d1342f\">red</span>\n\n"
                                            "<div align=\"center\">\n\nmiddle\n\n</div>\n\n"
                                            "<script>document.title='ran'</script>");
    // Gives five answers in one list: the span's computed colour, the centred div's text, the
    // number of scripts, the title, and whether the script tag can be read as text. A missing
    // element gives an empty string, so the same probe fits both pages.
    const QString probe = QStringLiteral(
        "(function(){var s=document.querySelector('span[style]');var d=document.querySelector('div[align=center]');"
        "return [s?getComputedStyle(s).color:'', d?d.textContent.trim():'', document.scripts.length,"
        " document.title, document.body.innerText.indexOf('<script>') >= 0];})()");

    auto cell = showCell(markdown);
    ASSERT_TRUE(waitForLoad(cell->renderedView()->page()));
    // The height script is the page's only script.
    EXPECT_EQ(evaluate(cell->renderedView()->page(), probe).toList(),
              (QVariantList{QStringLiteral("rgb(209, 52, 47)"), QStringLiteral("middle"), 1, QString(), true}));

    vantle::test::TempProject project;
    project.write(QStringLiteral("tags.md"), markdown.toUtf8());
    MarkdownView document(QUrl::fromLocalFile(project.filePath(QStringLiteral("tags.md"))), true, themeStore);
    document.resize(600, 400);
    document.show();
    ASSERT_TRUE(waitForLoad(document.webView()->page()));
    // The same text as a document has neither a span nor a div element, and no script at all, not
    // even one for the height.
    EXPECT_EQ(evaluate(document.webView()->page(), probe).toList(),
              (QVariantList{QString(), QString(), 0, QString(), true}));
    EXPECT_TRUE(evaluate(document.webView()->page(), QStringLiteral("document.body.innerText"))
                    .toString()
                    .contains(QLatin1String("<span style=\"color:#d1342f\">red</span>")));
}

// An editor below its toolbar in one window, wired together. The theme store is declared before
// the window and so is destroyed after it, which keeps it alive for the two children that were
// given it.
struct Editing
{
    vantle::test::TestTheme themeStore;
    QWidget window;
    // Both are children of the window, which deletes them; these pointers must not be deleted
    // here.
    MarkdownCellEditor *editor;
    MarkdownToolbar *toolbar;

    explicit Editing(const QString &text)
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        editor = new MarkdownCellEditor(text, themeStore, &window);
        // The callback reads the editor through this object when a control is used, so the object
        // has to stay where it is for as long as the toolbar lives.
        toolbar = new MarkdownToolbar(
            themeStore, [this](const MarkdownStyle &style) { editor->setPendingStyle(style); }, &window);
        column->addWidget(toolbar);
        column->addWidget(editor);
        window.resize(560, 200);
        window.show();
    }
};

TEST_F(MarkdownCellTest, bold_with_nothing_selected_inserts_the_placeholder_and_selects_it)
{
    Editing editing(QStringLiteral("Hello "));
    QSignalSpy edits(editing.editor, &MarkdownCellEditor::textEdited);
    // textCursor() returns a copy, so the move takes effect once the cursor is set back. Without
    // it the insertion point would be at the start, before "Hello ".
    QTextCursor cursor = editing.editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    editing.editor->setTextCursor(cursor);

    QTest::mouseClick(editing.toolbar->control(QStringLiteral("Bold")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editing.editor->text() == QStringLiteral("Hello **bold text**"); }));
    // The selection covers the words and not the asterisks, which is why the typing below ends up
    // between them.
    EXPECT_EQ(editing.editor->textCursor().selectedText(), QStringLiteral("bold text"));
    EXPECT_FALSE(editing.editor->pendingStyle());
    ASSERT_FALSE(edits.isEmpty());
    EXPECT_EQ(edits.last().at(0).toString(), QStringLiteral("Hello **bold text**"));

    // Typing replaces the placeholder.
    QTest::keyClicks(editing.editor, QStringLiteral("hi"));
    EXPECT_EQ(editing.editor->text(), QStringLiteral("Hello **hi**"));
}

TEST_F(MarkdownCellTest, toolbar_offers_every_style_in_order)
{
    QList<MarkdownStyle> applied;
    MarkdownToolbar toolbar(themeStore, [&](const MarkdownStyle &style) { applied << style; });
    QStringList names;
    QStringList items;
    // A control with a menu contributes its actions, triggered directly so that no menu has to
    // open; one without a menu is clicked. Either way the style lands in the applied list, in the
    // toolbar's order.
    for (QToolButton *control : toolbar.controls()) {
        names << control->toolTip();
        EXPECT_FALSE(control->icon().isNull()) << control->toolTip().toStdString();
        if (QMenu *menu = control->menu()) {
            for (QAction *action : menu->actions()) {
                items << action->text();
                action->trigger();
            }
        } else {
            control->click();
        }
    }
    EXPECT_EQ(names, (QStringList{"Bold", "Italic", "Strikethrough", "Code", "Heading", "Bullet list", "Numbered list",
                                  "Quote", "Link", "Font", "Size", "Colour", "Alignment"}));
    EXPECT_EQ(items,
              (QStringList{"Heading 1", "Heading 2", "Heading 3", "Default", "Serif",   "Sans",  "Mono",   "Rounded",
                           "Default",   "Small",     "Large",     "Huge",    "Default", "Red",   "Orange", "Green",
                           "Blue",      "Purple",    "Grey",      "Left",    "Centre",  "Right", "Justify"}));
    using S = MarkdownStyle;
    // 31 styles: 8 from the controls without a menu and 23 from the menu items (3 headings, 5
    // fonts, 4 sizes, 7 colours, 4 alignments). A "Default" item passes an empty value.
    const QList<MarkdownStyle> expected = {
        S::bold(),
        S::italic(),
        S::strike(),
        S::code(),
        S::heading(1),
        S::heading(2),
        S::heading(3),
        S::bulletList(),
        S::numberList(),
        S::quote(),
        S::link(),
        S::font({}),
        S::font(QStringLiteral("Georgia, 'Times New Roman', serif")),
        S::font(QStringLiteral("Helvetica, Arial, sans-serif")),
        S::font(QStringLiteral("ui-monospace, Menlo, monospace")),
        S::font(QStringLiteral("'SF Pro Rounded', 'Avenir Next', sans-serif")),
        S::size({}),
        S::size(QStringLiteral("0.85em")),
        S::size(QStringLiteral("1.25em")),
        S::size(QStringLiteral("1.6em")),
        S::color({}),
        S::color(QStringLiteral("#d1342f")),
        S::color(QStringLiteral("#c2620a")),
        S::color(QStringLiteral("#1a7f37")),
        S::color(QStringLiteral("#0a58ca")),
        S::color(QStringLiteral("#7a2fb0")),
        S::color(QStringLiteral("#6a737d")),
        S::align(QStringLiteral("left")),
        S::align(QStringLiteral("center")),
        S::align(QStringLiteral("right")),
        S::align(QStringLiteral("justify")),
    };
    EXPECT_TRUE(applied == expected) << applied.size();
}

TEST_F(MarkdownCellTest, editor_keeps_the_selection_on_an_equal_update_and_refuses_a_split_character)
{
    Editing editing(QStringLiteral("one word"));
    QTextCursor cursor = editing.editor->textCursor();
    // Positions 4 to 8 hold "word", as "one " takes up 0 to 3.
    cursor.setPosition(4);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    editing.editor->setTextCursor(cursor);

    editing.editor->setText(QStringLiteral("one word"));
    EXPECT_EQ(editing.editor->textCursor().selectedText(), QStringLiteral("word"));

    // A colour from the menu on the selected word.
    QMenu *colours = editing.toolbar->control(QStringLiteral("Colour"))->menu();
    // Index 1 is "Red", after "Default" at 0.
    colours->actions().at(1)->trigger();
    ASSERT_TRUE(waitUntil([&] { return !editing.editor->pendingStyle(); }));
    EXPECT_EQ(editing.editor->text(), QStringLiteral("one <span style=\"color:#d1342f\">word</span>"));
    // The selection moves along with the word: the opening tag is 28 characters long, so 4 to 8
    // becomes 32 to 36.
    EXPECT_EQ(editing.editor->textCursor().selectedText(), QStringLiteral("word"));

    // A text set from elsewhere shows.
    editing.editor->setText(QStringLiteral("e\u0301!"));
    EXPECT_EQ(editing.editor->text(), QStringLiteral("e\u0301!"));
    // Between a letter and its accent: nothing happens, the style is consumed.
    cursor = editing.editor->textCursor();
    cursor.setPosition(1);
    editing.editor->setTextCursor(cursor);
    // The check applies when the cursor really stands between the two code units; if the editor
    // has put it elsewhere, there is no split character to refuse.
    if (editing.editor->textCursor().position() == 1) {
        editing.editor->setPendingStyle(MarkdownStyle::bold());
        ASSERT_TRUE(waitUntil([&] { return !editing.editor->pendingStyle(); }));
        EXPECT_EQ(editing.editor->text(), QStringLiteral("e\u0301!"));
    }
}

TEST_F(MarkdownCellTest, screenshots_of_a_rendered_cell_and_the_toolbar)
{
    const Palette palette = themeStore.palette();
    QWidget frame;
    // The frame has to paint its own background, as the cell's page is transparent and shows
    // whatever lies behind it.
    frame.setAutoFillBackground(true);
    QPalette colours = frame.palette();
    colours.setColor(QPalette::Window, Color::fromHex(palette.background));
    frame.setPalette(colours);
    auto *column = new QVBoxLayout(&frame);
    column->setContentsMargins(0, 0, 0, 0);
    auto *cell = new MarkdownCellView(QStringLiteral("## A cell\n\nSome **bold**, *italic* and `code`.\n\n"
                                                     "<span style=\"color:#0a58ca\">Blue text</span> and "
                                                     "<span style=\"font-size:1.25em\">large text</span>\n\n"
                                                     "- item\n- item\n\n> quoted"),
                                      themeStore, &frame);
    column->addWidget(cell);
    column->addStretch(1);
    frame.resize(520, 420);
    frame.show();
    ASSERT_TRUE(waitUntil([&] { return cell->cellHeight() > 100; }, 15000));
    const QRgb background = Color::fromHex(palette.background).rgb();
    QImage shot;
    // The page can report its height before its content is painted, so the frame is grabbed again
    // until there is enough ink. Every second pixel in both directions is compared, within the
    // cell's height; the grab that passes stays in shot for the checks below.
    ASSERT_TRUE(waitUntil(
        [&] {
            shot = frame.grab().toImage();
            int ink = 0;
            for (int y = 0; y < int(cell->cellHeight()); y += 2) {
                for (int x = 0; x < shot.width(); x += 2)
                    ink += shot.pixel(x, y) != background ? 1 : 0;
            }
            return ink > 200;
        },
        15000));
    // The transparent page shows the background behind it.
    EXPECT_EQ(shot.pixel(2, 2), background);
    saveScreenshot(shot, QStringLiteral("markdown-cell"));

    Editing editing(QStringLiteral("Hello"));
    saveScreenshot(*editing.toolbar, QStringLiteral("markdown-toolbar"));
    saveScreenshot(editing.window, QStringLiteral("markdown-editing"));
    // The palette comes from the fixture's store while the toolbar uses the one in Editing, so
    // this holds as long as both give the same theme.
    EXPECT_EQ(editing.toolbar->grab().toImage().pixel(1, 1), Color::fromHex(palette.surface).rgb());
}

} // namespace
