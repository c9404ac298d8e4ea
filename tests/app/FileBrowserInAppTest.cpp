/*
 * Works the Files panel of the whole program as a user would, through row menus, dialogs, clicks
 * and keys, and checks what reaches the tree, the tabs, the viewer sheets and the disk. A test
 * opens the window and the panel first, then acts on the panel's model or widgets and polls for
 * results that arrive through the event loop. Selection runs both ways: a double click in the tree
 * opens a tab, and an active tab selects its row in the tree. The last tests add a fake companion
 * and check that saves are copied to it in remote mode.
 */
#include "InAppTest.h"

#include "app/FileTabButton.h"
#include "app/FileTabStrip.h"
#include "app/MacRootView.h"
#include "app/MainWindowModel.h"
#include "chrome/ShareSheet.h"
#include "chrome/TextPrompt.h"
#include "chrome/WindowControls.h"
#include "config/RelaySession.h"
#include "design/UISpecStore.h"
#include "notebooks-screen/NotebookView.h"
#include "notebooks/Notebook.h"
#include "notebooks/NotebookEditorModel.h"
#include "platform/UserDefaults.h"
#include "render/MarkdownView.h"
#include "render/PlainTextEditorSheet.h"
#include "secrets/SecretStore.h"
#include "support/FakeCompanion.h"
#include "workspace-screen/CodeEditorView.h"
#include "workspace-screen/FileBrowserView.h"
#include "workspace/FileBrowserModel.h"
#include "workspace/FileTreeItemModel.h"

#include <QAction>
#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTreeView>

#include <memory>

