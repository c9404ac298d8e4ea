/*
 * Drives the main window through its file tabs with synthetic clicks, keys and wheel turns, then
 * checks what the strip, the shown view and the model report. Each test runs on a fixture of its
 * own, which points the services at a temporary project before it builds and shows the window.
 * Tests write their files into that project and open them through the window's model; the
 * unsaved-edits test writes none, because its views need just a name. Loading, layout and
 * scrolling may finish on later turns of the event loop, so such results are polled with
 * waitUntil, while state that must change at once is checked directly.
 */
#include "WindowServices.h"

#include "app/AppMainWindowViews.h"
#include "app/FileTabButton.h"
#include "app/FileTabStrip.h"
#include "app/MacRootView.h"
#include "app/MainWindowModel.h"
#include "conversation-model/ConversationStore.h"
#include "theme/AppTheme.h"
#include "project/ProjectStore.h"
#include "theme/ThemeStore.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/TestServices.h"
#include "support/Wait.h"
#include "chrome/WindowControls.h"
#include "source-editor/SourceFileEditor.h"
#include "source-editor/SourceFindBar.h"
#include "support/WindowGapProbe.h"
#include "chrome/ShareSheet.h"
#include "workspace-screen/FileViewPlaceholder.h"
#include "workspace-screen/ImageFileView.h"
#include "workspace-screen/ImagePictureView.h"
#include "workspace/UnsavedEdits.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// What the editing views of a test did.
struct EditLog
{
    // Names in the order saves were tried. A failed try is listed too, since saveEdits appends
    // before it looks at saveFails.
    QStringList saved;
    // Read afresh at each save, so a test can let one save fail and the next succeed on the same
    // view.
    bool saveFails = false;
};

// A file view with edits not yet written from the start, as an editor
// reports them.
class EditingFileView : public QWidget, public UnsavedEdits
{
public:
    // The log is held by reference. A log local to a test body ends before TearDown destroys the
    // window, so the view must not touch it while being destroyed.
    EditingFileView(const QString &name, EditLog &log, QWidget *parent)
        : QWidget(parent)
        , m_name(name)
        , m_log(log)
    {
    }
    QString name() const { return m_name; }
    bool hasUnsavedEdits() const override { return m_dirty; }
    bool saveEdits() override
    {
        m_log.saved << m_name;
        // A good save clears the edits and returns true; a failed one leaves the view dirty and
        // returns false, which is how the window learns to keep it in front.
        m_dirty = m_log.saveFails;
        return !m_log.saveFails;
    }

private:
    QString m_name;
    EditLog &m_log;
    bool m_dirty = true;
};

// Shared setup and probes for the tab tests. Members are destroyed in reverse order, so the window
// goes before the project folder and the services it uses; keep new members that the window
// depends on above root.
class FileTabsInAppTest : public ::testing::Test
{
protected:
    // Made first, so that it outlives the windows of the test.
    TestServices services;
    void SetUp() override
    {

        // The project root is set before the window is built, so the window starts with the
        // project already current.
        services.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        makeWindow(appMainWindowViews(services));
    }
    // Also called by a test that needs other views than the app's own; the window made by SetUp is
    // then replaced.
    void makeWindow(MainWindowViews views)
    {
        // Assigning alone would build the new window while the old one still lived, with both
        // attached to the same services. Resetting first keeps them apart.
        root.reset();
        root = std::make_unique<MacRootView>(windowServices(services), std::move(views), nullptr, &services.theme());
        // The size matters to the strip tests: at this width fourteen tabs do not fit, which is
        // what forces the row to scroll.
        root->resize(1100, 760);
        root->show();
    }
    void TearDown() override
    {
        // The window goes first, so that no live window reacts to the theme and project root being
        // put back.
        root.reset();
        services.theme().setTheme(AppTheme::matrix);

        resetProjectRootForTesting();
    }

