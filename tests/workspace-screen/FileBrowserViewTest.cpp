/*
 * Runs the file browser panel on a temporary project and checks its menus, dialogs, notices, tree
 * and colours. The fixture swaps the services that would open files or show choosers for lambdas
 * that record the call or answer from its fields, so a test fills in those fields and services
 * first, then builds the panel with show(). Actions are triggered through the real menus and
 * buttons. Results are read from the disk, the project store, the router or dialogs looked up by
 * object name. The tree loads in the background, so checks on it wait, while many others read at
 * once.
 */
#include "project/AppRouter.h"
#include "project/ProjectEnv.h"
#include "project/ProjectStore.h"
#include "theme/ThemeStore.h"
#include "support/QtPrinters.h"
#include "support/RuntimeBridge.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/TestTheme.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"
#include "workspace/FileBrowserModel.h"
#include "workspace-screen/FileBrowserView.h"
#include "workspace/FileTreeItemModel.h"
#include "workspace-screen/MoveDestinationPicker.h"
#include "chrome/TextPrompt.h"

#include <QDir>
#include <QFileInfo>

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// Separators become "-", so one list comparison covers the labels, their order and their grouping.
QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Looks at the menu's own entries, not inside submenus, and needs the exact label, ellipsis
// included. Null means no such entry.
QAction *action(const QMenu *menu, const QString &text)
{
    for (QAction *candidate : menu->actions())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

// The panel on a temporary project, its choosers answered by the test.
class FileBrowserViewTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;
    TestTheme themeStore;
    AppRouter router;

    // The root is set before a panel exists, so the panel starts on the temporary folder. The
    // services begin as the defaults and three are replaced; a test may change them further until
    // it calls show().
    void SetUp() override
    {

        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        services = FileBrowserServices::defaults(themeStore);
        // Records the path instead of opening anything. A test that wants the panel's own viewer
        // clears this service.
        services.openFile = [this](const QString &path) { opened << path; };
        // Answers before returning, so the result of a click can be checked on the next line. An
        // empty nextFolder acts as a cancelled chooser: the call is counted, but no answer is
        // given.
        services.chooseFolder = [this](QWidget *, FileBrowserServices::FolderAnswer answer) {
            ++folderChoosers;
            if (!nextFolder.isEmpty())
                answer(nextFolder);
        };
        services.chooseFiles = [this](QWidget *, FileBrowserServices::FilesAnswer answer) { answer(nextFiles); };
    }
    void TearDown() override
    {
        // The agent-root sync runs on a worker: let it and the loads end first.
        if (view)
            EXPECT_TRUE(waitUntil([&] { return !view->model().isBusy(); }, 20000));
        // The service lambdas hold this fixture and the panel reads the project folder, so the
        // panel goes before either is destroyed.
        view.reset();

        // Comes after the panel is gone, so it never sees the root change under it.
        resetProjectRootForTesting();
    }

    // The chosen flag is set first because the panel is built right after it. The fixture owns the
    // panel; a second call would destroy the first one and leave earlier references dangling.
    FileBrowserView &show(bool chosen = true)
    {
        ProjectEnv::setProjectChosen(chosen);
        view = std::make_unique<FileBrowserView>(themeStore, router, runtimeBridge(), projectStore, services);
        view->resize(320, 560);
        view->show();
        return *view;
    }

    // The page of the panel's stack now in front; tests tell the pages apart by object name.
    QWidget *page() const { return view->findChild<QStackedWidget *>()->currentWidget(); }
    // Reads top-level rows only. A file at src/main.py shows up here as "src".
    QStringList rowNames() const
    {
        QStringList names;
        QAbstractItemModel *items = view->treeView()->model();
        for (int row = 0; row < items->rowCount(); ++row)
            names << items->index(row, 0).data().toString();
        return names;
    }
    // Waits for a top-level name to appear or, with shown set to false, to go away. Returns false
    // if that doesn't happen in time.
    bool treeShows(const QString &name, bool shown = true) const
    {
        return waitUntil([&] { return rowNames().contains(name) == shown; });
    }
    // Dialogs are found by object name and type among the panel's children, and the wait gives
    // them time to become visible. The result is null when no such child turns up, so callers
    // assert on it before use.
    template<typename T>
    T *dialog(const QString &name) const
    {
        T *found = nullptr;
        waitUntil([&] { return (found = view->findChild<T *>(name)) && found->isVisible(); });
        return found;
    }

    TempProject project;
    FileBrowserServices services;
    std::unique_ptr<FileBrowserView> view;
    QStringList opened;
    // Counts chooser requests, including those left unanswered.
    int folderChoosers = 0;
    QString nextFolder;
    QStringList nextFiles;
};

} // namespace