namespace vantle::test {
namespace {

// Leaves separators out, so that expected lists hold only the texts a user reads.
QStringList actionTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        if (!action->isSeparator())
            texts << action->text();
    return texts;
}

// The text must match exactly, ellipsis included. The menu keeps ownership of the action, and no
// match gives null.
QAction *action(const QMenu &menu, const QString &text)
{
    for (QAction *candidate : menu.actions())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

// The file browser panel of the whole program.
class FileBrowserInAppTest : public InAppTest
{
protected:
    void TearDown() override
    {
        // The browser hands its root to the runtime on a worker: let that end first.
        if (browser)
            EXPECT_TRUE(waitUntil([&] { return !browser->model().isBusy(); }, 20000));
        // The design store is reached through the program, so it is cleared while the program
        // still exists.
        if (app)
            designSpecs().clear();
        InAppTest::TearDown();
    }

    FileBrowserView *openBrowser()
    {
        if (!openWindow())
            return nullptr;
        return openBrowserOnce();
    }
    // The Files panel of the window already open.
    FileBrowserView *openBrowserOnce()
    {
        auto *root = window->findChild<MacRootView *>();
        if (!root)
            return nullptr;
        // The model switches the panel within this call, so the current panel can be read on the
        // next line. If it is of another type the cast gives null, and so does this method.
        root->model().setPanel(MacPanel::files);
        browser = qobject_cast<FileBrowserView *>(root->currentPanel());
        return browser;
    }

    // A new file, made through the browser, in its own viewer sheet's editor.
    CodeEditorView *newFileEditor(const QString &name)
    {
        // The two calls belong together: the first starts the creation of a file, not a folder,
        // and the second names it. The viewer sheet then opens later, so it is looked up on each
        // poll, and the editor is handed out only once its model has loaded.
        browser->model().beginCreate(false);
        browser->model().createItem(name);
        CodeEditorView *editor = nullptr;
        const bool shown = waitUntil([&] {
            auto *sheet = window->findChild<QDialog *>(u"fileViewerSheet"_qs);
            editor = sheet ? sheet->findChild<CodeEditorView *>() : nullptr;
            return editor && editor->model().loaded();
        });
        return shown ? editor : nullptr;
    }

    // The caller owns the menu and must hold it while using its actions, which are destroyed with
    // it.
    std::unique_ptr<QMenu> rowMenu(const QString &relative, bool isDirectory = false)
    {
        return std::unique_ptr<QMenu>(browser->rowContextMenu({project.filePath(relative), isDirectory, {}}));
    }

    MacRootView *root() const { return window->findChild<MacRootView *>(); }
    QTreeView *tree() const { return browser->treeView(); }
    // The row of a project item once the tree holds it, its folders opened
    // or not; an invalid index when it never appears.
    QModelIndex row(const QString &relative) const
    {
        // The cast is unchecked, so the tree must use this model directly, with no proxy in
        // between.
        auto *items = static_cast<FileTreeItemModel *>(tree()->model());
        QModelIndex found;
        // The wait's own result is not needed: after a timeout the index is simply still invalid.
        waitUntil([&] { return (found = items->indexForPath(project.filePath(relative))).isValid(); });
        return found;
    }
    // Whether the row is drawn inside the tree's visible area.
    bool rowInView(const QModelIndex &index) const
    {
        // A row inside a closed folder has an empty rectangle and so counts as out of view. A row
        // cut off by the edge does too, because contains() wants all of it.
        const QRect shown = tree()->visualRect(index);
        return !shown.isEmpty() && tree()->viewport()->rect().contains(shown);
    }
    QStringList tabFiles() const
    {
        QStringList files;
        for (const OpenFileTab &tab : root()->model().openFiles())
            files << QDir(project.path()).relativeFilePath(tab.url.toLocalFile());
        return files;
    }
    // Relative to the project, like the tab list, so tests can compare both with the names they
    // wrote. No selection gives an empty string.
    QString selected() const
    {
        const std::optional<QString> path = browser->model().selectedFile();
        return path ? QDir(project.path()).relativeFilePath(*path) : QString();
    }

    // Turns null when the window deletes the panel, so the tear-down can test it without touching
    // a deleted widget.
    QPointer<FileBrowserView> browser;
};

TEST_F(FileBrowserInAppTest, the_row_menu_opens_a_ui_spec_in_design_and_shares_every_item)
{
    project.write(u"screens/home.json"_qs,
                  R"({"title": "Home", "root": {"type": "vstack", "children": [{"type": "text", "text": "Hi"}]}})");
    project.write(u"package.json"_qs, R"({"name": "x"})");
    ASSERT_TRUE(openBrowser());

    // Only the leading entries are listed. The comparison cuts the real menu to the same length,
    // so entries further down are left open.
    const struct
    {
        QString path;
        bool isDirectory;
        QStringList first;
    } cases[] = {
        {u"screens/home.json"_qs, false, {"Open", "Open in Design", "Share", "Copy File Path"}},
        {u"package.json"_qs, false, {"Open", "Share", "Copy File Path"}},
        {u"screens"_qs, true, {"Share", "Copy File Path"}},
    };
    for (const auto &c : cases) {
        std::unique_ptr<QMenu> menu = rowMenu(c.path, c.isDirectory);
        EXPECT_EQ(actionTexts(*menu).mid(0, c.first.size()), c.first) << c.path.toStdString();
    }

    UISpecStore &store = designSpecs();
    // Starts away from the canvas, so that finding canvas mode below proves the action changed it.
    store.setMode(DesignMode::flow);
    std::unique_ptr<QMenu> specMenu = rowMenu(u"screens/home.json"_qs);
    ASSERT_TRUE(action(*specMenu, u"Open in Design"_qs));
    action(*specMenu, u"Open in Design"_qs)->trigger();
    // File, title, mode and tab are read straight after the trigger, so they must change within
    // it. The list of specs fills later and is waited for.
    EXPECT_EQ(store.currentFile(), u"screens/home.json"_qs);
    EXPECT_EQ(store.title(), u"Home"_qs);
    EXPECT_EQ(store.mode(), DesignMode::canvas);
    EXPECT_EQ(router().tab(), int(AppRouter::DesignTab));
    EXPECT_TRUE(waitUntil([&] { return store.availableSpecs().contains(u"screens/home.json"_qs); }))
        << store.availableSpecs().join(u' ').toStdString();

    std::unique_ptr<QMenu> plainMenu = rowMenu(u"package.json"_qs);
    ASSERT_TRUE(action(*plainMenu, u"Share"_qs));
    action(*plainMenu, u"Share"_qs)->trigger();
    ShareSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = window->findChild<ShareSheet *>();
        return sheet && sheet->isVisible();
    }));
    EXPECT_EQ(sheet->kind(), ShareSheet::Kind::file);
    EXPECT_EQ(sheet->filePath(), project.filePath(u"package.json"_qs));
    sheet->reject();
}

