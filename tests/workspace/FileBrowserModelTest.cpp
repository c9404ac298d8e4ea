#include "project/AppRouter.h"
#include "project/ProjectEnv.h"
#include "project/ProjectStore.h"
#include "runtime/PythonBridge.h"
#include "support/FakeRuntime.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"
#include "workspace/FileBrowserModel.h"
#include "workspace/FileOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

QStringList topNames(const FileBrowserModel &model)
{
    QStringList found;
    for (const FileNode &node : model.tree())
        found << node.name();
    return found;
}

// The panel's model over a temporary project, with a runtime of its own.
class FileBrowserModelTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override
    {

        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        model = std::make_unique<FileBrowserModel>(projectStore, router, bridge,
                                                   [this](const QString &path) { opened << path; });
    }
    void TearDown() override
    {
        // The runtime call runs on a worker against `bridge`: let it end first.
        if (model)
            EXPECT_TRUE(waitUntil([&] { return !model->isBusy(); }, 20000));
        model.reset();

        resetProjectRootForTesting();
    }

    // Refreshes and waits until the tree shows `name` at its top (or not).
    bool refreshedShowing(const QString &name, bool shown = true)
    {
        model->reloadTree();
        return waitUntil([&] { return model->treeLoaded() && topNames(*model).contains(name) == shown; });
    }

    QStringList rootsSent() const
    {
        QStringList roots;
        for (const QJsonObject &call : runtime.calls(QStringLiteral("agent"), QStringLiteral("Tools.__init__")))
            roots << call.value(QStringLiteral("args")).toArray().first().toString();
        return roots;
    }

    FakeRuntime runtime;
    PythonBridge bridge;
    AppRouter router;
    TempProject project;
    QStringList opened;
    std::unique_ptr<FileBrowserModel> model;
};

} // namespace

TEST_F(FileBrowserModelTest, the_tree_follows_refresh_and_show_hidden)
{
    project.write(QStringLiteral("main.py"), "");
    project.write(QStringLiteral(".env"), "");
    ASSERT_TRUE(refreshedShowing(QStringLiteral("main.py")));
    EXPECT_FALSE(topNames(*model).contains(QStringLiteral(".env")));

    project.write(QStringLiteral("later.txt"), "");
    router.setFileCommand(AppRouter::FileCommand::refresh);
    model->setOnScreen(true);
    ASSERT_TRUE(waitUntil([&] { return topNames(*model).contains(QStringLiteral("later.txt")); }));

    model->setShowHidden(true);
    ASSERT_TRUE(waitUntil([&] { return topNames(*model).contains(QStringLiteral(".env")); }));
    model->setShowHidden(false);
    ASSERT_TRUE(waitUntil([&] { return !topNames(*model).contains(QStringLiteral(".env")); }));
    EXPECT_FALSE(model->showHidden());
}

TEST_F(FileBrowserModelTest, creating_sanitises_the_name_opens_a_new_file_and_leaves_existing_items_alone)
{
    project.write(QStringLiteral("docs/keep.txt"), "keep");

    model->beginCreate(false);
    EXPECT_EQ(model->creatingIn(), project.path());
    EXPECT_TRUE(model->contextTipSeen()) << "beginning a create puts the tip away";
    model->createItem(QStringLiteral("  a/b:c  "));

    EXPECT_FALSE(model->creatingIn().has_value());
    EXPECT_EQ(project.read(QStringLiteral("a-b-c")), "");
    EXPECT_EQ(model->viewing(), project.filePath(QStringLiteral("a-b-c")));
    ASSERT_TRUE(waitUntil([&] { return topNames(*model).contains(QStringLiteral("a-b-c")); }));

    model->closeViewer();
    model->beginCreate(true);
    model->createItem(QStringLiteral("docs"));
    model->beginCreate(true);
    model->createItem(QStringLiteral("x:y"));
    model->beginCreate(false);
    model->createItem(QStringLiteral(" .. "));

    EXPECT_EQ(project.read(QStringLiteral("docs/keep.txt")), "keep");
    EXPECT_TRUE(QFileInfo(project.filePath(QStringLiteral("x-y"))).isDir());
    EXPECT_FALSE(model->viewing().has_value()) << "a folder, an existing item or a refused name opens nothing";
    EXPECT_FALSE(model->creatingIn().has_value());
}

TEST_F(FileBrowserModelTest, rename_moves_within_the_folder_and_refuses_quietly)
{
    project.write(QStringLiteral("a.txt"), "a");
    project.write(QStringLiteral("b.txt"), "b");
    const QString a = project.filePath(QStringLiteral("a.txt"));
    const struct
    {
        QString typed;
        bool renamed;
    } refused[] = {{"  a.txt ", false}, {"", false}, {"b.txt", false}, {"sub/c.txt", false}, {"..", false}};
    for (const auto &c : refused) {
        model->beginRename(a);
        EXPECT_EQ(model->newName(), QStringLiteral("a.txt"));
        model->rename(c.typed);
        EXPECT_FALSE(model->renaming().has_value()) << c.typed.toStdString();
        EXPECT_EQ(project.read(QStringLiteral("a.txt")), "a") << c.typed.toStdString();
    }
    EXPECT_EQ(project.read(QStringLiteral("b.txt")), "b");

    model->beginRename(a);
    model->rename(QStringLiteral(" c.txt "));

    EXPECT_FALSE(project.exists(QStringLiteral("a.txt")));
    EXPECT_EQ(project.read(QStringLiteral("c.txt")), "a");
}

