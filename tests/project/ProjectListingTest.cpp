/*
 * Builds small trees in temporary folders, opens them as the current project and checks what the
 * listing functions return. Those functions take no root argument: they read the process-wide root
 * that the store sets, so a test must open its project before it lists. Results are mostly
 * compared as paths relative to the root, which keeps the expected lists independent of the
 * temporary folder's name. One test runs the walk on several threads while the main thread keeps
 * changing the root.
 */
#include "project/ProjectListing.h"
#include "project/ProjectRoot.h"
#include "project/ProjectStore.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using vantle::test::TempProject;

namespace {

class ProjectFilesTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    // The root is process-wide and would outlive the test's temporary folder, so without this
    // reset the next test would start on a path that is gone. The fixture's store still exists
    // here, because members are destroyed only after TearDown.
    void TearDown() override { resetProjectRootForTesting(); }

    void openProject(const QString &path) { projectStore.setCurrentRoot(QUrl::fromLocalFile(path), true); }

    // Makes a file of an exact size with resize, so a 5 MB file needs no buffer of that length. A
    // failed ASSERT leaves only this helper: the test is marked as failed but runs on.
    static void writeSized(const QString &path, qint64 size)
    {
        // Opening a QFile for writing does not create missing folders, so the parent path has to
        // be there first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
    }

    // The listed files as paths below `root`, in list order.
    static QStringList relativeTo(const QString &root, const QList<QUrl> &urls)
    {
        QStringList paths;
        for (const QUrl &url : urls)
            paths.append(QDir(root).relativeFilePath(url.toLocalFile()));
        return paths;
    }
};

// The folder `app2` begins with the same letters as the root `app`. A comparison of plain prefixes
// would take `app2/x` for a project file, so the check has to stop at a path separator.
TEST_F(ProjectFilesTest, relative_paths_resolve_links_and_respect_the_folder_boundary)
{
    QTemporaryDir base;
    const QString root = base.filePath(QStringLiteral("app"));
    QDir().mkpath(root + QStringLiteral("/src"));
    QDir().mkpath(base.filePath(QStringLiteral("app2")));
    // The unnamed QFile is closed by its destructor at the end of the statement, which leaves an
    // empty file behind.
    QFile(root + QStringLiteral("/src/notes.txt")).open(QIODevice::WriteOnly);
    QFile(base.filePath(QStringLiteral("app2/x"))).open(QIODevice::WriteOnly);
    QFile(base.filePath(QStringLiteral("outside.txt"))).open(QIODevice::WriteOnly);
    // Both links lie beside the root, so a path through them is below the root only once the link
    // is resolved.
    QFile::link(root + QStringLiteral("/src"), base.filePath(QStringLiteral("src-link")));
    QFile::link(root, base.filePath(QStringLiteral("app-link")));
    openProject(root);

    struct Case
    {
        // A path below the root gives its relative path, even if the file does not exist yet. A
        // path outside gives only its last component, as `app2/x` gives `x`, and the root gives
        // its own folder name.
        QString file;
        QString expected;
    } cases[] = {
        {root + QStringLiteral("/src/notes.txt"), QStringLiteral("src/notes.txt")},
        {base.filePath(QStringLiteral("src-link/notes.txt")), QStringLiteral("src/notes.txt")},
        {base.filePath(QStringLiteral("app-link/src")), QStringLiteral("src")},
        {root + QStringLiteral("/src/not-yet-written.txt"), QStringLiteral("src/not-yet-written.txt")},
        {base.filePath(QStringLiteral("outside.txt")), QStringLiteral("outside.txt")},
        {base.filePath(QStringLiteral("app2/x")), QStringLiteral("x")},
        {root, QStringLiteral("app")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(projectRelativePath(QUrl::fromLocalFile(c.file)), c.expected) << c.file.toStdString();

    // A root opened through a link still recognises the real paths below it.
    openProject(base.filePath(QStringLiteral("app-link")));
    EXPECT_EQ(projectRelativePath(QUrl::fromLocalFile(root + QStringLiteral("/src/notes.txt"))),
              QStringLiteral("src/notes.txt"));
}

TEST_F(ProjectFilesTest, listed_files_leave_out_excluded_hidden_and_oversized_entries)
{
    TempProject project;
    const QString root = project.path();
    // The limit is inclusive: with 5000000 passed below, a file of exactly that size is listed and
    // one byte more drops it.
    writeSized(project.filePath(QStringLiteral("exactly.bin")), 5000000);
    writeSized(project.filePath(QStringLiteral("too-big.bin")), 5000001);
    project.write(QStringLiteral("src/main.py"), "print(1)\n");
    project.write(QStringLiteral("src/empty.txt"), "");
    // Excluded names count at any depth, not just at the top: `web/node_modules` and `src/vendor`
    // are skipped like this one.
    project.write(QStringLiteral("node_modules/lib/index.js"), "x");
    project.write(QStringLiteral("web/node_modules/deep.js"), "x");
    project.write(QStringLiteral("src/vendor/react.js"), "x");
    project.write(QStringLiteral("usage_logs/today.json"), "{}");
    project.write(QStringLiteral("pkg/__pycache__/mod.pyc"), "x");
    project.write(QStringLiteral(".env"), "SECRET=1");
    project.write(QStringLiteral(".cache/blob"), "x");
    project.write(QStringLiteral("src/.hidden.py"), "x");
    project.write(QStringLiteral("vendors/kept.js"), "x"); // only the exact folder names are skipped
    openProject(root);

    const QStringList listed = relativeTo(root, listProjectFiles(5000000));

    QStringList expected{QStringLiteral("exactly.bin"), QStringLiteral("src/empty.txt"), QStringLiteral("src/main.py"),
                         QStringLiteral("vendors/kept.js")};
    // Sorting takes the walk order out of this comparison, so that only the choice of files is
    // tested. The order has its own test.
    QStringList sorted = listed;
    sorted.sort();
    EXPECT_EQ(sorted, expected);
    // Folders are never listed themselves.
    for (const QUrl &url : listProjectFiles(5000000))
        EXPECT_FALSE(QFileInfo(url.toLocalFile()).isDir()) << url.toLocalFile().toStdString();
}

// At the top level the names sort as `a.txt`, `b`, `c.txt`, and the content of `b` takes the place
// of the folder. A walk that listed all files of a level before going deeper would put
// `b/inner.txt` last.
TEST_F(ProjectFilesTest, walk_order_puts_a_folders_files_right_after_it)
{
    TempProject project;
    // Written out of order, so that the order of creation cannot pass for the sorted one.
    project.write(QStringLiteral("b/inner.txt"), "x");
    project.write(QStringLiteral("a.txt"), "x");
    project.write(QStringLiteral("c.txt"), "x");
    openProject(project.path());

    EXPECT_EQ(relativeTo(project.path(), listProjectFiles(100)),
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("b/inner.txt"), QStringLiteral("c.txt")}));
}