TEST_F(FileBrowserViewTest, with_no_project_only_the_title_menu_and_no_project_state_show)
{
    router.setAgentRunning(true);
    TempProject other;
    nextFolder = other.path();
    // The store still has a path here, but show(false) clears the chosen flag, and that is enough
    // to bring up the empty state.
    projectStore.setCurrentRoot(ProjectStore::defaultProjectFolder(), false);
    FileBrowserView &panel = show(false);

    EXPECT_EQ(page()->objectName(), QStringLiteral("noProjectState"));
    for (const char *name : {"projectHeader", "contextTip", "lostAccessBanner", "internalStorageNotice"})
        EXPECT_FALSE(panel.findChild<QWidget *>(QLatin1String(name))->isVisible()) << name;
    EXPECT_TRUE(panel.findChild<QWidget *>(QStringLiteral("panelMenuButton"))->isVisible());

    // The state's Open Project asks for a folder even while the agent runs.
    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("noProjectOpenProject")), Qt::LeftButton);

    EXPECT_EQ(folderChoosers, 1);
    // The chooser answered inside the click, so the store has already moved to the other folder.
    EXPECT_EQ(projectStore.path(), other.path());
    EXPECT_TRUE(panel.model().projectChosen());
    EXPECT_TRUE(panel.findChild<QWidget *>(QStringLiteral("projectHeader"))->isVisible());
}

TEST_F(FileBrowserViewTest, the_header_menus_tip_and_notices_follow_the_project)
{
    FileBrowserView &panel = show();

    // Both menus share these entries and differ in the first one alone: the panel menu's "New
    // Project" ends in an ellipsis, the header menu's doesn't.
    const QStringList items{
        "Open Project",  "-", "New Folder\u2026", "New File\u2026", "Add Files\u2026", "Refresh", "-",
        "Close Project", "-", "Show Hidden Files"};
    EXPECT_EQ(actionTexts(panel.panelMenu()), QStringList{"New Project\u2026"} + items);
    EXPECT_EQ(actionTexts(panel.headerMenu()), QStringList{"New Project"} + items);
    EXPECT_EQ(panel.findChild<QLabel *>(QStringLiteral("projectLabel"))->toolTip(),
              QFileInfo(project.path()).fileName());
    auto *tip = panel.findChild<QWidget *>(QStringLiteral("contextTip"));
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(panel.findChild<QLabel *>(QStringLiteral("tipText"))->text(),
              QStringLiteral("Right-click a file or folder for rename, move, share and delete."));
    auto *notice = panel.findChild<QWidget *>(QStringLiteral("internalStorageNotice"));
    EXPECT_FALSE(notice->isVisible()) << "an external project needs no notice";

    QTest::mouseClick(panel.findChild<QWidget *>(QStringLiteral("contextTipClose")), Qt::LeftButton);
    EXPECT_FALSE(tip->isVisible());
    // Closing the tip has to reach the model as well as hide the widget.
    EXPECT_TRUE(panel.model().contextTipSeen());

    // The root changes under a panel that is already showing, so the notice must react to the
    // store and not just to the state at construction.
    projectStore.setCurrentRoot(ProjectStore::defaultProjectFolder(), false);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->findChild<QLabel *>(QStringLiteral("noticeText"))->text(),
              QStringLiteral("Deleting the app erases it. Choose a folder of your own to keep it safe."));
    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("dismissNotice")), Qt::LeftButton);
    EXPECT_FALSE(notice->isVisible());
    // The dismissal is kept in the project store, not in the panel.
    EXPECT_TRUE(projectStore.safetyWarningDismissed());
}

TEST_F(FileBrowserViewTest, a_lost_project_folder_shows_the_banner_until_a_folder_is_picked_again)
{
    TempProject lost;
    // A subfolder is lost rather than the temporary folder itself, which the TempProject still
    // owns.
    const QString gone = lost.filePath(QStringLiteral("gone"));
    lost.mkdir(QStringLiteral("gone"));
    // The folder must exist while it is opened, so that the store has something to remember; only
    // then is it removed and restore() left to find it missing.
    projectStore.openFolder(QUrl::fromLocalFile(gone));
    QDir(gone).removeRecursively();
    projectStore.restore(); // as the next launch's start-up does
    // Without the broken state the banner checks below would mean nothing, so the test stops here
    // if it isn't reached.
    ASSERT_TRUE(projectStore.bookmarkBroken());
    nextFolder = project.path();
    FileBrowserView &panel = show();

    auto *banner = panel.findChild<QWidget *>(QStringLiteral("lostAccessBanner"));
    EXPECT_TRUE(banner->isVisible());
    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("repickProjectFolder")), Qt::LeftButton);

    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(projectStore.path(), project.path());
}

