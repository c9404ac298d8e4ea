#include "extensions/SkillsStore.h"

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

class SkillsStoreTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override { projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true); }
    void TearDown() override { resetProjectRootForTesting(); }

    QStringList names(const SkillsStore &store) const
    {
        QStringList listed;
        for (const SkillFile &skill : store.skills())
            listed.append(skill.name);
        return listed;
    }

    TempProject project;
    TempProject resources;
};

TEST_F(SkillsStoreTest, lists_sorted_skills_and_seeds_roles_on_reload)
{
    resources.write(u"agent-roles/starter.md"_qs, "starter");
    for (const QString &name : {u"README.md"_qs, u"Readme.MD"_qs, u".draft.md"_qs, u"UPPER.MD"_qs, u"plain"_qs})
        project.write(u"skills/"_qs + name, "x");
    project.write(u"skills/b.md"_qs, "---\nname: beta\n---\n");
    project.write(u"skills/a.md"_qs, "---\nname: Alpha\n---\n");

    SkillsStore store(resources.path());

    EXPECT_EQ(names(store), (QStringList{u"Alpha"_qs, u"beta"_qs}));
    EXPECT_TRUE(project.exists(u".vantle/agents/starter.md"_qs)) << "a skills reload seeds the roles too";
}

TEST_F(SkillsStoreTest, a_taken_file_name_is_replaced_and_delete_stays_in_the_folder)
{
    SkillsStore store(resources.path());
    store.save(u"Deploy App"_qs, u"two\nlines"_qs, u"steps"_qs);
    EXPECT_EQ(project.read(u"skills/deploy-app.md"_qs), "---\nname: Deploy App\ndescription: two lines\n---\nsteps\n");
    store.save(u"deploy app!"_qs, u"second"_qs, u"other"_qs);
    ASSERT_EQ(store.skills().size(), 1);
    EXPECT_EQ(store.skills().first().description, u"second"_qs);

    project.write(u"outside.md"_qs, "keep");
    store.remove(SkillFile{u"../outside.md"_qs, {}, {}, {}});
    EXPECT_TRUE(project.exists(u"outside.md"_qs));
    store.remove(store.skills().first());
    EXPECT_TRUE(store.skills().isEmpty());
}

TEST_F(SkillsStoreTest, a_linked_skills_folder_is_neither_read_nor_written)
{
    TempProject outside;
    outside.write(u"theirs.md"_qs, "---\nname: Theirs\n---\n");
    HostileProject hostile(project.path());
    ASSERT_TRUE(hostile.link(u"skills"_qs, outside.path()));
    SkillsStore store(resources.path());
    EXPECT_TRUE(store.skills().isEmpty());
    store.save(u"Planted"_qs, {}, u"x"_qs);
    EXPECT_FALSE(QFile::exists(outside.filePath(u"planted.md"_qs)));
}

} // namespace
} // namespace vantle::test