// A file is listed when its size is no more than the limit. An empty file has size 0, which is
// above -1 but fits a limit of 0.
TEST_F(ProjectFilesTest, a_negative_limit_lists_nothing_not_even_empty_files)
{
    TempProject project;
    project.write(QStringLiteral("empty.txt"), "");
    // The target is never created. The link's own entry has a size above 0, the length of the
    // target path, so it is missing at limit 0 and present at 4096.
    QFile::link(project.filePath(QStringLiteral("gone")), project.filePath(QStringLiteral("dangling")));
    openProject(project.path());

    EXPECT_TRUE(listProjectFiles(-1).isEmpty());
    EXPECT_EQ(relativeTo(project.path(), listProjectFiles(0)), QStringList{QStringLiteral("empty.txt")});
    EXPECT_EQ(listProjectFiles(4096).size(), 2); // and the link itself, at the size of its own entry
}

TEST_F(ProjectFilesTest, links_to_folders_are_not_entered)
{
    TempProject project;
    QTemporaryDir elsewhere;
    QFile(elsewhere.filePath(QStringLiteral("private.txt"))).open(QIODevice::WriteOnly);
    QFile::link(elsewhere.path(), project.filePath(QStringLiteral("outside")));
    // This link points back to the project itself, so a walk that followed it would come round to
    // the same files again and again.
    QFile::link(project.path(), project.filePath(QStringLiteral("loop")));
    project.write(QStringLiteral("own.txt"), "x");
    openProject(project.path());

    for (const QUrl &url : listProjectFiles(5000000) + listCurrentProjectFiles())
        EXPECT_FALSE(url.toLocalFile().contains(QStringLiteral("private.txt"))) << url.toLocalFile().toStdString();
    // The exact match also shows that the two links are not listed as entries of their own.
    EXPECT_EQ(relativeTo(project.path(), listCurrentProjectFiles()), QStringList{QStringLiteral("own.txt")});
}