TEST_F(FileBrowserModelTest, move_goes_into_existing_new_and_nested_folders_and_never_replaces)
{
    project.write(QStringLiteral("one.txt"), "1");
    project.write(QStringLiteral("two.txt"), "2");
    project.write(QStringLiteral("lib/two.txt"), "old");
    const QString lib = project.filePath(QStringLiteral("lib"));

    model->beginMove(project.filePath(QStringLiteral("one.txt")));
    model->moveItem(project.filePath(QStringLiteral("one.txt")), lib);
    EXPECT_FALSE(model->moving().has_value());
    EXPECT_EQ(project.read(QStringLiteral("lib/one.txt")), "1");

    // The "current" row: the item's own folder; nothing happens.
    model->moveItem(project.filePath(QStringLiteral("lib/one.txt")), lib);
    EXPECT_EQ(project.read(QStringLiteral("lib/one.txt")), "1");

    model->moveItem(project.filePath(QStringLiteral("two.txt")), lib);
    EXPECT_EQ(project.read(QStringLiteral("lib/two.txt")), "old");
    EXPECT_EQ(project.read(QStringLiteral("two.txt")), "2");

    const std::optional<QString> nested = FileOperations::pickerFolderTarget(project.path(), QStringLiteral(" a/b "));
    ASSERT_TRUE(nested.has_value());
    QDir().mkpath(*nested);
    model->moveItem(lib, *nested);
    EXPECT_EQ(project.read(QStringLiteral("a/b/lib/one.txt")), "1");
}

TEST_F(FileBrowserModelTest, delete_names_a_folder_by_its_path_and_removes_a_link_only)
{
    project.write(QStringLiteral("src/app/x.txt"), "");
    project.write(QStringLiteral("real/data.txt"), "precious");
    ASSERT_TRUE(QFile::link(project.filePath(QStringLiteral("real")), project.filePath(QStringLiteral("alias"))));

    model->beginDelete(project.filePath(QStringLiteral("src/app")));
    EXPECT_EQ(model->deleteConfirmationTitle(),
              QStringLiteral("Delete the folder \u201Csrc/app\u201D and everything inside it? This can't be undone."));
    model->confirmDelete();
    model->beginDelete(project.filePath(QStringLiteral("alias")));
    EXPECT_EQ(model->deleteConfirmationTitle(), QStringLiteral("Delete \u201Calias\u201D? This can't be undone."));
    model->confirmDelete();

    EXPECT_FALSE(model->pendingDelete().has_value());
    EXPECT_FALSE(project.exists(QStringLiteral("src/app")));
    EXPECT_TRUE(project.exists(QStringLiteral("src")));
    EXPECT_FALSE(QFileInfo(project.filePath(QStringLiteral("alias"))).isSymLink());
    EXPECT_EQ(project.read(QStringLiteral("real/data.txt")), "precious");
}

TEST_F(FileBrowserModelTest, import_takes_free_names_and_reports_each_failed_item)
{
    TempProject outside;
    outside.write(QStringLiteral("notes.txt"), "n");
    outside.write(QStringLiteral("first.md"), "1");
    outside.write(QStringLiteral("third.md"), "3");
    project.write(QStringLiteral("notes.txt"), "mine");
    const QString notes = outside.filePath(QStringLiteral("notes.txt"));

    model->beginImport();
    EXPECT_TRUE(model->importing());
    model->importResult(std::nullopt, {notes});
    model->importResult(std::nullopt, {notes});
    model->importResult(std::nullopt,
                        {outside.filePath(QStringLiteral("first.md")), outside.filePath(QStringLiteral("gone.md")),
                         outside.filePath(QStringLiteral("third.md"))});

    EXPECT_FALSE(model->importing());
    EXPECT_EQ(project.read(QStringLiteral("notes.txt")), "mine");
    EXPECT_EQ(project.read(QStringLiteral("notes-2.txt")), "n");
    EXPECT_EQ(project.read(QStringLiteral("notes-3.txt")), "n");
    EXPECT_EQ(project.read(QStringLiteral("first.md")), "1");
    EXPECT_EQ(project.read(QStringLiteral("third.md")), "3");
    ASSERT_TRUE(model->importError().has_value());
    EXPECT_TRUE(model->importError()->startsWith(QStringLiteral("gone.md: "))) << model->importError()->toStdString();
    EXPECT_FALSE(model->importError()->contains(QLatin1Char('\n')));

    model->clearImportError();
    model->importResult(QStringLiteral("The chooser failed."), {});
    EXPECT_EQ(model->importError(), QStringLiteral("The chooser failed."));
}