TEST_F(FileBrowserViewTest, the_tree_shows_loading_then_empty_then_follows_refresh_and_hidden_files)
{
    ProjectEnv::setProjectChosen(true);
    // Built by hand instead of through show(), because the first page has to be checked before the
    // panel is shown and the first load has come in.
    view = std::make_unique<FileBrowserView>(themeStore, router, runtimeBridge(), projectStore, services);
    FileBrowserView &panel = *view;
    // Checks the model's consistency as rows come and go. In this mode it logs warnings and
    // doesn't fail the test.
    QAbstractItemModelTester tester(panel.treeView()->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(page()->objectName(), QStringLiteral("fileTree")) << "the list shows until the first load is in";
    panel.show();
    ASSERT_TRUE(waitUntil([&] { return panel.model().treeLoaded(); }));
    EXPECT_EQ(page()->objectName(), QStringLiteral("noFilesState"));

    // One folder and one dot file: with hidden files off, src is the single top-level row, which
    // is why row 0 can be expanded below.
    project.write(QStringLiteral("src/main.py"), "");
    project.write(QStringLiteral(".env"), "");
    action(panel.panelMenu(), QStringLiteral("Refresh"))->trigger();
    ASSERT_TRUE(treeShows(QStringLiteral("src")));
    EXPECT_EQ(page()->objectName(), QStringLiteral("fileTree"));
    EXPECT_FALSE(rowNames().contains(QStringLiteral(".env")));
    panel.treeView()->expand(panel.treeView()->model()->index(0, 0));

    // Switched on in one menu and read back from the other, so the two must share the setting.
    action(panel.headerMenu(), QStringLiteral("Show Hidden Files"))->trigger();
    ASSERT_TRUE(treeShows(QStringLiteral(".env")));
    EXPECT_TRUE(action(panel.panelMenu(), QStringLiteral("Show Hidden Files"))->isChecked());
    // Row 0 has to be src still, so this also relies on the folder sorting ahead of .env.
    EXPECT_TRUE(panel.treeView()->isExpanded(panel.treeView()->model()->index(0, 0))) << "open folders stay open";
    action(panel.panelMenu(), QStringLiteral("Show Hidden Files"))->trigger();
    ASSERT_TRUE(treeShows(QStringLiteral(".env"), false));
}

TEST_F(FileBrowserViewTest, row_menus_offer_open_in_design_only_for_a_ui_spec_and_copy_the_plain_path)
{
    // Three JSON names that must be told apart: a file with a screens key, a file without one, and
    // a folder whose name merely ends in .json.
    project.write(QStringLiteral("screens/home.json"), R"({"screens": []})");
    project.write(QStringLiteral("package.json"), R"({"name": "x"})");
    project.mkdir(QStringLiteral("folder.json"));
    project.write(QStringLiteral("my notes/a b.txt"), "");
    QStringList designed;
    // Decides by content, not by suffix. Opening a folder for reading fails, so folder.json gives
    // false.
    services.isUISpec = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("\"screens\"");
    };
    services.openInDesign = [&designed](const QString &path) {
        designed << path;
        return true;
    };
    FileBrowserView &panel = show();

    // The expected lists hold the first three entries of each menu. A folder has no "Open", so its
    // menu starts with "Copy File Path".
    const struct
    {
        QString path;
        bool isDirectory;
        QStringList first;
    } cases[] = {
        {project.filePath("screens/home.json"), false, {"Open", "Open in Design", "Copy File Path"}},
        {project.filePath("package.json"), false, {"Open", "Copy File Path", "Rename"}},
        {project.filePath("folder.json"), true, {"Copy File Path", "Rename", "Move"}},
    };
    for (const auto &c : cases) {
        // The caller owns the returned menu, so it is held in a unique_ptr and deleted after each
        // case.
        std::unique_ptr<QMenu> menu(panel.rowContextMenu({c.path, c.isDirectory, {}}));
        EXPECT_EQ(actionTexts(menu.get()).mid(0, 3), c.first) << c.path.toStdString();
    }

    std::unique_ptr<QMenu> spec(panel.rowContextMenu({project.filePath("screens/home.json"), false, {}}));
    action(spec.get(), QStringLiteral("Open in Design"))->trigger();
    EXPECT_EQ(designed, QStringList{project.filePath("screens/home.json")});
    // The service returned true, and the panel has moved the router to the Design tab.
    EXPECT_EQ(router.tab(), int(AppRouter::DesignTab));

    const QString spaced = project.filePath(QStringLiteral("my notes/a b.txt"));
    std::unique_ptr<QMenu> plain(panel.rowContextMenu({spaced, false, {}}));
    action(plain.get(), QStringLiteral("Copy File Path"))->trigger();
    // The copied path keeps its spaces: "my notes/a b.txt", not the URL form
    // "my%20notes/a%20b.txt".
    EXPECT_EQ(QGuiApplication::clipboard()->text(), spaced);
    action(plain.get(), QStringLiteral("Open"))->trigger();
    EXPECT_EQ(opened, QStringList{spaced});
}

