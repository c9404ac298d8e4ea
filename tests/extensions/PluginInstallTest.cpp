/*
 * Here a plugin preview is installed into a temporary project, and the tests compare what lands on
 * disk and in the stores. Previews are built by hand, so only support files are fetched, from a
 * fake GitHub. Skills go to skills/, agents to .vantle/agents/, hooks into the HookStore, and a
 * JSON record of the whole install to .vantle/plugins/. The installer returns a list of notes, and
 * the tests check these as closely as the files, because a failed step is reported there while the
 * rest of the install goes on.
 */
#include "extensions/PluginInstaller.h"

#include "project/ProjectStore.h"
#include "extensions/AgentRoleFile.h"
#include "extensions/AgentRoleStore.h"
#include "extensions/HookStore.h"
#include "extensions/SkillFile.h"
#include "extensions/SkillsStore.h"
#include "config/AccountScope.h"
#include "platform/UserDefaults.h"
#include "support/FakeGitHub.h"
#include "support/HostileProject.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QUrl>
#include <gtest/gtest.h>

namespace vantle::test {
namespace {

const QString Sha = QString::fromLatin1(FakeGitHub::Sha);

// Description and content are derived from the name, so a test can spell out the expected file:
// "Plain" gives "Plain does things" and "Plain body\n".
PluginItem item(PluginItemKind kind, const QString &name, const QString &path, bool selected = true)
{
    PluginItem made;
    made.kind = kind;
    made.name = name;
    made.path = path;
    made.description = name + u" does things"_qs;
    made.content = name + u" body\n"_qs;
    made.selected = selected;
    return made;
}

class PluginInstallTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override
    {
        ASSERT_TRUE(github.listen());
        github.addRepo(u"o"_qs, u"plugin"_qs);
        github.addFile(u"o"_qs, u"plugin"_qs, u"skills/pdf/scripts/fill.py"_qs, "print('fill')\n");
        github.addFile(u"o"_qs, u"plugin"_qs, u"skills/pdf/reference.md"_qs, "# Reference\n");
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        // The hook list lives in the defaults, not in the temporary project, so it has to be
        // cleared by hand here and again in TearDown.
        scopedDefaults().remove(QString::fromLatin1(HookStore::kList));
        // The store member was constructed before SetUp ran and may hold what was saved then.
        // Loading again after the key is removed empties it.
        hooks.load();
    }
    void TearDown() override
    {
        resetProjectRootForTesting();
        scopedDefaults().remove(QString::fromLatin1(HookStore::kList));
    }

    // The items in the preview are what the record describes; the items to install are passed to
    // install() separately.
    PluginPreview previewOf(const QList<PluginItem> &items, const QString &subpath = {})
    {
        PluginPreview preview;
        preview.ref = *RepoRef::parse(u"o/plugin"_qs);
        preview.ref.subpath = subpath;
        preview.commitSHA = Sha;
        preview.items = items;
        return preview;
    }

    // The folder in the repository is "pdf" while the name is "PDF Tools", which keeps source
    // paths and installed paths apart in the checks. Each support file has its source path, its
    // path inside the skill and its size in bytes: "print('fill')\n" is 14.
    PluginItem pdfSkill()
    {
        PluginItem pdf = item(PluginItemKind::skill, u"PDF Tools"_qs, u"skills/pdf/SKILL.md"_qs);
        pdf.supportFiles = {{u"skills/pdf/scripts/fill.py"_qs, u"scripts/fill.py"_qs, 14},
                            {u"skills/pdf/reference.md"_qs, u"reference.md"_qs, 12}};
        return pdf;
    }

    // Only the target folder changes with root. The stores stay those of the fixture, so an
    // install into another root still uses the same hook list.
    QStringList install(const PluginPreview &preview, const QList<PluginItem> &items, const QString &root = {})
    {
        const GitHubReader reader(network, GitHubHosts{github.apiBase(), github.rawBase(), u"github.com"_qs}, {});
        return QCoro::waitFor(PluginInstaller::install(
            reader, preview, items, {root.isEmpty() ? project.path() : root, &skills, &roles, &hooks}));
    }

    static QString today() { return QDate::currentDate().toString(u"yyyy-MM-dd"_qs); }