// An empty file is not a valid notebook, so creating one by name has to write a minimal document.
// The second name checks that the ending counts in capitals too.
TEST_F(FileBrowserInAppTest, a_new_notebook_made_by_name_opens_as_an_empty_notebook)
{
    ASSERT_TRUE(openBrowser());
    auto *fileMenu = window->menuBar()->findChild<QMenu *>(u"fileMenu"_qs);
    ASSERT_TRUE(fileMenu);
    // Both roads to the create dialog: the File menu and the panel's own menu.
    const struct
    {
        QMenu *menu;
        QString name;
    } cases[] = {
        {fileMenu, u"analysis.ipynb"_qs},
        {browser->panelMenu(), u"Upper.IPYNB"_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QAction *newFile = action(*c.menu, u"New File\u2026"_qs);
        ASSERT_TRUE(newFile);
        newFile->trigger();
        TextPrompt *create = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            create = window->findChild<TextPrompt *>(u"createDialog"_qs);
            return create && create->isVisible();
        }));
        create->field()->setText(c.name);
        create->accept();

        // Guarded because closing may delete the sheet, and the last wait in this loop still looks
        // at it.
        QPointer<QDialog> sheet;
        NotebookView *view = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            sheet = window->findChild<QDialog *>(u"fileViewerSheet"_qs);
            view = sheet ? sheet->findChild<NotebookView *>() : nullptr;
            return view && view->isVisible() && view->model().loaded();
        }));
        EXPECT_FALSE(view->loadErrorPanel()->isVisible())
            << view->loadErrorPanel()->findChild<QLabel *>(u"loadErrorText"_qs)->text().toStdString();
        EXPECT_TRUE(view->model().notebook().cells.isEmpty());
        // Not dirty means that the empty notebook came from the file and was not put together in
        // the editor as an unsaved change.
        EXPECT_FALSE(view->model().dirty());

        // Reads the file apart from the view, to check what was written as well as what is shown.
        const Notebook::ReadResult onDisk = Notebook::read(project.filePath(c.name));
        ASSERT_TRUE(onDisk.notebook) << onDisk.error.toStdString();
        EXPECT_TRUE(onDisk.notebook->cells.isEmpty());
        EXPECT_EQ(onDisk.notebook->envelope.value(u"nbformat"_qs).toInt(), 4);
        EXPECT_EQ(onDisk.notebook->envelope.value(u"metadata"_qs).toObject(), Notebook::defaultMetadata());
        QAbstractButton *close = nullptr;
        // The sheet can hold more than one set of window controls, so hidden ones are passed over;
        // of several visible sets the last is used.
        ASSERT_TRUE(waitUntil([&] {
            for (WindowControls *controls : sheet->findChildren<WindowControls *>())
                if (controls->isVisible())
                    close = controls->buttonWidget(WindowControls::Button::close);
            return close != nullptr;
        }));
        QTest::mouseClick(close, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
    }
    // Any other new file is still empty.
    ASSERT_TRUE(newFileEditor(u"notes.txt"_qs));
    EXPECT_EQ(project.read(u"notes.txt"_qs), QByteArray());
}