// Only the file name is the sort key, not the path: `index.js` comes before `same.txt` although
// its folder `node_modules` sorts after `a` and `b`. Upper case goes first, so `Zed.md` precedes
// `apple.md`, and the two files named `same.txt` follow their folders' order. Unlike
// listProjectFiles, this listing enters `node_modules` and `vendor`, but hidden entries stay out
// here too.
TEST_F(ProjectFilesTest, current_project_files_include_dependency_folders_sorted_by_file_name)
{
    TempProject project;
    project.write(QStringLiteral("node_modules/lib/index.js"), "x");
    project.write(QStringLiteral("vendor/zeta.js"), "x");
    project.write(QStringLiteral("a/same.txt"), "1");
    project.write(QStringLiteral("b/same.txt"), "2");
    project.write(QStringLiteral("Zed.md"), "x");
    project.write(QStringLiteral("apple.md"), "x");
    project.write(QStringLiteral(".env"), "x");
    project.write(QStringLiteral(".git/config"), "x");
    project.mkdir(QStringLiteral("empty-folder"));
    openProject(project.path());

    EXPECT_EQ(
        relativeTo(project.path(), listCurrentProjectFiles()),
        (QStringList{QStringLiteral("Zed.md"), QStringLiteral("apple.md"), QStringLiteral("node_modules/lib/index.js"),
                     QStringLiteral("a/same.txt"), QStringLiteral("b/same.txt"), QStringLiteral("vendor/zeta.js")}));
}

// Only what follows the last dot counts: `notes.html.txt` is a txt file, `html` has no extension
// at all, and `xhtml` is a different one. The result is sorted by file name, so `about.html` comes
// before `page.htm` despite its folder.
TEST_F(ProjectFilesTest, html_pages_are_matched_on_the_extension_in_any_case)
{
    TempProject project;
    for (const char *name : {"Index.HTML", "page.htm", "page.xhtml", "notes.html.txt", "site/about.html", "html"})
        project.write(QString::fromLatin1(name), "<p>");
    openProject(project.path());

    EXPECT_EQ(
        relativeTo(project.path(), listCurrentProjectHTMLFiles()),
        (QStringList{QStringLiteral("Index.HTML"), QStringLiteral("site/about.html"), QStringLiteral("page.htm")}));
}

// No project is opened, since the answer depends only on the URL. A link to a folder is not
// followed and gives false, as do a missing path and a URL that is not a local file.
TEST_F(ProjectFilesTest, directory_test_reads_the_entry_itself)
{
    TempProject project;
    project.write(QStringLiteral("file.txt"), "x");
    project.mkdir(QStringLiteral("folder"));
    QFile::link(project.filePath(QStringLiteral("folder")), project.filePath(QStringLiteral("folder-link")));

    EXPECT_TRUE(urlIsDirectory(QUrl::fromLocalFile(project.filePath(QStringLiteral("folder")))));
    EXPECT_FALSE(urlIsDirectory(QUrl::fromLocalFile(project.filePath(QStringLiteral("file.txt")))));
    EXPECT_FALSE(urlIsDirectory(QUrl::fromLocalFile(project.filePath(QStringLiteral("missing")))));
    EXPECT_FALSE(urlIsDirectory(QUrl::fromLocalFile(project.filePath(QStringLiteral("folder-link")))));
    EXPECT_FALSE(urlIsDirectory(QUrl(QStringLiteral("https://example.invalid/folder/"))));
}

TEST_F(ProjectFilesTest, excluded_folder_names)
{
    // Compares the whole set, so adding or dropping a folder name fails here until this list is
    // changed as well. Order plays no part.
    EXPECT_EQ(excludedProjectFolders(),
              (QSet<QString>{QStringLiteral("vendor"), QStringLiteral("usage_logs"), QStringLiteral("__pycache__"),
                             QStringLiteral("node_modules"), QStringLiteral(".git"), QStringLiteral(".vantle")}));
}