    FakeGitHub github;
    QNetworkAccessManager network;
    TempProject project;
    // Must be declared before the two stores below, which take its path when they are constructed.
    // The same goes for accountScope and hooks.
    TempProject resources;
    SkillsStore skills{resources.path()};
    AgentRoleStore roles{resources.path()};
    AccountScope accountScope;
    HookStore hooks{accountScope};
};

TEST_F(PluginInstallTest, a_skill_with_support_files_an_agent_and_a_hook_are_written_with_their_footers)
{
    const QList<PluginItem> items{pdfSkill(), item(PluginItemKind::skill, u"Plain"_qs, u"skills/plain/SKILL.md"_qs),
                                  item(PluginItemKind::agent, u"Code Reviewer"_qs, u"agents/reviewer.md"_qs),
                                  item(PluginItemKind::hookPrompt, u"Remind"_qs, u"hooks/remind.md"_qs)};
    const QStringList notes = install(previewOf(items), items);
    // Only the skill with support files gets a note, even on full success; the other three items
    // are silent.
    EXPECT_EQ(notes, QStringList{u"PDF Tools: 2/2 support files"_qs});

    EXPECT_EQ(project.read(u"skills/PDF Tools/scripts/fill.py"_qs), "print('fill')\n");
    EXPECT_EQ(project.read(u"skills/PDF Tools/reference.md"_qs), "# Reference\n");
    // Downloaded scripts must not gain an execute bit for owner, group or others.
    EXPECT_FALSE(QFileInfo(project.filePath(u"skills/PDF Tools/scripts/fill.py"_qs)).permissions()
                 & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));

    // Footers show the first seven characters of the commit, while the install record holds all
    // forty.
    const QString attribution = u"\n\n---\n_Installed from github.com/o/plugin @ 0123456 on "_qs + today() + u"._"_qs;
    const QString supportFooter
        = u"\n\n---\n_This skill's files (scripts, data, references) are installed in `skills/PDF Tools/`. Paths "
          "above are relative to that folder, and any `${CLAUDE_PLUGIN_ROOT}/…/skills/PDF Tools/` prefix means the "
          "same folder — e.g. run `python skills/PDF Tools/scripts/<script>.py <args>` from the project root._"_qs;
    // The prompt file takes a slug, "pdf-tools.md", but the folder for support files keeps the
    // name "PDF Tools". After the body comes the footer about that folder, then the attribution.
    // "Plain" has no support files and gets the attribution alone.
    const SkillFile pdf{u"pdf-tools.md"_qs, u"PDF Tools"_qs, u"PDF Tools does things"_qs,
                        u"PDF Tools body\n"_qs + supportFooter + attribution};
    EXPECT_EQ(QString::fromUtf8(project.read(u"skills/pdf-tools.md"_qs)), pdf.serialized());
    const SkillFile plain{u"plain.md"_qs, u"Plain"_qs, u"Plain does things"_qs, u"Plain body\n"_qs + attribution};
    EXPECT_EQ(QString::fromUtf8(project.read(u"skills/plain.md"_qs)), plain.serialized());
    const AgentRoleFile reviewer{u"code-reviewer.md"_qs, u"Code Reviewer"_qs, u"Code Reviewer does things"_qs,
                                 u"Code Reviewer body\n"_qs + attribution};
    EXPECT_EQ(QString::fromUtf8(project.read(u".vantle/agents/code-reviewer.md"_qs)), reviewer.render());
    EXPECT_EQ(skills.skills().size(), 2) << "the store was reloaded";

    ASSERT_EQ(hooks.hooks().size(), 1);
    // A hook's prompt is stored as the bare body, without any footer, since the whole text is the
    // prompt.
    EXPECT_EQ(hooks.hooks().first().prompt, u"Remind body\n"_qs);
    EXPECT_EQ(hooks.hooks().first().event, HookEvent::afterAgentReply);
    EXPECT_TRUE(hooks.hooks().first().enabled);

    const QString firstId = hooks.hooks().first().id;
    // The same items again: the hook from the first run must be recognised and updated under its
    // old id.
    install(previewOf(items), items);
    ASSERT_EQ(hooks.hooks().size(), 1) << "a reinstall replaces its hook, never adds a second";
    EXPECT_EQ(hooks.hooks().first().id, firstId);
    EXPECT_EQ(hooks.hooks().first().prompt, u"Remind body\n"_qs);
}