    // Opens a project file through the window's tab opener, the one the
    // file browser is given.
    void open(const QString &name) { root->model().openFile(QUrl::fromLocalFile(project.filePath(name))); }
    // Titles in the strip's own order. Namesakes appear once per tab, so two files called main.cpp
    // give two equal entries.
    QStringList titles() const
    {
        QStringList result;
        for (FileTabButton *tab : root->fileTabStrip()->tabs())
            result << tab->title();
        return result;
    }
    // Returns a list, not one title, so that a comparison also fails when two tabs are highlighted
    // at once; an empty list means no tab is in front.
    QStringList highlighted() const
    {
        QStringList result;
        for (FileTabButton *tab : root->fileTabStrip()->tabs())
            if (tab->isActive())
                result << tab->title();
        return result;
    }
    // Gives the first tab with this title, or null when there is none. Among namesakes that is the
    // one nearest the start of the strip's list.
    FileTabButton *tab(const QString &title) const
    {
        for (FileTabButton *tab : root->fileTabStrip()->tabs())
            if (tab->title() == title)
                return tab;
        return nullptr;
    }
    // The file the shown view edits or shows.
    QString shownPlaceholderFile() const
    {
        if (auto *editor = qobject_cast<SourceFileEditor *>(root->fileView()))
            return QFileInfo(editor->path()).fileName();
        // The last label found is taken as the file name, so the placeholder must contain a label
        // and keep that one last. A view of another kind gives an empty string.
        auto *placeholder = qobject_cast<FileViewPlaceholder *>(root->fileView());
        return placeholder ? placeholder->findChildren<QLabel *>().last()->text() : QString();
    }

    QString shownEditingFile() const
    {
        // EditingFileView has no Q_OBJECT macro, so qobject_cast cannot be used for it;
        // dynamic_cast also turns a null file view into null.
        auto *view = dynamic_cast<EditingFileView *>(root->fileView());
        return view ? view->name() : QString();
    }
    // Answers the unsaved-edits question; false when none was asked.
    bool answer(QMessageBox::StandardButton button) const
    {
        // Boxes answered earlier may still be children of the window, so being found is not
        // enough: the one to answer is the one on screen.
        for (QMessageBox *box : root->findChildren<QMessageBox *>(QStringLiteral("unsavedEditsAlert")))
            if (box->isVisible()) {
                // The button asked for must be one the box offers, since QMessageBox gives null
                // for any other.
                box->button(button)->click();
                return true;
            }
        return false;
    }

    // Whether a press at the widget's centre reaches it: it is on screen,
    // inside the strip's visible row and not cut to nothing.
    bool reachable(QWidget *widget) const
    {
        if (!widget->isVisible() || widget->width() <= 0 || widget->height() <= 0)
            return false;
        // childAt returns the deepest child at the point, often a label inside the widget, so a
        // descendant counts as a hit as well. For a tab scrolled out of the row the point lies on
        // something else or on nothing, and the answer is false.
        QWidget *hit = root->childAt(widget->mapTo(root.get(), widget->rect().center()));
        return hit && (hit == widget || widget->isAncestorOf(hit));
    }

    // The tab's editor for `name` once its file is in.
    SourceFileEditor *loadedEditor(const QString &name) const
    {
        // The view is fetched again on every pass, because the tab in front may change while
        // waiting. A file that was refused also counts as loaded here: the large-log test reads
        // its loadError from the editor returned.
        SourceFileEditor *editor = nullptr;
        waitUntil([&] {
            editor = qobject_cast<SourceFileEditor *>(root->fileView());
            return editor && QFileInfo(editor->path()).fileName() == name && editor->loaded();
        });
        return editor && editor->loaded() ? editor : nullptr;
    }
    void activate()
    {
        // Keyboard focus is given to widgets of the active window, so tests that check hasFocus
        // call this first. The assertion leaves just this helper, not the test that called it.
        root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    }
    static std::pair<long, long> selection(QsciScintilla *sci)
    {
        // Scintilla positions count bytes, not characters, so they compare directly with offsets
        // into a QByteArray of the file's text.
        return {sci->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART),
                sci->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND)};
    }

    TempProject project;
    std::unique_ptr<MacRootView> root;
};