// One click selects, a double click or Return opens. The folder steps and the file steps share one
// window, so the tab list also shows that nothing opened along the way.
TEST_F(FileBrowserInAppTest, a_double_click_or_return_opens_a_folder_in_place_and_a_file_in_a_tab)
{
    project.write(u"lib/util.py"_qs, "x = 1\n");
    project.write(u"notes.txt"_qs, "n\n");
    project.write(u"main.py"_qs, "m\n");
    ASSERT_TRUE(openBrowser());
    const QModelIndex lib = row(u"lib"_qs);
    ASSERT_TRUE(lib.isValid());
    // The tree takes mouse events on its viewport but key events on itself, hence the two targets
    // below.
    QWidget *viewport = tree()->viewport();
    // Worked out anew for each click, because opening or closing a folder moves the rows below it.
    const auto at = [&](const QModelIndex &index) { return tree()->visualRect(index).center(); };
    // As the window system sends one: a press and release, then the second press.
    const auto doubleClick = [&](const QModelIndex &index) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at(index));
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at(index));
    };

    QTest::mouseClick(viewport, Qt::LeftButton, {}, at(lib));
    EXPECT_EQ(selected(), u"lib"_qs);
    EXPECT_FALSE(tree()->isExpanded(lib)) << "a single click only selects";

    doubleClick(lib);
    EXPECT_TRUE(tree()->isExpanded(lib));
    EXPECT_EQ(selected(), u"lib"_qs);
    EXPECT_TRUE(tabFiles().isEmpty()) << "a folder opens no tab";
    EXPECT_TRUE(rowInView(row(u"lib/util.py"_qs)));
    doubleClick(lib);
    EXPECT_FALSE(tree()->isExpanded(lib)) << "a second double click closes it";

    tree()->setFocus();
    QTest::keyClick(tree(), Qt::Key_Return);
    EXPECT_TRUE(tree()->isExpanded(lib)) << "Return opens the selected folder";
    // The keypad's Enter is a key of its own in Qt and must act as Return does.
    QTest::keyClick(tree(), Qt::Key_Enter);
    EXPECT_FALSE(tree()->isExpanded(lib));

    const QModelIndex notes = row(u"notes.txt"_qs);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at(notes));
    EXPECT_EQ(selected(), u"notes.txt"_qs);
    EXPECT_TRUE(tabFiles().isEmpty()) << "a single click on a file only selects it";
    QTest::keyClick(tree(), Qt::Key_Return);
    EXPECT_EQ(tabFiles(), QStringList{u"notes.txt"_qs});
    doubleClick(row(u"main.py"_qs));
    EXPECT_EQ(tabFiles(), (QStringList{u"notes.txt"_qs, u"main.py"_qs}));
}

TEST_F(FileBrowserInAppTest, the_tree_selects_and_scrolls_to_the_file_of_the_active_tab)
{
    // Enough folders above it that the file lies below the visible rows.
    for (int i = 0; i < 60; ++i)
        project.write(u"a%1/file.txt"_qs.arg(i, 2, 10, QLatin1Char('0')), "f\n");
    // The folders above are padded to two digits, a00 to a59, and so sort before this one. Two
    // levels of folder must be opened to reach the file.
    project.write(u"zz/inner/target.py"_qs, "t\n");
    ASSERT_TRUE(openWindow());
    // A tab already in front when the panel opens is found once the tree loads.
    MainWindowModel &tabs = root()->model();
    tabs.openFile(QUrl::fromLocalFile(project.filePath(u"zz/inner/target.py"_qs)));
    ASSERT_TRUE(openBrowserOnce());
    // Waited for here because the tree is still loading. Later changes of tab are checked without
    // a wait, as the rows are already there.
    ASSERT_TRUE(waitUntil([&] { return selected() == u"zz/inner/target.py"_qs; })) << selected().toStdString();
    const QModelIndex target = row(u"zz/inner/target.py"_qs);
    EXPECT_TRUE(tree()->isExpanded(row(u"zz"_qs)));
    EXPECT_TRUE(tree()->isExpanded(row(u"zz/inner"_qs)));
    // Selecting and scrolling are checked apart, since the selection may be right before the row
    // has come into view.
    EXPECT_TRUE(waitUntil([&] { return rowInView(target); }));

    tabs.openFile(QUrl::fromLocalFile(project.filePath(u"a00/file.txt"_qs)));
    EXPECT_EQ(selected(), u"a00/file.txt"_qs);
    EXPECT_TRUE(tree()->isExpanded(row(u"a00"_qs)));
    EXPECT_TRUE(waitUntil([&] { return rowInView(row(u"a00/file.txt"_qs)); }));
    // The two files lie at opposite ends of the list, so the first one leaving the view shows that
    // the tree really scrolled.
    EXPECT_FALSE(rowInView(row(u"zz/inner/target.py"_qs)));

    // A press on the other tab brings its file back into the tree's view.
    QTest::mouseClick(root()->fileTabStrip()->tabs().first(), Qt::LeftButton);
    // The first tab is the file opened first, so the selection returns to it.
    EXPECT_EQ(selected(), u"zz/inner/target.py"_qs);
    EXPECT_TRUE(waitUntil([&] { return rowInView(row(u"zz/inner/target.py"_qs)); }));

    // A file outside the project leaves the selection where it is.
    TempProject elsewhere;
    elsewhere.write(u"other.txt"_qs, "o\n");
    tabs.openFile(QUrl::fromLocalFile(elsewhere.filePath(u"other.txt"_qs)));
    EXPECT_EQ(selected(), u"zz/inner/target.py"_qs);
}