TEST_F(PluginInstallTest, a_hook_of_the_users_with_the_plugins_hook_name_is_kept_as_it_is)
{
    // Has an id of its own and shares only the name with the plugin's hook. It is switched off and
    // worded differently, so any overwrite would show in the comparison.
    Hook mine = Hook::made();
    mine.name = u"Remind"_qs;
    mine.prompt = u"my own reminder"_qs;
    mine.enabled = false;
    hooks.upsert(mine);
    const QList<PluginItem> items{item(PluginItemKind::hookPrompt, u"Remind"_qs, u"hooks/remind.md"_qs)};

    const QStringList notes = install(previewOf(items), items);
    ASSERT_EQ(hooks.hooks().size(), 1);
    EXPECT_EQ(hooks.hooks().first(), mine);
    EXPECT_EQ(notes, QStringList{u"Remind: you already have a hook of this name; yours was kept and the plugin's hook "
                                 "was not added."_qs});

    // The plugin's own hook, switched off by the user, stays off through a reinstall.
    hooks.remove(mine.id);
    // With the user's hook gone the name is free, and this run adds the plugin's own hook.
    install(previewOf(items), items);
    ASSERT_EQ(hooks.hooks().size(), 1);
    Hook installed = hooks.hooks().first();
    installed.enabled = false;
    hooks.upsert(installed);
    // No note this time: the installed hook must not be mistaken for one the user wrote, even
    // after the user has changed it.
    EXPECT_TRUE(install(previewOf(items), items).isEmpty());
    EXPECT_EQ(hooks.hooks(), QList<Hook>{installed});
}

TEST_F(PluginInstallTest, two_skills_whose_names_make_one_file_name_are_both_kept)
{
    // Both names give the slug "lint". The second file gets "-2" instead of replacing the first.
    const QList<PluginItem> items{item(PluginItemKind::skill, u"Lint"_qs, u"skills/lint/SKILL.md"_qs),
                                  item(PluginItemKind::skill, u"lint"_qs, u"extra/lint/SKILL.md"_qs)};
    install(previewOf(items), items);
    EXPECT_TRUE(QFile::exists(project.filePath(u"skills/lint.md"_qs)));
    EXPECT_TRUE(QFile::exists(project.filePath(u"skills/lint-2.md"_qs)));
    EXPECT_EQ(skills.skills().size(), 2);
}

TEST_F(PluginInstallTest, the_record_is_byte_exact_and_names_every_item)
{
    PluginItem excluded = item(PluginItemKind::hookExcluded, u"check"_qs, u"hooks/check.sh"_qs);
    excluded.excludeReason = u"Executable script, not a prompt — never auto-imported."_qs;
    // One item for each status: selected, not selected, and excluded. The excluded one is still
    // marked as selected, so its kind alone has to keep it out.
    const QList<PluginItem> all{item(PluginItemKind::skill, u"Lint"_qs, u"skills/lint/SKILL.md"_qs),
                                item(PluginItemKind::agent, u"Helper"_qs, u"agents/helper.md"_qs, false), excluded};
    const PluginPreview preview = previewOf(all, u"plugins/My Plugin"_qs);
    EXPECT_TRUE(install(preview, all).isEmpty());

    // Keys stand in alphabetical order with four spaces of indent, as QJsonDocument writes them.
    // "reason" appears only on the excluded item, "source" leaves out the subpath, and the text
    // ends with a newline.
    const QByteArray expected = R"({
    "commit": "0123456789abcdef0123456789abcdef01234567",
    "installedAt": ")" + today().toLatin1()
                                + R"(",
    "items": [
        {
            "name": "Lint",
            "sourcePath": "skills/lint/SKILL.md",
            "status": "installed",
            "type": "skill"
        },
        {
            "name": "Helper",
            "sourcePath": "agents/helper.md",
            "status": "skipped",
            "type": "agent"
        },
        {
            "name": "check",
            "reason": "Executable script, not a prompt — never auto-imported.",
            "sourcePath": "hooks/check.sh",
            "status": "excluded",
            "type": "hook"
        }
    ],
    "source": "github.com/o/plugin",
    "version": 1
}
)";
    // The file name joins owner, repository and subpath: "plugins/My Plugin" becomes
    // "plugins-my-plugin". Only the subpath is lowered and slugged; owner and repository keep
    // their case, as the "Owner-Repo.json" check shows.
    EXPECT_EQ(project.read(u".vantle/plugins/o-plugin-plugins-my-plugin.json"_qs), expected);
    EXPECT_FALSE(project.exists(u".vantle/agents/helper.md"_qs)) << "unselected";
    EXPECT_TRUE(hooks.hooks().isEmpty()) << "an excluded item is never installed";
    EXPECT_EQ(PluginInstaller::recordFileName(*RepoRef::parse(u"Owner/Repo"_qs)), u"Owner-Repo.json"_qs);
}

