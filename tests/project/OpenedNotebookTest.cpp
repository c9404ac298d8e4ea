/*
 * Checks how a file handed to the app becomes an opened notebook. A local .ipynb file opens where
 * it lies, unless it lies under the app's own inbox, in which case it is first moved into the
 * current project. moveOutOfInbox takes the project and inbox as arguments and gives nothing when
 * it moved nothing; fromURL finds both from process-wide state. The name must never overwrite a
 * project file, and a failed move must leave the source in place.
 */
#include "project/AppRouter.h"

#include "platform/AppPaths.h"
#include "project/ProjectStore.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"

#include <QDir>
#include <QFile>

#include <QUrl>
#include <gtest/gtest.h>

namespace vantle::test {
namespace {

TEST(OpenedNotebookTest, only_local_files_ending_in_ipynb_in_any_case_are_notebooks)
{
    TempProject folder;
    // Only the last ending counts, whatever its case: "notes.ipynb.txt" is a text file although
    // .ipynb occurs in it.
    const std::pair<QString, bool> names[] = {
        {u"notes.ipynb"_qs, true},      {u"notes.IPYNB"_qs, true}, {u"notes.Ipynb"_qs, true},
        {u"notes.ipynb.txt"_qs, false}, {u"notes"_qs, false},
    };
    for (const auto &[name, accepted] : names) {
        folder.write(name, "{}");
        const auto opened = OpenedNotebook::fromURL(QUrl::fromLocalFile(folder.filePath(name)));
        EXPECT_EQ(opened.has_value(), accepted) << name.toStdString();
        if (opened) {
            EXPECT_TRUE(opened->scoped);
            EXPECT_EQ(opened->url, QUrl::fromLocalFile(folder.filePath(name)));
        }
    }
    // The path ends in .ipynb, but a web address is not a local file and is turned down for that.
    EXPECT_FALSE(OpenedNotebook::fromURL(QUrl(u"https://example.com/a.ipynb"_qs)));
}

TEST(OpenedNotebookTest, a_file_from_the_inbox_moves_into_the_project_under_the_next_free_name)
{
    TempProject project;
    TempProject app;
    // Two temporary folders keep source and target apart, so it can be seen on both sides that a
    // file left one and arrived in the other.
    const QString inbox = app.filePath(u"Inbox"_qs);
    project.write(u"a.ipynb"_qs, "old a");
    project.write(u"a-2.ipynb"_qs, "old a-2");
    project.write(u"B.IPYNB"_qs, "old B");
    app.write(u"Inbox/deep/a.ipynb"_qs, "new a");
    app.write(u"Inbox/B.IPYNB"_qs, "new B");
    app.write(u"Inbox/fresh.ipynb"_qs, "fresh");

    // The file lies one folder below the inbox, which still counts as inside. a.ipynb and
    // a-2.ipynb are taken, so numbering, which starts at 2, arrives at a-3.ipynb.
    const auto a = OpenedNotebook::moveOutOfInbox(QUrl::fromLocalFile(app.filePath(u"Inbox/deep/a.ipynb"_qs)),
                                                  project.path(), inbox);
    EXPECT_EQ(a, QUrl::fromLocalFile(project.filePath(u"a-3.ipynb"_qs)));
    EXPECT_EQ(project.read(u"a-3.ipynb"_qs), "new a");
    EXPECT_FALSE(app.exists(u"Inbox/deep/a.ipynb"_qs)) << "moved, not copied";
    EXPECT_EQ(project.read(u"a.ipynb"_qs), "old a");
    EXPECT_EQ(project.read(u"a-2.ipynb"_qs), "old a-2");

    const auto b = OpenedNotebook::moveOutOfInbox(QUrl::fromLocalFile(app.filePath(u"Inbox/B.IPYNB"_qs)),
                                                  project.path(), inbox);
    // A numbered name gets a lower-case .ipynb whatever the ending was, so B.IPYNB becomes
    // B-2.ipynb.
    EXPECT_EQ(b, QUrl::fromLocalFile(project.filePath(u"B-2.ipynb"_qs)));
    EXPECT_EQ(project.read(u"B.IPYNB"_qs), "old B");

    const auto fresh = OpenedNotebook::moveOutOfInbox(QUrl::fromLocalFile(app.filePath(u"Inbox/fresh.ipynb"_qs)),
                                                      project.path(), inbox);
    EXPECT_EQ(fresh, QUrl::fromLocalFile(project.filePath(u"fresh.ipynb"_qs)));
}

TEST(OpenedNotebookTest, folders_other_than_the_inbox_keep_their_files)
{
    TempProject project;
    TempProject elsewhere;
    const QString inbox = elsewhere.filePath(u"app/Inbox"_qs);
    elsewhere.mkdir(u"app/Inbox"_qs);
    // The link makes elsewhere/Inbox lead to elsewhere/app. A file written through it really lies
    // in app, one level above the inbox, so the decision must rest on where the path leads and not
    // on a folder being called Inbox.
    ASSERT_TRUE(QFile::link(elsewhere.filePath(u"app"_qs), elsewhere.filePath(u"Inbox"_qs)));
    // A folder of the user's named like it, one beside it with the same
    // beginning, and a link named Inbox that leads to the inbox's parent.
    for (const QString &path : {u"Mail/Inbox/a.ipynb"_qs, u"inbox/a.ipynb"_qs, u"MyInbox/a.ipynb"_qs,
                                u"app/Inbox2/a.ipynb"_qs, u"Inbox/a.ipynb"_qs}) {
        elsewhere.write(path, "x");
        EXPECT_FALSE(
            OpenedNotebook::moveOutOfInbox(QUrl::fromLocalFile(elsewhere.filePath(path)), project.path(), inbox))
            << path.toStdString();
        EXPECT_TRUE(elsewhere.exists(path)) << path.toStdString();
    }
    EXPECT_FALSE(project.exists(u"a.ipynb"_qs));
}

TEST(OpenedNotebookTest, a_users_file_in_a_folder_named_inbox_opens_in_place)
{
    TempProject project;
    TempProject mail;
    vantle::test::TestProjectStore projectStore;
    // fromURL is not told the project, so the current root has to be set before it is called.
    projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    mail.write(u"Inbox/report.ipynb"_qs, "{}");
    QDir().mkpath(AppPaths::inboxDir());
    const QString handed = AppPaths::inboxDir() + u"/handed.ipynb"_qs;
    QFile file(handed);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.close();

    const auto own = OpenedNotebook::fromURL(QUrl::fromLocalFile(mail.filePath(u"Inbox/report.ipynb"_qs)));
    const auto fromInbox = OpenedNotebook::fromURL(QUrl::fromLocalFile(handed));
    // Put back before the first ASSERT, because a failing ASSERT leaves the test at once and would
    // otherwise leave the root pointing at a temporary folder.
    resetProjectRootForTesting();

    ASSERT_TRUE(own);
    EXPECT_EQ(own->url, QUrl::fromLocalFile(mail.filePath(u"Inbox/report.ipynb"_qs)));
    EXPECT_TRUE(mail.exists(u"Inbox/report.ipynb"_qs));
    EXPECT_FALSE(project.exists(u"report.ipynb"_qs));
    ASSERT_TRUE(fromInbox);
    // The result names the new place: the address handed in no longer leads to a file after the
    // move.
    EXPECT_EQ(fromInbox->url, QUrl::fromLocalFile(project.filePath(u"handed.ipynb"_qs)));
    EXPECT_FALSE(QFile::exists(handed));
}

TEST(OpenedNotebookTest, a_failed_move_leaves_the_file_where_it_is)
{
    TempProject app;
    app.write(u"Inbox/a.ipynb"_qs, "x");
    const QUrl url = QUrl::fromLocalFile(app.filePath(u"Inbox/a.ipynb"_qs));
    // The target's parent folder does not exist, so the move fails. The caller gets no value, and
    // the user's only copy stays.
    EXPECT_FALSE(OpenedNotebook::moveOutOfInbox(url, app.filePath(u"missing/project"_qs), app.filePath(u"Inbox"_qs)));
    EXPECT_TRUE(app.exists(u"Inbox/a.ipynb"_qs));
}

} // namespace
} // namespace vantle::test
