/*
 * Checks which URLs are accepted as notebooks and how a notebook lying in an Inbox folder is moved
 * into a project. Real files in temporary folders back the tests, so they can look at both ends of
 * a move: the returned URL, the content that arrived and whether the source is gone. A refused or
 * failed move returns an empty result and leaves the source in place.
 */
#include "core/AppRouter.h"

#include "support/TempProject.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace vantle::test {
namespace {

TEST(OpenedNotebookTest, only_local_files_ending_in_ipynb_in_any_case_are_notebooks)
{
    TempProject folder;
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
    // The right ending is not enough: a remote URL is refused.
    EXPECT_FALSE(OpenedNotebook::fromURL(QUrl(u"https://example.com/a.ipynb"_qs)));
}

TEST(OpenedNotebookTest, a_file_from_an_inbox_moves_into_the_project_under_the_next_free_name)
{
    TempProject project;
    TempProject elsewhere;
    // Both a.ipynb and a-2.ipynb are taken, so the incoming a.ipynb has to become a-3.ipynb
    // without overwriting either.
    project.write(u"a.ipynb"_qs, "old a");
    project.write(u"a-2.ipynb"_qs, "old a-2");
    project.write(u"B.IPYNB"_qs, "old B");
    // The Inbox may lie at any depth; what counts here is the folder directly holding the file.
    elsewhere.write(u"deep/Inbox/a.ipynb"_qs, "new a");
    elsewhere.write(u"Inbox/B.IPYNB"_qs, "new B");
    elsewhere.write(u"Inbox/fresh.ipynb"_qs, "fresh");

    const auto a = OpenedNotebook::moveOutOfInbox(QUrl::fromLocalFile(elsewhere.filePath(u"deep/Inbox/a.ipynb"_qs)),
                                                  project.path());
    EXPECT_EQ(a, QUrl::fromLocalFile(project.filePath(u"a-3.ipynb"_qs)));
    EXPECT_EQ(project.read(u"a-3.ipynb"_qs), "new a");
    EXPECT_FALSE(elsewhere.exists(u"deep/Inbox/a.ipynb"_qs)) << "moved, not copied";
    EXPECT_EQ(project.read(u"a.ipynb"_qs), "old a");
    EXPECT_EQ(project.read(u"a-2.ipynb"_qs), "old a-2");

    const auto b
        = OpenedNotebook::moveOutOfInbox(QUrl::fromLocalFile(elsewhere.filePath(u"Inbox/B.IPYNB"_qs)), project.path());
    // The number goes before the ending, and the renamed file gets its ending in lower case:
    // B.IPYNB becomes B-2.ipynb.
    EXPECT_EQ(b, QUrl::fromLocalFile(project.filePath(u"B-2.ipynb"_qs)));
    EXPECT_EQ(project.read(u"B.IPYNB"_qs), "old B");

    const auto fresh = OpenedNotebook::moveOutOfInbox(QUrl::fromLocalFile(elsewhere.filePath(u"Inbox/fresh.ipynb"_qs)),
                                                      project.path());
    EXPECT_EQ(fresh, QUrl::fromLocalFile(project.filePath(u"fresh.ipynb"_qs)));
}

TEST(OpenedNotebookTest, folders_not_named_exactly_inbox_keep_their_files)
{
    TempProject project;
    TempProject elsewhere;
    // One name differs in case alone, the other merely ends in Inbox; neither matches.
    for (const QString &path : {u"inbox/a.ipynb"_qs, u"MyInbox/a.ipynb"_qs}) {
        elsewhere.write(path, "x");
        EXPECT_FALSE(OpenedNotebook::moveOutOfInbox(QUrl::fromLocalFile(elsewhere.filePath(path)), project.path()));
        EXPECT_TRUE(elsewhere.exists(path));
    }
    EXPECT_FALSE(project.exists(u"a.ipynb"_qs));
}

TEST(OpenedNotebookTest, a_failed_move_leaves_the_file_where_it_is)
{
    TempProject elsewhere;
    elsewhere.write(u"Inbox/a.ipynb"_qs, "x");
    const QUrl url = QUrl::fromLocalFile(elsewhere.filePath(u"Inbox/a.ipynb"_qs));
    // The target folder does not exist, which makes the move itself fail although the source
    // qualifies.
    EXPECT_FALSE(OpenedNotebook::moveOutOfInbox(url, elsewhere.filePath(u"missing/project"_qs)));
    EXPECT_TRUE(elsewhere.exists(u"Inbox/a.ipynb"_qs));
}

} // namespace
} // namespace vantle::test