// The colour most of an area of the picture has: what lies under a label's text.
QColor colourUnder(const QImage &picture, const QRect &area)
{
    QHash<QRgb, int> counts;
    // The area is in widget units and the picture in device pixels. At a ratio of 2, a label at
    // (10, 5) sized 40 by 12 is read at (20, 10) as 80 by 24.
    const QRect scaled(area.topLeft() * picture.devicePixelRatio(), area.size() * picture.devicePixelRatio());
    for (int y = scaled.top(); y <= scaled.bottom(); ++y)
        for (int x = scaled.left(); x <= scaled.right(); ++x)
            ++counts[picture.pixel(x, y)];
    QRgb most = 0;
    // Starts below zero so that the first colour counted is taken. On a tie the hash order
    // decides, and an area without pixels gives black.
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > best)
            best = it.value(), most = it.key();
    return QColor::fromRgb(most);
}

TEST_F(FileBrowserInAppTest, the_name_prompts_draw_their_texts_on_the_sheet_colours)
{
    project.write(u"a.txt"_qs, "a\n");
    ASSERT_TRUE(openBrowser());
    ThemeStore &theme = app->services().theme();
    // The message is matched by its beginning, so "In " is enough for a text that goes on after
    // it.
    const struct
    {
        QString dialog;
        QString title;
        QString message;
        std::function<void()> begin;
    } prompts[] = {
        {u"createDialog"_qs, u"New File"_qs, u"In "_qs, [&] { browser->model().beginCreate(false); }},
        {u"renameDialog"_qs, u"Rename"_qs, u"Enter a new name for a.txt."_qs,
         [&] { browser->model().beginRename(project.filePath(u"a.txt"_qs)); }},
    };
    for (const auto &prompt : prompts) {
        SCOPED_TRACE(prompt.dialog.toStdString());
        prompt.begin();
        QDialog *dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            dialog = window->findChild<QDialog *>(prompt.dialog);
            return dialog && dialog->isVisible();
        }));
        // Its labels as the prompt draws them.
        const auto label = [&](const QString &start) -> QLabel * {
            // Hidden labels are skipped, so a text that exists but is not shown counts as missing.
            for (QLabel *candidate : dialog->findChildren<QLabel *>())
                if (candidate->isVisible() && candidate->text().startsWith(start))
                    return candidate;
            return nullptr;
        };
        // The dialog stays open while the theme changes, so this also checks that an open prompt
        // takes on the new colours.
        for (AppTheme shown : {AppTheme::ocean, AppTheme::light}) {
            SCOPED_TRACE(rawValue(shown).toStdString());
            theme.setTheme(shown);
            const Palette palette = theme.palette();
            // With equal colours the checks below could not tell the top bar from the body.
            ASSERT_NE(palette.surface, palette.background);
            QLabel *title = label(prompt.title);
            QLabel *message = label(prompt.message);
            ASSERT_TRUE(title) << "the prompt shows its title";
            ASSERT_TRUE(message);
            const QImage picture = dialog->grab().toImage();
            saveScreenshot(picture, u"name-prompt-%1-%2"_qs.arg(prompt.dialog, rawValue(shown)));
            // Positions are taken relative to the dialog, because the picture is of the whole
            // dialog.
            const auto area = [&](QLabel *of) { return QRect(of->mapTo(dialog, QPoint(0, 0)), of->size()); };
            EXPECT_EQ(colourUnder(picture, area(title)).name(), palette.surface) << "the title sits on the top bar";
            EXPECT_EQ(colourUnder(picture, area(message)).name(), palette.background);
            // The body fills the prompt to its lower corner.
            EXPECT_EQ(picture.pixelColor(QPoint(2, dialog->height() - 3) * picture.devicePixelRatio()).name(),
                      palette.background);
        }
        dialog->reject();
        // Waits until the dialog is gone from the window and not merely hidden, so the next prompt
        // starts without it.
        ASSERT_TRUE(waitUntil([&] { return !window->findChild<QDialog *>(prompt.dialog); }));
        theme.setTheme(AppTheme::matrix);
    }
}