// Follows the strip from no tabs to three and back to none: the strip shows itself with the first
// tab and hides after the last is closed.
TEST_F(FileTabsInAppTest, tabs_open_close_to_the_right_neighbour_and_step_back_for_a_route)
{
    for (const char *name : {"a.py", "b.txt", "c.md"})
        project.write(QString::fromLatin1(name), "text\n");
    EXPECT_FALSE(root->fileTabStrip()->isVisible());

    for (const char *name : {"a.py", "b.txt", "c.md"})
        open(QString::fromLatin1(name));
    EXPECT_TRUE(root->fileTabStrip()->isVisible());
    EXPECT_EQ(titles(), QStringList({"a.py", "b.txt", "c.md"}));
    EXPECT_EQ(highlighted(), QStringList{"c.md"});

    QTest::mouseClick(tab("b.txt"), Qt::LeftButton);
    EXPECT_EQ(highlighted(), QStringList{"b.txt"});
    EXPECT_EQ(root->currentContent(), root->fileView());
    EXPECT_EQ(shownPlaceholderFile(), QStringLiteral("b.txt"));

    // The closed tab is the one in front, with a.py on its left and c.md on its right; the right
    // one must take over.
    QTest::mouseClick(tab("b.txt")->closeButton(), Qt::LeftButton);
    EXPECT_EQ(titles(), QStringList({"a.py", "c.md"}));
    EXPECT_EQ(highlighted(), QStringList{"c.md"});
    // Compares the class by name, which needs no header for the view. It also shows that a
    // Markdown file gets a view different from the text ones.
    EXPECT_EQ(QString::fromLatin1(root->fileView()->metaObject()->className()), QStringLiteral("MarkdownView"));

    QTest::mouseClick(root->findChild<QToolButton *>(QStringLiteral("rail:preview")), Qt::LeftButton);
    EXPECT_EQ(titles(), QStringList({"a.py", "c.md"})) << "a route leaves the tabs open";
    EXPECT_TRUE(highlighted().isEmpty());
    EXPECT_EQ(root->fileView(), nullptr);
    EXPECT_EQ(root->model().content(), MainWindowModel::Content::preview);

    QTest::mouseClick(tab("a.py"), Qt::LeftButton);
    EXPECT_EQ(shownPlaceholderFile(), QStringLiteral("a.py")) << "a tap brings the file back in front";

    QTest::mouseClick(tab("a.py")->closeButton(), Qt::LeftButton);
    QTest::mouseClick(tab("c.md")->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(root->fileTabStrip()->isVisible());
    // With no tab left the window must still show something, though it is not a file.
    EXPECT_NE(root->currentContent(), nullptr);
    EXPECT_EQ(root->fileView(), nullptr);
}

// Checks that the folder is added just while two open tabs share a name, and that it is shown
// beside the title without becoming part of it.
TEST_F(FileTabsInAppTest, tabs_of_one_file_name_show_enough_of_their_folders_and_the_path_as_tooltip)
{
    for (const char *name : {"src/app/main.cpp", "tests/main.cpp", "README.md"})
        project.write(QString::fromLatin1(name), "text\n");
    for (const char *name : {"src/app/main.cpp", "tests/main.cpp", "README.md"})
        open(QString::fromLatin1(name));
    const QList<FileTabButton *> tabs = root->fileTabStrip()->tabs();
    ASSERT_EQ(tabs.size(), 3);
    ASSERT_TRUE(waitUntil([&] { return std::all_of(tabs.begin(), tabs.end(), [](QWidget *t) { return t->isVisible(); }); }));
    // The folder part a tab shows; empty while none is shown.
    const auto folderShown = [](FileTabButton *tab) {
        // The label may exist but be hidden, so its text counts only while it is visible.
        auto *label = tab->findChild<QLabel *>(QStringLiteral("fileTabFolder"));
        return label && label->isVisible() ? label->text() : QString();
    };
    EXPECT_EQ(titles(), QStringList({"main.cpp", "main.cpp", "README.md"})) << "the name stays the title";
    // One folder is enough here: app and tests already differ, so src is left out.
    EXPECT_EQ(folderShown(tabs.at(0)), QStringLiteral("\u2014 app"));
    EXPECT_EQ(folderShown(tabs.at(1)), QStringLiteral("\u2014 tests"));
    EXPECT_EQ(folderShown(tabs.at(2)), QString()) << "a name of its own needs no folder";
    const char *paths[] = {"src/app/main.cpp", "tests/main.cpp", "README.md"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tabs.at(i)->toolTip(), project.filePath(QString::fromLatin1(paths[i])));
    saveScreenshot(*root->fileTabStrip(), QStringLiteral("file-tabs-namesakes"));

    // With its namesake closed, a tab is known by its name alone again.
    QTest::mouseClick(tab("main.cpp")->closeButton(), Qt::LeftButton);
    // tab() picked the first main.cpp, the one from src/app, so the tab left at the front is the
    // one from tests. This must hold before first() is called on the list below.
    ASSERT_EQ(titles(), QStringList({"main.cpp", "README.md"}));
    EXPECT_EQ(folderShown(root->fileTabStrip()->tabs().first()), QString());
}

// Opens tabs until the row is far wider than the window, checking after each one that the strip
// keeps its height and the newest tab can be pressed.
TEST_F(FileTabsInAppTest, the_strip_stays_a_tab_high_and_every_tab_can_be_reached_however_many_are_open)
{
    QStringList names;
    for (int i = 1; i <= 14; ++i) {
        names << QStringLiteral("module-%1.py").arg(i);
        project.write(names.last(), "text\n");
    }
    FileTabStrip *strip = root->fileTabStrip();
    for (const QString &name : std::as_const(names)) {
        open(name);
        FileTabButton *newest = nullptr;
        // The tab is looked up by name on each pass, so the wait also covers a button that is made
        // or shown late.
        ASSERT_TRUE(waitUntil([&] {
            newest = tab(name);
            return newest && newest->isVisible();
        }));
        // A scroll bar taking room from the row, or a squeezed layout, would show up as a strip or
        // tab lower than the tab's own size hint.
        EXPECT_GE(strip->height(), newest->sizeHint().height()) << titles().size() << " tabs";
        EXPECT_EQ(newest->height(), newest->sizeHint().height()) << titles().size() << " tabs";
        // The strip scrolls once the row has been laid out again, a turn later.
        EXPECT_TRUE(waitUntil([&] { return reachable(newest); }))
            << "the opened tab scrolls into view with " << titles().size() << " tabs";
        EXPECT_TRUE(reachable(newest->closeButton())) << titles().size() << " tabs";
    }
    saveScreenshot(*root, QStringLiteral("file-tabs-many"));

    // The first tab went out of view on the left; the wheel brings it back.
    FileTabButton *first = tab(names.first());
    EXPECT_FALSE(reachable(first));
    QWidget *row = strip->findChild<QWidget *>(QStringLiteral("fileTabsRow"));
    // Each event is one wheel notch of 120 units, and the loop stops as soon as the tab is
    // reachable. The limit of 40 turns a strip that does not scroll into a failure below instead
    // of an endless loop.
    for (int turn = 0; turn < 40 && !reachable(first); ++turn) {
        const QPointF at(10, strip->height() / 2.0);
        QWheelEvent wheel(at, strip->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(row->parentWidget(), &wheel);
    }
    ASSERT_TRUE(reachable(first));

    // A press where the user sees the tab selects it; its close glyph closes it.
    QWidget *hit = root->childAt(first->mapTo(root.get(), first->rect().center()));
    // The press goes to whatever lies at that point in the window, not straight to the tab, so a
    // widget covering the tab would make the test fail.
    QTest::mouseClick(hit, Qt::LeftButton);
    EXPECT_EQ(highlighted(), QStringList{names.first()});
    ASSERT_TRUE(reachable(first->closeButton()));
    QTest::mouseClick(first->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(titles().contains(names.first()));
    // Closing module-1.py hands the front to module-2.py, which must then be scrolled into view
    // and keep its full height.
    EXPECT_EQ(highlighted(), QStringList{names.at(1)});
    ASSERT_TRUE(waitUntil([&] { return tab(names.at(1)) && reachable(tab(names.at(1))); }));
    EXPECT_GE(strip->height(), tab(names.at(1))->sizeHint().height());
}

TEST_F(FileTabsInAppTest, a_picture_tab_zooms_and_resets_and_a_text_named_png_fails_softly)
{
    QImage image(QSize(320, 240), QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(project.filePath(QStringLiteral("photo.png")), "PNG"));
    // The name promises a picture but the bytes are plain text, so the viewer has to end in its
    // failure state.
    project.write(QStringLiteral("x.png"), "plain words\n");

    open(QStringLiteral("photo.png"));
    auto *viewer = qobject_cast<ImageFileView *>(root->fileView());
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(waitUntil([viewer] { return viewer->state() == ImageFileView::State::picture; }));
    ImagePictureView *picture = viewer->picture();
    const QPointF at = QRectF(picture->rect()).center();
    // Two notches up with Ctrl held must enlarge the picture past its starting scale of 1.0.
    QWheelEvent wheel(at, picture->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(picture, &wheel);
    EXPECT_GT(picture->zoom().scale(), 1.0);
    QTest::mouseDClick(picture, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    // The zoom itself is read at once above, but the scale on screen is polled, since it may reach
    // 1.0 a little after the double click.
    EXPECT_TRUE(waitUntil([picture] { return picture->shownScale() == 1.0; }));
    for (AppTheme theme : {AppTheme::ocean, AppTheme::light}) {
        services.theme().setTheme(theme);
        saveScreenshot(*root, QStringLiteral("tabs-%1").arg(rawValue(theme)));
    }

    open(QStringLiteral("x.png"));
    auto *failing = qobject_cast<ImageFileView *>(root->fileView());
    ASSERT_NE(failing, nullptr);
    ASSERT_TRUE(waitUntil([failing] { return failing->state() == ImageFileView::State::failure; }));
    // A file that cannot be shown can still be shared: the toolbar button is off, while the one in
    // the failure view works.
    EXPECT_FALSE(failing->toolbarShareButton()->isEnabled());
    EXPECT_TRUE(failing->shareCapsuleButton()->isEnabled());
    failing->shareCapsuleButton()->click();
    // Our share dialog, for the file.
    ShareSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = root->window()->findChild<ShareSheet *>();
        return sheet && sheet->isVisible();
    }));
    EXPECT_EQ(sheet->kind(), ShareSheet::Kind::file);
    EXPECT_EQ(QFileInfo(sheet->filePath()).fileName(), QStringLiteral("x.png"));
    sheet->close();

    // Closing through the viewer's own close control closes its tab.
    failing->windowControls()->buttonWidget(WindowControls::Button::close)->click();
    EXPECT_EQ(titles(), QStringList{"photo.png"});
}

// Walks through each answer to the question. Views are dirty from the start, so leaving a freshly
// made one asks; Discard moves on, Cancel stays, and Save moves on only if the save succeeds.
TEST_F(FileTabsInAppTest, unsaved_edits_go_only_as_the_user_answers)
{
    EditLog log;
    MainWindowViews views = appMainWindowViews(services);
    // The factory is replaced before the window is built. The callback argument is left unused,
    // and each view belongs to the parent passed in.
    views.fileView = [&log](const QUrl &url, std::function<void()>, QWidget *parent) {
        return new EditingFileView(url.fileName(), log, parent);
    };
    makeWindow(std::move(views));
    open(QStringLiteral("a.py"));
    EXPECT_FALSE(answer(QMessageBox::Cancel)) << "nothing was in front to ask about";

    open(QStringLiteral("b.py"));
    ASSERT_TRUE(answer(QMessageBox::Discard));
    EXPECT_EQ(titles(), QStringList({"a.py", "b.py"}));
    EXPECT_EQ(shownEditingFile(), QStringLiteral("b.py"));

    QTest::mouseClick(tab("a.py"), Qt::LeftButton);
    ASSERT_TRUE(answer(QMessageBox::Cancel));
    EXPECT_EQ(highlighted(), QStringList{"b.py"});
    EXPECT_EQ(shownEditingFile(), QStringLiteral("b.py")) << "cancel keeps the edited file in front";

    log.saveFails = true;
    QTest::mouseClick(tab("a.py"), Qt::LeftButton);
    ASSERT_TRUE(answer(QMessageBox::Save));
    EXPECT_EQ(shownEditingFile(), QStringLiteral("b.py")) << "a failed save keeps the edits in front";

    log.saveFails = false;
    QTest::mouseClick(tab("a.py"), Qt::LeftButton);
    ASSERT_TRUE(answer(QMessageBox::Save));
    // Two entries, both for b.py: the failed try and the one that worked. Discard and Cancel add
    // nothing.
    EXPECT_EQ(log.saved, QStringList({"b.py", "b.py"}));
    EXPECT_EQ(shownEditingFile(), QStringLiteral("a.py"));

    QTest::mouseClick(root->findChild<QToolButton *>(QStringLiteral("rail:preview")), Qt::LeftButton);
    EXPECT_EQ(root->model().content(), MainWindowModel::Content::fileTab) << "the route waits for the answer";
    ASSERT_TRUE(answer(QMessageBox::Discard));
    EXPECT_EQ(root->model().content(), MainWindowModel::Content::preview);

    // The preview is in front now, so closing a.py leaves no shown edits behind, and nothing is
    // asked.
    QTest::mouseClick(tab("a.py")->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(answer(QMessageBox::Cancel)) << "a tab not in front closes without a question";
    EXPECT_EQ(titles(), QStringList{"b.py"});
}

// Ctrl+F in a tab opened the way the file browser opens one finds instead of
// typing into the file; Enter, F3 and their Shift forms step through the
// matches and Escape returns to the text.
TEST_F(FileTabsInAppTest, find_in_a_tab_selects_each_match_and_escape_returns_to_the_text)
{
    // The word path starts at bytes 9, 32 and 57, so the expected selections are 9 to 13, 32 to 36
    // and 57 to 61.
    const QByteArray text = "def load(path):\n    return open(path).read()\n\n# load the path again\n";
    project.write(QStringLiteral("loader.py"), text);
    open(QStringLiteral("loader.py"));
    SourceFileEditor *editor = loadedEditor(QStringLiteral("loader.py"));
    ASSERT_NE(editor, nullptr);
    activate();
    QsciScintilla *sci = editor->editor();
    sci->setFocus();
    ASSERT_TRUE(waitUntil([&] { return sci->hasFocus(); }));

    QTest::keyClick(sci, Qt::Key_F, Qt::ControlModifier);
    SourceFindBar *bar = editor->findBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->field()->hasFocus());
    EXPECT_TRUE(root->rect().contains(QRect(bar->mapTo(root.get(), QPoint()), bar->size())))
        << "the panel lies inside the window";
    // The match is selected while typing, before Enter is pressed, and capitals in the field find
    // the lower-case word in the file.
    QTest::keyClicks(bar->field(), QStringLiteral("PATH"));
    const long first = long(text.indexOf("path"));
    const long second = long(text.indexOf("path", first + 1));
    const long third = long(text.indexOf("path", second + 1));
    EXPECT_EQ(selection(sci), std::make_pair(first, first + 4)) << "any case";
    QTest::keyClick(bar->field(), Qt::Key_Return);
    EXPECT_EQ(selection(sci), std::make_pair(second, second + 4));
    QTest::keyClick(bar->field(), Qt::Key_F3);
    EXPECT_EQ(selection(sci), std::make_pair(third, third + 4));
    saveScreenshot(*root, QStringLiteral("editor-find-bar"));
    QTest::keyClick(bar->field(), Qt::Key_Return);
    EXPECT_EQ(selection(sci), std::make_pair(first, first + 4)) << "round the end";
    QTest::keyClick(bar->field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(selection(sci), std::make_pair(third, third + 4)) << "back round the start";

    // The field now holds PATHs, which is nowhere in the text. The selection must stay on the
    // third match, as the check after Escape confirms.
    QTest::keyClicks(bar->field(), QStringLiteral("s"));
    EXPECT_TRUE(bar->statusLabel()->isVisible());
    EXPECT_EQ(bar->statusLabel()->text(), QStringLiteral("No matches"));
    saveScreenshot(*root, QStringLiteral("editor-find-no-match"));
    QTest::keyClick(bar->field(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(sci->hasFocus());
    EXPECT_EQ(selection(sci), std::make_pair(third, third + 4));
    // None of the keys typed for the search may have reached the file, so both its bytes and its
    // dirty state are as they were after loading.
    EXPECT_EQ(sci->text().toUtf8(), text);
    EXPECT_FALSE(editor->dirty());
}

// A 30 MB log opens in its tab, read-only, with the window's thread never
// held three frames long while it loads and shows; Ctrl+End reaches its last
// line. A file over what the tab shows at all says it is too large.
TEST_F(FileTabsInAppTest, a_30_mb_log_opens_read_only_without_holding_the_window_and_a_larger_file_is_refused)
{
    constexpr int Lines = 400000;
    QByteArray log;
    log.reserve(Lines * 80);
    // Stops one short of Lines: 399,999 lines ending in a newline plus the unended last line make
    // exactly 400,000. Most lines are 86 or 87 bytes long, which brings the log well past the
    // 30,000,000 asserted below.
    for (int i = 1; i < Lines; ++i)
        log += "2026-12-19 12:00:00 INFO  [worker-" + QByteArray::number(i % 8) + "] request " + QByteArray::number(i)
               + " served in " + QByteArray::number(i % 97) + " ms, 200 OK, cache hit\n";
    log += "the last line of the log";
    ASSERT_GT(log.size(), 30 * 1000 * 1000);
    project.write(QStringLiteral("server.log"), log);
    QFile huge(project.filePath(QStringLiteral("core.dump.log")));
    // Resizing gives a file one byte over the limit without building its content in memory.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(TextFile::MaxViewBytes + 1));
    huge.close();
    // A small log first: what any first tab costs is not what is measured.
    project.write(QStringLiteral("small.log"), "one line\n");
    open(QStringLiteral("small.log"));
    ASSERT_NE(loadedEditor(QStringLiteral("small.log")), nullptr);
    activate();

    // Starts after the small tab is up and the window is active, and covers opening, loading,
    // focusing and the jump to the end.
    WindowGapProbe probe;
    open(QStringLiteral("server.log"));
    SourceFileEditor *editor = loadedEditor(QStringLiteral("server.log"));
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(editor->loadError()) << editor->loadError()->toStdString();
    EXPECT_TRUE(editor->readOnly());
    EXPECT_TRUE(editor->readOnlyNote()->isVisible());
    QsciScintilla *sci = editor->editor();
    EXPECT_TRUE(sci->isVisible());
    EXPECT_EQ(sci->lines(), Lines);
    sci->setFocus();
    ASSERT_TRUE(waitUntil([&] { return sci->hasFocus(); }));
    QTest::keyClick(sci, Qt::Key_End, Qt::ControlModifier);
    // Forces the drawing of the last lines to happen now, and then lets events run, so that the
    // cost of both falls inside the measured time.
    sci->viewport()->repaint();
    QCoreApplication::processEvents();
    EXPECT_LT(probe.longestMs(), 3 * WindowGapProbe::FrameMs) << "the window's longest gap, in ms";

    int line = 0;
    int index = 0;
    sci->getCursorPosition(&line, &index);
    // Cursor lines count from zero, so the last of 400,000 lines is 399,999.
    EXPECT_EQ(line, Lines - 1);
    EXPECT_EQ(sci->text(line), QStringLiteral("the last line of the log"));
    const long firstShown = sci->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    // The first visible line plus the number that fit must reach the last line's index; the cursor
    // being there would not prove that the view scrolled.
    EXPECT_GE(firstShown + sci->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN), Lines - 1)
        << "the last line is on screen";
    EXPECT_FALSE(editor->hasUnsavedEdits());
    saveScreenshot(*root, QStringLiteral("editor-large-log"));

    open(QStringLiteral("core.dump.log"));
    SourceFileEditor *refused = loadedEditor(QStringLiteral("core.dump.log"));
    ASSERT_NE(refused, nullptr);
    // Loading has finished, but with an error in place of text; the view shows the message and
    // offers no way to save.
    ASSERT_TRUE(refused->loadError());
    EXPECT_TRUE(refused->loadError()->contains(QStringLiteral("too large to open here")))
        << refused->loadError()->toStdString();
    EXPECT_TRUE(refused->errorLabel()->isVisible());
    EXPECT_FALSE(refused->saveBar()->isVisible());
}

} // namespace