TEST_F(FileBrowserViewTest, dialogs_create_rename_move_and_delete_through_the_panel)
{
    project.write(QStringLiteral("a.txt"), "a");
    project.mkdir(QStringLiteral("lib"));
    // With no openFile service the panel shows files in its own viewer sheet, which the create
    // step below looks for.
    services.openFile = {};
    FileBrowserView &panel = show();

    action(panel.panelMenu(), QStringLiteral("New File\u2026"))->trigger();
    auto *create = dialog<TextPrompt>(QStringLiteral("createDialog"));
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->windowTitle(), QStringLiteral("New File"));
    EXPECT_EQ(create->field()->placeholderText(), QStringLiteral("File name"));
    // Outer spaces are trimmed, and the slash and the colon each become a hyphen, so this creates
    // "a-b-c" in the project and no folder named a.
    create->field()->setText(QStringLiteral("  a/b:c  "));
    create->accept();
    EXPECT_EQ(project.read(QStringLiteral("a-b-c")), "");
    ASSERT_NE(dialog<QDialog>(QStringLiteral("fileViewerSheet")), nullptr) << "a new file opens in the viewer";
    // Closing the sheet must also clear the model's viewing state.
    dialog<QDialog>(QStringLiteral("fileViewerSheet"))->reject();
    EXPECT_FALSE(panel.model().viewing().has_value());

    std::unique_ptr<QMenu> rowMenu(panel.rowContextMenu({project.filePath("a.txt"), false, {}}));
    action(rowMenu.get(), QStringLiteral("Rename"))->trigger();
    auto *rename = dialog<TextPrompt>(QStringLiteral("renameDialog"));
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(rename->messageLabel()->text(), QStringLiteral("Enter a new name for a.txt."));
    // The field starts with the present name, so the user edits it rather than retyping it.
    EXPECT_EQ(rename->field()->text(), QStringLiteral("a.txt"));
    rename->field()->setText(QStringLiteral("b.txt"));
    rename->accept();
    EXPECT_EQ(project.read(QStringLiteral("b.txt")), "a");

    std::unique_ptr<QMenu> moveMenu(panel.rowContextMenu({project.filePath("b.txt"), false, {}}));
    action(moveMenu.get(), QStringLiteral("Move"))->trigger();
    auto *picker = dialog<MoveDestinationPicker>(QStringLiteral("moveDestinationPicker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Move \u201Cb.txt\u201D to\u2026"));
    // The project root comes first, then its folders. The new a-b-c is a file and so isn't
    // offered.
    EXPECT_EQ(picker->destinations(), (QStringList{project.path(), project.filePath("lib")}));
    // The file lies in the root, so the root's row, item 0, carries the mark for the current
    // place.
    EXPECT_NE(picker->destinationList()
                  ->itemWidget(picker->destinationList()->item(0))
                  ->findChild<QLabel *>(QStringLiteral("currentMark")),
              nullptr);
    // A name of blanks counts as empty and keeps the button off.
    picker->newFolderField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(picker->createButton()->isEnabled());
    // Unlike a file name, a folder name keeps its slash: after trimming, "docs/old" makes two
    // nested folders. The same click moves the file there and ends the move.
    picker->newFolderField()->setText(QStringLiteral(" docs/old "));
    QTest::mouseClick(picker->createButton(), Qt::LeftButton);
    EXPECT_EQ(project.read(QStringLiteral("docs/old/b.txt")), "a");
    EXPECT_FALSE(panel.model().moving().has_value());

    // Passing true marks the row as a folder, which gives the wording about everything inside it.
    std::unique_ptr<QMenu> deleteMenu(panel.rowContextMenu({project.filePath("docs"), true, {}}));
    action(deleteMenu.get(), QStringLiteral("Delete"))->trigger();
    auto *confirm = dialog<QMessageBox>(QStringLiteral("deleteConfirmation"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(),
              QStringLiteral("Delete the folder \u201Cdocs\u201D and everything inside it? This can't be undone."));
    confirm->findChild<QPushButton *>(QStringLiteral("confirmDelete"))->click();
    EXPECT_FALSE(project.exists(QStringLiteral("docs")));
    // The disk is already right at this point; the tree catches up later, so this check waits.
    ASSERT_TRUE(treeShows(QStringLiteral("docs"), false));
}