// The editor's saves with a laptop reached through a tunnel of its own.
class FileBrowserLaptopInAppTest : public FileBrowserInAppTest
{
protected:
    void SetUp() override
    {
        FileBrowserInAppTest::SetUp();
        // The companion has to listen before its address is stored, as its url() is read on the
        // next line.
        ASSERT_TRUE(companion.listen());
        UserDefaults::standard().setValue(QString::fromLatin1(RelayKeys::RemoteUrl), companion.url().toString());
        ASSERT_TRUE(writeSecret(FakeCompanion::token(), QString::fromLatin1(RelayKeys::RemoteToken)));
    }
    void TearDown() override
    {
        // The program ends before the connection settings are taken away, so it does not see them
        // change while running.
        FileBrowserInAppTest::TearDown();
        disconnectRemote();
        UserDefaults::standard().remove(QString::fromLatin1(RelayKeys::RemoteAgentMode));
    }

    // Picks out the write operations, since the companion records other kinds as well.
    QList<QJsonObject> writes() const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &operation : companion.operations())
            if (operation.value(u"op"_qs) == u"write"_qs)
                found << operation;
        return found;
    }

    FakeCompanion companion;
};

TEST_F(FileBrowserLaptopInAppTest, the_editor_mirrors_a_save_to_the_laptop_only_in_remote_mode)
{
    ASSERT_TRUE(openBrowser());
    CodeEditorView *editor = newFileEditor(u"main.py"_qs);
    ASSERT_TRUE(editor);
    CodeEditorModel &model = editor->model();

    // The save that must send nothing comes first. Nothing marks the moment when a message fails
    // to arrive, but once the later save has arrived, a count of one shows that the first stayed
    // here.
    UserDefaults::standard().setValue(QString::fromLatin1(RelayKeys::RemoteAgentMode), false);
    model.setText(u"print('here only')\n"_qs);
    ASSERT_TRUE(model.saveCurrent());

    UserDefaults::standard().setValue(QString::fromLatin1(RelayKeys::RemoteAgentMode), true);
    model.setText(u"print('both')\n"_qs);
    ASSERT_TRUE(model.saveCurrent());
    // The mirroring may finish after saveCurrent() returns, so the laptop's copy is waited for,
    // while the project's own copy is read directly below.
    ASSERT_TRUE(waitUntil([&] { return companion.fileBytes(u"main.py"_qs) == "print('both')\n"; }, 20000));
    ASSERT_EQ(writes().size(), 1) << "the save outside remote mode sent nothing";
    EXPECT_EQ(writes().first().value(u"path"_qs).toString(), u"main.py"_qs);
    EXPECT_EQ(project.read(u"main.py"_qs), "print('both')\n");
}

// The markdown viewer's edit sheet saves as the code editor does.
TEST_F(FileBrowserLaptopInAppTest, a_markdown_edit_is_mirrored_to_the_laptop_in_remote_mode)
{
    ASSERT_TRUE(openBrowser());
    // Remote mode is on before the file is made, so this test waits for the edited text itself and
    // does not count the writes.
    UserDefaults::standard().setValue(QString::fromLatin1(RelayKeys::RemoteAgentMode), true);
    browser->model().beginCreate(false);
    browser->model().createItem(u"notes.md"_qs);
    MarkdownView *view = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        auto *sheet = window->findChild<QDialog *>(u"fileViewerSheet"_qs);
        view = sheet ? sheet->findChild<MarkdownView *>() : nullptr;
        return view != nullptr;
    }));
    view->edit();
    // The sheet must exist as soon as edit() returns, as the next lines use it without a further
    // check.
    ASSERT_TRUE(view->editorSheet());
    view->editorSheet()->editor()->setPlainText(u"# Both places\n"_qs);
    ASSERT_TRUE(view->editorSheet()->save());
    ASSERT_TRUE(waitUntil([&] { return companion.fileBytes(u"notes.md"_qs) == "# Both places\n"; }, 20000));
    EXPECT_EQ(project.read(u"notes.md"_qs), "# Both places\n");
}

} // namespace
} // namespace vantle::test