TEST_F(PluginInstallTest, failed_downloads_and_writes_are_noted_never_silent)
{
    PluginItem pdf = pdfSkill();
    // The fake repository has no such file, so its download fails and the count drops to 2 of 3.
    // The other two files must still arrive.
    pdf.supportFiles.append({u"skills/pdf/gone.bin"_qs, u"gone.bin"_qs, 3});
    project.mkdir(u".vantle/agents/code-reviewer.md"_qs); // a folder where the file should go
    const QList<PluginItem> items{pdf, item(PluginItemKind::agent, u"Code Reviewer"_qs, u"agents/reviewer.md"_qs)};
    const QStringList notes = install(previewOf(items), items);
    EXPECT_EQ(notes, (QStringList{u"PDF Tools: 2/3 support files"_qs, u"Code Reviewer: could not be written"_qs}));
    // The record is written despite both failures. This looks only for some item marked as
    // installed.
    EXPECT_TRUE(QString::fromUtf8(project.read(u".vantle/plugins/o-plugin.json"_qs)).contains(u"\"installed\""_qs));
}

TEST_F(PluginInstallTest, hostile_names_and_links_write_nothing_outside_the_skill_folder)
{
    TempProject outside;
    // A folder named ".." would leave skills/, so the slug fallback "skill" is used. The first
    // support file tries to climb out through its relative path and is refused, while the second
    // is still written, hence 1/2.
    PluginItem dots = item(PluginItemKind::skill, u".."_qs, u"skills/dots/SKILL.md"_qs);
    dots.supportFiles = {{u"skills/pdf/reference.md"_qs, u"../../escape.md"_qs, 12},
                         {u"skills/pdf/scripts/fill.py"_qs, u"scripts/fill.py"_qs, 14}};
    // Slashes and dots in a name collapse into the slug "a-b", which then names the support
    // folder.
    PluginItem slash = item(PluginItemKind::skill, u"a/../../b"_qs, u"skills/slash/SKILL.md"_qs);
    slash.supportFiles = {{u"skills/pdf/reference.md"_qs, u"reference.md"_qs, 12}};
    const QList<PluginItem> items{dots, slash};
    const QStringList notes = install(previewOf(items), items);
    EXPECT_EQ(notes.first(), u"..: 1/2 support files"_qs);
    EXPECT_TRUE(project.exists(u"skills/skill/scripts/fill.py"_qs)) << "'..' uses its slug";
    EXPECT_TRUE(project.exists(u"skills/a-b/reference.md"_qs));
    // From skills/skill/, "../../escape.md" would land in the project root. The next check looks
    // one level higher, beside the project.
    EXPECT_FALSE(project.exists(u"escape.md"_qs));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(project.path()).dir().filePath(u"escape.md"_qs)));

    // A linked skills/ and a linked .vantle/ lead out of the project: nothing goes through them.
    TempProject linked;
    HostileProject hostile(linked.path());
    ASSERT_TRUE(hostile.link(u"skills"_qs, outside.path()));
    ASSERT_TRUE(hostile.link(u".vantle"_qs, outside.path()));
    const QList<PluginItem> plain{pdfSkill(), item(PluginItemKind::agent, u"Agent"_qs, u"agents/a.md"_qs)};
    const QStringList linkedNotes = install(previewOf(plain), plain, linked.path());
    // Hidden entries are listed too, so a stray dot file would also fail the test.
    EXPECT_TRUE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    // Each write is refused on its own and leaves its own note: the support files, the skill's
    // prompt file and the record.
    EXPECT_TRUE(linkedNotes.contains(u"PDF Tools: 0/2 support files"_qs));
    EXPECT_TRUE(linkedNotes.contains(u"PDF Tools: could not be written"_qs));
    EXPECT_TRUE(linkedNotes.contains(u"The install record could not be written."_qs));
}

} // namespace
} // namespace vantle::test