// Each tree holds 20 files, so a walk that keeps to one root returns exactly 20 paths, all under
// the same folder. The workers only count what breaks this rule, and the main thread checks the
// count after joining them.
TEST_F(ProjectFilesTest, a_walk_on_a_worker_thread_sees_one_root_while_the_main_thread_switches)
{
    TempProject a;
    TempProject b;
    for (int i = 0; i < 20; ++i) {
        a.write(QStringLiteral("d%1/a.txt").arg(i), "a");
        b.write(QStringLiteral("d%1/b.txt").arg(i), "b");
    }
    openProject(a.path());

    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0};
    std::atomic<int> walks{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
        workers.emplace_back([&] {
            while (!stop) {
                const QList<QUrl> files = listProjectFiles(5000000);
                // For an empty list value(0) gives a default QUrl instead of failing. The loop
                // below then has nothing to check, and the size test counts the walk as bad.
                const QString first = files.value(0).toLocalFile();
                const QString root = first.startsWith(a.path()) ? a.path() : b.path();
                for (const QUrl &url : files) {
                    if (!url.toLocalFile().startsWith(root + QLatin1Char('/')))
                        ++mixed;
                }
                // Catches a walk that was cut short or ran over both trees, even if its paths
                // share a prefix.
                if (files.size() != 20)
                    ++mixed;
                ++walks;
            }
        });
    }
    // Goes on until there have been at least 200 switches and also 30 finished walks, so slow
    // workers still overlap with the switching. Switch 0 opens `b` while `a` is open, so each call
    // changes the root.
    for (int switches = 0; switches < 200 || walks < 30; ++switches)
        openProject(switches % 2 ? a.path() : b.path());
    // Must be set before the joins, or the workers would never leave their loops. The joins in
    // turn must come before the locals that the workers capture by reference are destroyed.
    stop = true;
    for (auto &worker : workers)
        worker.join();

    EXPECT_EQ(mixed, 0);
}

} // namespace

// Both listings are asked with the same limit and compared index by index, so the entries must
// have the same files in the same order as the URLs.
TEST_F(ProjectFilesTest, file_entries_follow_the_listing_with_relative_paths_and_the_dates_file_info_reads)
{
    TempProject project;
    project.write(QStringLiteral("B/inner.txt"), "x");
    project.write(QStringLiteral("a.txt"), "x");
    project.write(QStringLiteral("Z.txt"), "x");
    project.write(QStringLiteral("src/node_modules/dep.js"), "x");
    project.write(QStringLiteral("src/.git/HEAD"), "x");
    project.write(QStringLiteral("src/real/target.txt"), "x");
    // One byte over the limit of 100, so this file must be missing from both lists.
    writeSized(project.filePath(QStringLiteral("big.bin")), 101);
    QFile::link(project.filePath(QStringLiteral("src/real/target.txt")), project.filePath(QStringLiteral("shortcut")));
    QFile::link(project.filePath(QStringLiteral("gone")), project.filePath(QStringLiteral("dangling")));
    openProject(project.path());

    const QList<QUrl> urls = listProjectFiles(100);
    const QList<ProjectFileEntry> entries = listProjectFileEntries(100);

    // An ASSERT, because the loop uses one index for both lists and would read past the end of a
    // shorter one.
    ASSERT_EQ(entries.size(), urls.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const ProjectFileEntry &entry = entries.at(i);
        EXPECT_EQ(entry.path, urls.at(i).toLocalFile());
        EXPECT_EQ(entry.relative, projectRelativePath(urls.at(i))) << entry.path.toStdString();
        // Where QFileInfo has no valid date the optional must be empty, rather than hold a number
        // made from an invalid date.
        const QDateTime modified = QFileInfo(entry.path).lastModified();
        EXPECT_EQ(entry.modifiedMsecs.has_value(), modified.isValid()) << entry.path.toStdString();
        if (entry.modifiedMsecs)
            EXPECT_EQ(*entry.modifiedMsecs, modified.toMSecsSinceEpoch()) << entry.path.toStdString();
    }
    // `src/real/target.txt` is expected twice: once for the link `shortcut`, which sorts before
    // `src`, and once for the file itself.
    QStringList relative;
    for (const ProjectFileEntry &entry : entries)
        relative << entry.relative;
    // Code-unit order within a folder, a folder's files right after it, kept
    // folders never entered, a link named by its target.
    EXPECT_EQ(relative, (QStringList{"B/inner.txt", "Z.txt", "a.txt", "dangling", "src/real/target.txt",
                                     "src/real/target.txt"}));
}
