#include "extensions/AgentRoleStore.h"

#include "project/ProjectRoot.h"
#include "project/ProjectStore.h"
#include "support/HostileProject.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

namespace vantle::test {
namespace {

QStringList roleFileNames(const QList<AgentRoleFile> &roles)
{
    QStringList names;
    for (const AgentRoleFile &role : roles)
        names.append(role.fileName);
    return names;
}

// A store on a temporary project, seeding from a resource folder without roles.
class AgentRoleStoreTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override { projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true); }
    void TearDown() override { resetProjectRootForTesting(); }

    QStringList filesOnDisk() const
    {
        return QDir(project.filePath(u".vantle/agents"_qs)).entryList(QDir::Files, QDir::Name);
    }

    TempProject project;
    TempProject noRoles;
};

TEST_F(AgentRoleStoreTest, lists_markdown_files_only_sorted_by_name)
{
    for (const QString &name :
         {u"b.md"_qs, u"A.md"_qs, u"c.txt"_qs, u".hidden.md"_qs, u"README.md"_qs, u"readme.md"_qs, u"notes.MD"_qs})
        project.write(u".vantle/agents/"_qs + name, "text");
    project.mkdir(u".vantle/agents/dir.md"_qs);
    project.write(u".vantle/agents/latin1.md"_qs, "caf\xe9");
    // The same name in two letter cases keeps the listing order.
    project.write(u".vantle/agents/m1.md"_qs, "---\nname: Same\n---\n");
    project.write(u".vantle/agents/m2.md"_qs, "---\nname: same\n---\n");

    AgentRoleStore store(noRoles.path());

    EXPECT_EQ(roleFileNames(store.roles()), (QStringList{u"A.md"_qs, u"b.md"_qs, u"m1.md"_qs, u"m2.md"_qs}));
}

TEST_F(AgentRoleStoreTest, a_fifo_or_a_link_is_not_read)
{
    TempProject outside;
    outside.write(u"secret.md"_qs, "---\nname: Outside\n---\n");
    HostileProject hostile(project.path());
    ASSERT_TRUE(hostile.fifo(u".vantle/agents/blocking.md"_qs));
    ASSERT_TRUE(hostile.link(u".vantle/agents/linked.md"_qs, outside.filePath(u"secret.md"_qs)));
    project.write(u".vantle/agents/real.md"_qs, "real");

    QList<AgentRoleFile> roles;
    ASSERT_TRUE(hostile.returnsWithin(30000, [&] { roles = AgentRoleStore(noRoles.path()).roles(); }));
    EXPECT_EQ(roleFileNames(roles), QStringList{u"real.md"_qs});

    // A linked roles folder pulls nothing in and takes no writes.
    TempProject cloned;
    HostileProject linked(cloned.path());
    ASSERT_TRUE(linked.link(u".vantle"_qs, outside.path()));
    projectStore.setCurrentRoot(QUrl::fromLocalFile(cloned.path()), true);
    AgentRoleStore store(noRoles.path());
    outside.write(u"agents/planted.md"_qs, "planted");
    store.reload();
    EXPECT_TRUE(store.roles().isEmpty());
    store.save(u"Writer"_qs, u"d"_qs, u"b"_qs);
    EXPECT_FALSE(QFile::exists(outside.filePath(u"agents/writer.md"_qs)));
}

TEST_F(AgentRoleStoreTest, saves_rename_in_place_and_deletes)
{
    AgentRoleStore store(noRoles.path());
    store.save(u"Code Reviewer"_qs, QString(), u"Review every diff."_qs);
    ASSERT_EQ(filesOnDisk(), QStringList{u"code-reviewer.md"_qs});
    ASSERT_EQ(store.roles().size(), 1);
    EXPECT_EQ(store.roles().first().description, u"Review every diff."_qs) << "the second fallback";

    store.save(u"Reviewer"_qs, u"Reads diffs"_qs, u"Be kind."_qs, u"code-reviewer.md"_qs);
    EXPECT_EQ(filesOnDisk(), QStringList{u"code-reviewer.md"_qs});
    EXPECT_EQ(store.roles().first().name, u"Reviewer"_qs);

    // A new role whose file name is taken replaces that file.
    store.save(u"reviewer!"_qs, u"new"_qs, u"x"_qs);
    store.save(u"code reviewer"_qs, u"replaced"_qs, u"y"_qs);
    EXPECT_EQ(filesOnDisk(), (QStringList{u"code-reviewer.md"_qs, u"reviewer.md"_qs}));
    EXPECT_EQ(store.roles().at(0).description, u"replaced"_qs);

    // Only a plain name inside the folder is removed.
    project.write(u"keep.md"_qs, "keep");
    store.remove(AgentRoleFile{u"../../keep.md"_qs, {}, {}, {}});
    EXPECT_TRUE(project.exists(u"keep.md"_qs));

    const AgentRoleFile gone = store.roles().at(1);
    QFile::remove(project.filePath(u".vantle/agents/"_qs + gone.fileName));
    store.remove(gone);
    EXPECT_EQ(roleFileNames(store.roles()), QStringList{u"code-reviewer.md"_qs});
}

TEST_F(AgentRoleStoreTest, every_reload_seeds_and_without_a_project_the_default_folder_is_used)
{
    TempProject resources;
    resources.write(u"agent-roles/starter.md"_qs, "---\nname: Starter\ndescription: ships\n---\nHi\n");
    resetProjectRootForTesting();
    const QString defaultRoot = currentProjectRootPath();
    ASSERT_FALSE(defaultRoot.isEmpty());

    AgentRoleStore store(resources.path());
    ASSERT_EQ(store.roles().size(), 1);
    EXPECT_EQ(store.roles().first().name, u"Starter"_qs);
    EXPECT_TRUE(QFile::exists(defaultRoot + u"/.vantle/agents/starter.md"_qs));
    store.save(u"Mine"_qs, u"d"_qs, u"b"_qs);
    EXPECT_TRUE(QFile::exists(defaultRoot + u"/.vantle/agents/mine.md"_qs));
}

} // namespace
} // namespace vantle::test
