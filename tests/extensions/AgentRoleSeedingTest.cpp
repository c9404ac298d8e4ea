#include "extensions/AgentRoleSeeding.h"

#include "support/HostileProject.h"
#include "support/TempProject.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace vantle::test {
namespace {

// A resource folder holding "agent-roles" with the given files, and a fresh project.
class AgentRoleSeedingTest : public ::testing::Test
{
protected:
    void addResource(const QString &name, const QByteArray &content = "---\nname: r\n---\nbody\n")
    {
        resources.write(u"agent-roles/"_qs + name, content);
    }
    void seed() { seedBundledAgentRoles(project.path(), resources.path()); }
    QString ledger() const { return QString::fromUtf8(project.read(u".vantle/seeded-agent-roles.txt"_qs)); }
    QStringList roleFiles() const
    {
        return QDir(project.filePath(u".vantle/agents"_qs)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    TempProject resources;
    TempProject project;
};

TEST_F(AgentRoleSeedingTest, a_fresh_project_gets_every_role_once_with_a_sorted_ledger)
{
    for (const QString &name :
         {u"reviewer.md"_qs, u"Architect.MD"_qs, u"README.md"_qs, u"notes.txt"_qs, u"planner.md"_qs, u"readme.MD"_qs})
        addResource(name);

    seed();

    EXPECT_EQ(roleFiles(), (QStringList{u"Architect.MD"_qs, u"planner.md"_qs, u"reviewer.md"_qs}));
    EXPECT_EQ(ledger(), u"Architect.MD\nplanner.md\nreviewer.md"_qs) << "sorted, no final line feed";
    EXPECT_EQ(project.read(u".vantle/agents/planner.md"_qs), resources.read(u"agent-roles/planner.md"_qs));

    // Deleted by hand: never copied again. Shipped later: arrives.
    QFile::remove(project.filePath(u".vantle/agents/planner.md"_qs));
    addResource(u"tester.md"_qs);
    seed();
    EXPECT_EQ(roleFiles(), (QStringList{u"Architect.MD"_qs, u"reviewer.md"_qs, u"tester.md"_qs}));
    EXPECT_EQ(ledger(), u"Architect.MD\nplanner.md\nreviewer.md\ntester.md"_qs);
}

TEST_F(AgentRoleSeedingTest, the_ledger_decides_what_counts_as_seeded)
{
    addResource(u"a.md"_qs);
    addResource(u"b.md"_qs);
    addResource(u"c.md"_qs);
    // Line endings of every kind; a name differing in case or by a trailing
    // blank is another name; a role no longer shipped stays recorded.
    project.write(u".vantle/seeded-agent-roles.txt"_qs, u"a.md\r\nB.md\vc.md \u2028gone.md\r"_qs.toUtf8());
    project.write(u".vantle/agents/b.md"_qs, "mine");

    seed();

    EXPECT_EQ(roleFiles(), (QStringList{u"b.md"_qs, u"c.md"_qs}));
    EXPECT_EQ(project.read(u".vantle/agents/b.md"_qs), "mine") << "an existing file is never overwritten";
    EXPECT_EQ(ledger(), u"B.md\na.md\nb.md\nc.md\nc.md \ngone.md"_qs);

    // Without its ledger a project gets only the missing roles back.
    QFile::remove(project.filePath(u".vantle/seeded-agent-roles.txt"_qs));
    QFile::remove(project.filePath(u".vantle/agents/c.md"_qs));
    project.write(u".vantle/agents/a.md"_qs, "kept");
    seed();
    EXPECT_EQ(project.read(u".vantle/agents/a.md"_qs), "kept");
    EXPECT_TRUE(project.exists(u".vantle/agents/c.md"_qs));
    EXPECT_EQ(ledger(), u"a.md\nb.md\nc.md"_qs);
}

TEST_F(AgentRoleSeedingTest, no_resource_folder_writes_nothing)
{
    seed();
    EXPECT_FALSE(project.exists(u".vantle"_qs));
    QDir(resources.filePath(u"agent-roles"_qs)).mkpath(u"."_qs);
    seed();
    EXPECT_TRUE(project.exists(u".vantle/seeded-agent-roles.txt"_qs)) << "an empty set still writes the ledger";
    EXPECT_EQ(ledger(), QString());
}

TEST_F(AgentRoleSeedingTest, linked_folders_of_a_cloned_project_are_never_written_through)
{
    addResource(u"reviewer.md"_qs);
    TempProject outside;
    for (const QString &linked : {u".vantle"_qs, u".vantle/agents"_qs}) {
        TempProject cloned;
        HostileProject hostile(cloned.path());
        if (linked == u".vantle/agents")
            cloned.mkdir(u".vantle"_qs);
        ASSERT_TRUE(hostile.link(linked, outside.path()));
        seedBundledAgentRoles(cloned.path(), resources.path());
        EXPECT_TRUE(QDir(outside.path()).isEmpty()) << linked.toStdString();
    }
}

} // namespace
} // namespace vantle::test