TEST_F(FileBrowserModelTest, project_changes_are_refused_while_the_agent_runs)
{
    model->setProjectChosen(true);
    QSignalSpy chooser(model.get(), &FileBrowserModel::folderChooserRequested);
    router.setAgentRunning(true);

    for (auto command : {AppRouter::FileCommand::closeProject, AppRouter::FileCommand::openProject,
                         AppRouter::FileCommand::newProject}) {
        model->dismissSwitchBlocked();
        router.setFileCommand(command);
        model->setOnScreen(true);
        EXPECT_TRUE(model->switchBlocked()) << int(command);
    }

    EXPECT_EQ(projectStore.path(), project.path());
    EXPECT_TRUE(model->projectChosen());
    EXPECT_FALSE(model->startingProject());
    EXPECT_EQ(chooser.count(), 0);
    // The chooser's own buttons are not guarded.
    model->chooseProjectFolder();
    EXPECT_EQ(chooser.count(), 1);

    router.setAgentRunning(false);
    model->requestCloseProject();
    EXPECT_FALSE(model->projectChosen());
    EXPECT_NE(projectStore.path(), project.path());
}

TEST_F(FileBrowserModelTest, file_commands_run_once_each_also_when_sent_while_off_screen)
{
    model->setProjectChosen(true);
    QSignalSpy creating(model.get(), &FileBrowserModel::creatingInChanged);
    QSignalSpy chooser(model.get(), &FileBrowserModel::folderChooserRequested);

    router.setFileCommand(AppRouter::FileCommand::openProject);
    EXPECT_EQ(chooser.count(), 0) << "not on screen yet";
    model->setOnScreen(true);
    EXPECT_EQ(chooser.count(), 1);
    ASSERT_TRUE(waitUntil([&] { return !router.fileCommand().has_value(); }));
    router.setFileCommand(AppRouter::FileCommand::openProject);
    router.setFileCommand(AppRouter::FileCommand::openProject);
    EXPECT_EQ(chooser.count(), 3);

    // Hidden and shown again: a handled command is not run a second time.
    model->setOnScreen(false);
    model->setOnScreen(true);
    EXPECT_EQ(chooser.count(), 3);

    model->setProjectChosen(false);
    router.setFileCommand(AppRouter::FileCommand::newFile);
    EXPECT_EQ(creating.count(), 0) << "new items need a chosen project";
    model->beginCreate(false);
    EXPECT_EQ(creating.count(), 1) << "the panel's own menu acts all the same";

    router.setFileCommand(AppRouter::FileCommand::toggleHidden);
    EXPECT_TRUE(model->showHidden());
}

TEST_F(FileBrowserModelTest, the_runtime_hears_each_new_root_once_and_nothing_while_no_project_is_chosen)
{
    project.mkdir(QStringLiteral("odd \"quoted\" \\ name"));
    const QString odd = project.filePath(QStringLiteral("odd \"quoted\" \\ name"));
    QSignalSpy synced(model.get(), &FileBrowserModel::agentRootSynced);

    model->refresh();
    model->setProjectChosen(true);
    model->refresh();
    model->refresh();
    ASSERT_TRUE(waitUntil([&] { return synced.count() == 1; }, 20000));
    model->openProjectFolder(odd);
    ASSERT_TRUE(waitUntil([&] { return synced.count() == 2; }, 20000));

    EXPECT_EQ(rootsSent(), (QStringList{project.path(), odd}));
    EXPECT_EQ(model->seededPath(), odd);
    EXPECT_EQ(FileBrowserModel::agentRootSnippet(QStringLiteral("/p")),
              QStringLiteral("import base64, json\ntry:\n    import agent\n"
                             "    agent.Tools(json.loads(base64.b64decode(\"eyJyb290IjoiL3AifQ==\"))[\"root\"])\n"
                             "except Exception:\n    pass"));
}

TEST_F(FileBrowserModelTest, a_load_or_sync_that_ends_after_the_model_is_gone_does_nothing)
{
    for (int i = 0; i < 200; ++i)
        project.write(QStringLiteral("f%1/x.txt").arg(i), "");
    model->setProjectChosen(true);
    model->refresh();
    model.reset();

    // Another model's results arrive after both loads have finished.
    FileBrowserModel next(projectStore, router, bridge);
    QSignalSpy synced(&next, &FileBrowserModel::agentRootSynced);
    next.setOnScreen(true);
    ASSERT_TRUE(waitUntil([&] { return synced.count() == 1 && next.treeLoaded(); }, 20000));
    EXPECT_EQ(next.tree().size(), 200);
    EXPECT_TRUE(waitUntil([&] { return !next.isBusy(); }, 20000));
}