TEST_F(FileBrowserViewTest, import_failures_show_one_line_each)
{
    TempProject outside;
    outside.write(QStringLiteral("notes.txt"), "n");
    // One file that exists and one that doesn't, so the test sees both outcomes of a single
    // import.
    nextFiles = {outside.filePath(QStringLiteral("notes.txt")), outside.filePath(QStringLiteral("missing.txt"))};
    FileBrowserView &panel = show();

    action(panel.panelMenu(), QStringLiteral("Add Files\u2026"))->trigger();

    auto *error = dialog<QMessageBox>(QStringLiteral("importErrorAlert"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), QStringLiteral("Couldn't add files"));
    // Just the name and colon are compared, which leaves the wording of the reason open.
    EXPECT_TRUE(error->informativeText().startsWith(QStringLiteral("missing.txt: ")));
    // The missing file must not stop the good one from being copied.
    EXPECT_EQ(project.read(QStringLiteral("notes.txt")), "n");
}

TEST_F(FileBrowserViewTest, the_panel_paints_in_the_theme_colours_dark_and_light)
{
    project.write(QStringLiteral("src/app/main.py"), "");
    project.write(QStringLiteral("README.md"), "");
    project.write(QStringLiteral("logo.png"), "");
    project.write(QStringLiteral("index.html"), "");
    project.write(QStringLiteral("data.json"), "");
    projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), false);
    FileBrowserView &panel = show();
    // expandAll() works on rows the model already has, so the first load has to be in.
    ASSERT_TRUE(treeShows(QStringLiteral("README.md")));
    panel.treeView()->expandAll();
    const QString readme = project.filePath(QStringLiteral("README.md"));
    panel.model().selectRow(readme);
    // The cast holds while the tree uses FileTreeItemModel directly; putting a proxy model in
    // between would break it.
    auto *items = static_cast<FileTreeItemModel *>(panel.treeView()->model());

    // The same panel is repainted for both themes, so a live theme change is tested and not just
    // construction.
    for (AppTheme theme : {AppTheme::ocean, AppTheme::light}) {
        themeStore.setTheme(theme);
        const Palette palette = themeStore.palette();
        const QImage shot = panel.grab().toImage();
        saveScreenshot(shot, QStringLiteral("files-%1").arg(rawValue(theme)));

        const QWidget *viewport = panel.treeView()->viewport();
        // visualRect() is relative to the viewport, while the picture covers the whole panel, so
        // the rectangle is shifted by the viewport's position.
        const QRect row = panel.treeView()
                              ->visualRect(items->indexForPath(readme))
                              .translated(viewport->mapTo(&panel, QPoint(0, 0)));
        // Near the right end of the row, past the short file name, so the pixel shows the
        // selection colour and not a letter.
        const QPoint middle(row.right() - 4, row.center().y());
        // The image is in device pixels, so the point is scaled: at a ratio of 2, (300, 40) is
        // read at (600, 80).
        EXPECT_EQ(shot.pixelColor(middle * shot.devicePixelRatio()).name(), palette.accent)
            << rawValue(theme).toStdString();
        // The bottom right corner of the viewport lies below the last row as long as the tree is
        // short enough to leave space there.
        const QPoint empty(viewport->mapTo(&panel, QPoint(viewport->width() - 2, viewport->height() - 2)));
        EXPECT_EQ(shot.pixelColor(empty * shot.devicePixelRatio()).name(), palette.background)
            << rawValue(theme).toStdString();
    }
}
