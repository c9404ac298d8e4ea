/*
 * These tests turn repository listings into plugin previews and check what each file becomes: a
 * skill, an agent, a prompt hook or an excluded file. A fake GitHub holds the files; preview()
 * runs the whole scan, from listing folders through reading candidates to classifying them, and
 * the tests inspect the resulting items in order. Limits, rate limiting and clashes with installed
 * files are covered as well. The last test calls PluginClassifier directly, with no server.
 */
#include "extensions/PluginPreviewer.h"

#include "support/FakeGitHub.h"

#include <QNetworkAccessManager>
#include <gtest/gtest.h>

namespace vantle::test {
namespace {

class PluginPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(github.listen()); }

    // A given size is what the listing reports in place of the real length, so limits can be
    // tested with a few bytes of content.
    void add(const QString &repo, const QString &path, const QByteArray &bytes,
             std::optional<qint64> size = std::nullopt)
    {
        github.addFile(u"o"_qs, repo, path, bytes, size);
    }

    // An empty existing set stands for a project with nothing installed, so only clashes between
    // the previewed items themselves could be marked.
    Fetched<PluginPreview> preview(const QString &text, const PluginClassifier::Existing &existing = {})
    {
        const GitHubReader reader(network, GitHubHosts{github.apiBase(), github.rawBase(), u"github.com"_qs}, {});
        return QCoro::waitFor(PluginPreviewer::preview(reader, *RepoRef::parse(text), existing));
    }

    // Comparing whole name lists checks the order of the items as well as which ones were found.
    static QStringList names(const PluginPreview &preview)
    {
        QStringList listed;
        for (const PluginItem &item : preview.items)
            listed.append(item.name);
        return listed;
    }

    void layOutPlugin()
    {
        github.addRepo(u"o"_qs, u"plugin"_qs);
        add(u"plugin"_qs, u"skills/pdf/SKILL.md"_qs,
            "---\nname: \"PDF Tools\"\ndescription: Fill PDF forms\n---\n\nUse fill.py\n");
        add(u"plugin"_qs, u"skills/pdf/scripts/fill.py"_qs, "print(1)\n");
        add(u"plugin"_qs, u"skills/pdf/reference.md"_qs, "# Reference\n");
        // Hidden files in a skill folder must not be offered as support files.
        add(u"plugin"_qs, u"skills/pdf/.env"_qs, "SECRET=1\n");
        // Has front matter but an empty description, in a folder with no SKILL.md, so another file
        // has to serve as the prompt.
        add(u"plugin"_qs, u"skills/notes/a.md"_qs, "---\nname: Notes\ndescription:\n---\n# Heading\ntext\n");
        add(u"plugin"_qs, u"skills/notes/b.md"_qs, "second\n");
        add(u"plugin"_qs, u"skills/README.md"_qs, "Read me first\n");
        add(u"plugin"_qs, u"agents/Upper.MD"_qs, "Shouting agent\n");
        add(u"plugin"_qs, u"agents/reviewer.md"_qs,
            "---\nname: Reviewer\ndescription: Reviews code\n---\nBe strict.\n");
        // The ending says markdown but the first line is a shebang, so the content has to decide.
        add(u"plugin"_qs, u"agents/shebang.md"_qs, "#!/bin/sh\necho hi\n");
        add(u"plugin"_qs, u"agents/tool.py"_qs, "print('x')\n");
        add(u"plugin"_qs, u"hooks/check.sh"_qs, "#!/bin/sh\n");
        add(u"plugin"_qs, u"hooks/data.json"_qs, "{}\n");
        add(u"plugin"_qs, u"hooks/remind.md"_qs, "---\nname: Remind\n---\nRun the tests.\n");
        // Only files directly in hooks/ are candidates; this one must not show up in the list.
        add(u"plugin"_qs, u"hooks/sub/ignored.md"_qs, "ignored\n");
    }

    FakeGitHub github;
    QNetworkAccessManager network;
};

TEST_F(PluginPreviewTest, a_plugin_repository_becomes_skills_agents_hooks_and_excluded_files)
{
    layOutPlugin();
    const Fetched<PluginPreview> result = preview(u"o/plugin"_qs);
    ASSERT_TRUE(result.ok()) << result.error->description().toStdString();
    const PluginPreview &found = result.value;
    EXPECT_EQ(found.commitSHA, QString::fromLatin1(FakeGitHub::Sha));
    EXPECT_FALSE(found.truncated);
    EXPECT_FALSE(found.rateLimited);
    // Skills come first, then agents, then hooks. Within a folder capitals sort before small
    // letters, so README precedes notes and Upper.MD precedes reviewer.md. Without a name in front
    // matter the file or folder name is used, and its ending is dropped for ".md" but not for
    // ".MD".
    EXPECT_EQ(names(found), (QStringList{u"README"_qs, u"Notes"_qs, u"PDF Tools"_qs, u"Upper.MD"_qs, u"Reviewer"_qs,
                                         u"shebang"_qs, u"tool"_qs, u"check"_qs, u"data"_qs, u"Remind"_qs}));

    const PluginItem &readme = found.items.at(0);
    EXPECT_EQ(readme.kind, PluginItemKind::skill);
    EXPECT_TRUE(readme.supportFiles.isEmpty());

    const PluginItem &notes = found.items.at(1);
    EXPECT_EQ(notes.path, u"skills/notes/a.md"_qs);
    EXPECT_EQ(notes.description, u"# Heading"_qs) << "an empty description falls back to the first body line";
    // The prompt file a.md is listed here as well, unlike a SKILL.md, which is left out of its own
    // support files. The sizes are byte counts: "second\n" is 7.
    EXPECT_EQ(notes.supportFiles, (QList<PluginSupportFile>{{u"skills/notes/a.md"_qs, u"a.md"_qs, 48},
                                                            {u"skills/notes/b.md"_qs, u"b.md"_qs, 7}}));

    const PluginItem &pdf = found.items.at(2);
    EXPECT_EQ(pdf.description, u"Fill PDF forms"_qs);
    // The blank line between the front matter and the text is not part of the content.
    EXPECT_EQ(pdf.content, u"Use fill.py\n"_qs);
    EXPECT_EQ(pdf.supportFiles,
              (QList<PluginSupportFile>{{u"skills/pdf/reference.md"_qs, u"reference.md"_qs, 12},
                                        {u"skills/pdf/scripts/fill.py"_qs, u"scripts/fill.py"_qs, 9}}))
        << "SKILL.md and the hidden .env stay behind";

    EXPECT_EQ(found.items.at(3).kind, PluginItemKind::agent);
    EXPECT_EQ(found.items.at(4).content, u"Be strict.\n"_qs);
    // Items 5 and 6 are shebang.md, caught by its content, and tool.py.
    for (int excluded : {5, 6})
        EXPECT_EQ(found.items.at(excluded).excludeReason, u"Looks like executable code, not markdown — skipped."_qs);
    for (int excluded : {7, 8}) {
        EXPECT_EQ(found.items.at(excluded).kind, PluginItemKind::hookExcluded);
        EXPECT_EQ(found.items.at(excluded).excludeReason, u"Executable script, not a prompt — never auto-imported."_qs);
    }
    EXPECT_EQ(found.items.at(9).kind, PluginItemKind::hookPrompt);
    EXPECT_EQ(found.items.at(9).content, u"Run the tests.\n"_qs);
    // Excluded items are ticked like the rest; their kind marks them, not this flag.
    for (const PluginItem &item : found.items) {
        EXPECT_TRUE(item.selected) << item.name.toStdString();
        EXPECT_FALSE(item.wouldOverwrite) << item.name.toStdString();
    }
}

TEST_F(PluginPreviewTest, overwrites_are_marked_by_name_by_existing_file_and_between_items)
{
    layOutPlugin();
    // The name "reviewer" gives the same role file as "Reviewer" in agents/, which makes the two
    // items clash with each other although nothing of that name is installed.
    add(u"plugin"_qs, u".agents/dup/AGENT.md"_qs, "---\nname: reviewer\ndescription: again\n---\nbody\n");
    PluginClassifier::Existing existing;
    // Skills are matched by lower-cased name, roles by the file they would be written to:
    // "Upper.MD" becomes "upper-md.md".
    existing.skillNames.insert(u"pdf tools"_qs);
    existing.roleFiles.insert(u"upper-md.md"_qs);
    const PluginPreview found = preview(u"o/plugin"_qs, existing).value;
    QStringList marked;
    for (const PluginItem &item : found.items) {
        if (item.wouldOverwrite) {
            marked.append(item.name);
            EXPECT_FALSE(item.selected);
        }
    }
    EXPECT_EQ(marked, (QStringList{u"PDF Tools"_qs, u"Upper.MD"_qs, u"Reviewer"_qs}))
        << "the .agents root comes first, so the later agents/reviewer.md would replace its file";
}

TEST_F(PluginPreviewTest, size_and_count_limits_hold_at_their_edges)
{
    github.addRepo(u"o"_qs, u"limits"_qs);
    // One byte over the limit drops the whole skill, while a size exactly at the limit is still
    // accepted. The same edge is tried below for support files, where only the file is lost.
    add(u"limits"_qs, u"skills/big/SKILL.md"_qs, "big\n", PluginPreviewer::MaxCandidateSize + 1);
    add(u"limits"_qs, u"skills/exact/SKILL.md"_qs, "exact\n", PluginPreviewer::MaxCandidateSize);
    add(u"limits"_qs, u"skills/exact/fits.bin"_qs, "x", PluginClassifier::MaxSupportFileSize);
    add(u"limits"_qs, u"skills/exact/over.bin"_qs, "x", PluginClassifier::MaxSupportFileSize + 1);
    // The loop runs to the limit inclusive and so adds one file too many. Zero padding keeps name
    // order equal to number order: f000 to f299 are kept and f300 is cut.
    for (int i = 0; i <= PluginClassifier::MaxSupportFiles; ++i)
        add(u"limits"_qs, u"skills/many/f%1.txt"_qs.arg(i, 3, 10, QChar(u'0')), "x");
    add(u"limits"_qs, u"skills/many/SKILL.md"_qs, "many\n");
    const PluginPreview found = preview(u"o/limits"_qs).value;
    ASSERT_EQ(names(found), (QStringList{u"exact"_qs, u"many"_qs}));
    ASSERT_EQ(found.items.at(0).supportFiles.size(), 1);
    EXPECT_EQ(found.items.at(0).supportFiles.first().relative, u"fits.bin"_qs);
    EXPECT_EQ(found.items.at(1).supportFiles.size(), PluginClassifier::MaxSupportFiles);
    EXPECT_EQ(found.items.at(1).supportFiles.last().relative, u"f299.txt"_qs);

    // Sixty hooks fill the preview exactly and nothing is lost. The sixty-first is dropped, so the
    // size stays the same and only the truncated flag tells the two apart.
    for (const auto &[hooks, truncated] : {std::pair{60, false}, std::pair{61, true}}) {
        const QString repo = u"hooks%1"_qs.arg(hooks);
        github.addRepo(u"o"_qs, repo);
        for (int i = 0; i < hooks; ++i)
            add(repo, u"hooks/h%1.md"_qs.arg(i, 2, 10, QChar(u'0')), "prompt\n");
        const PluginPreview many = preview(u"o/"_qs + repo).value;
        EXPECT_EQ(many.items.size(), PluginPreviewer::MaxItems) << hooks;
        EXPECT_EQ(many.truncated, truncated) << hooks;
    }

    // Up to ten agents arrive ticked; from eleven on none is, and the user has to choose.
    for (const auto &[agents, ticked] : {std::pair{10, true}, std::pair{11, false}}) {
        const QString repo = u"agents%1"_qs.arg(agents);
        github.addRepo(u"o"_qs, repo);
        for (int i = 0; i < agents; ++i)
            add(repo, u"agents/a%1.md"_qs.arg(i, 2, 10, QChar(u'0')), "agent\n");
        const PluginPreview many = preview(u"o/"_qs + repo).value;
        ASSERT_EQ(many.items.size(), agents);
        for (const PluginItem &item : many.items)
            EXPECT_EQ(item.selected, ticked) << agents;
    }
}

TEST_F(PluginPreviewTest, a_rate_limit_gives_a_partial_preview_or_the_error)
{
    github.addRepo(u"o"_qs, u"rate"_qs);
    for (const char *name : {"a", "b", "c", "d"})
        add(u"rate"_qs, u"hooks/"_qs + QLatin1String(name) + u".md"_qs, "prompt\n");
    // A 403 with no requests remaining, on the third of four files. What was read before it, a and
    // b, is kept, and the result is flagged as rate limited, not as truncated.
    github.server().setRoute("GET", "/repos/o/rate/contents/hooks/c.md", {403, "{}", "application/json", {"x-ratelimit-remaining: 0"}});
    const Fetched<PluginPreview> partial = preview(u"o/rate"_qs);
    ASSERT_TRUE(partial.ok());
    EXPECT_EQ(names(partial.value), (QStringList{u"a"_qs, u"b"_qs}));
    EXPECT_TRUE(partial.value.rateLimited);
    EXPECT_FALSE(partial.value.truncated);

    // Now the limit strikes while the folders are being listed, before any item exists, so there
    // is no partial result to return and the error is reported.
    github.server().setRoute("GET", "/repos/o/rate/contents/skills", {403, "{}", "application/json", {"x-ratelimit-remaining: 0"}});
    EXPECT_EQ(preview(u"o/rate"_qs).error, InstallError::rateLimited());
    EXPECT_EQ(preview(u"o/missing"_qs).error, InstallError::notFound());
}

TEST_F(PluginPreviewTest, a_subpath_scans_its_own_folders_and_its_described_files)
{
    github.addRepo(u"o"_qs, u"mono"_qs);
    // The manifest names the usual skills folder again and adds "extra". The usual one must not be
    // scanned twice, so "style" is expected once.
    add(u"mono"_qs, u"plugins/review/.claude-plugin/plugin.json"_qs, R"({"skills":["./skills/","extra"]})");
    add(u"mono"_qs, u"plugins/review/extra/lint/SKILL.md"_qs, "Lint well\n");
    add(u"mono"_qs, u"plugins/review/skills/style/SKILL.md"_qs, "Style guide\n");
    add(u"mono"_qs, u"plugins/review/README.md"_qs, "# Review plugin\n");
    // An empty file gives no item, while README.md beside it becomes an agent.
    add(u"mono"_qs, u"plugins/review/empty.md"_qs, "");
    // Lies outside the requested subpath and must not appear.
    add(u"mono"_qs, u"skills/elsewhere/SKILL.md"_qs, "not scanned\n");
    const PluginPreview found = preview(u"o/mono/plugins/review/"_qs).value;
    EXPECT_EQ(names(found), (QStringList{u"style"_qs, u"lint"_qs, u"README"_qs}));
    EXPECT_EQ(found.items.last().kind, PluginItemKind::agent);
}

TEST(PluginClassifierTest, front_matter_and_names_follow_the_installer_reader)
{
    // Covers loose spellings: a space before the colon, single quotes around a value, and "desc"
    // for the description. Text after the closing dashes stays on as the start of the body.
    const auto read = PluginClassifier::parseFrontMatter(
        u"---\nName : 'Quoted'\ndesc: short\nother: x\n---  tail\n\nbody"_qs, u"fallback"_qs);
    EXPECT_EQ(read.name, u"Quoted"_qs);
    EXPECT_EQ(read.description, u"short"_qs);
    EXPECT_EQ(read.body, u"  tail\n\nbody"_qs);
    // Without a closing line the block isn't front matter, so its name is ignored and the fallback
    // is used.
    const auto unclosed = PluginClassifier::parseFrontMatter(u"---\nname: x\n"_qs, u"fallback"_qs);
    EXPECT_EQ(unclosed.name, u"fallback"_qs);
    // With no front matter the description comes from the first body line, cut to 150 characters:
    // 200 letters go in and 150 remain.
    EXPECT_EQ(PluginClassifier::parseFrontMatter(QString(200, u'a'), u"f"_qs).description.size(), 150);

    // A Makefile is excluded although it was offered as a skill, while a plain .txt file is
    // accepted.
    EXPECT_EQ(PluginClassifier::classify(u"x/Makefile"_qs, u"all:"_qs, PluginItemKind::skill, std::nullopt).kind,
              PluginItemKind::hookExcluded);
    EXPECT_EQ(PluginClassifier::classify(u"x/notes.txt"_qs, u"fine"_qs, PluginItemKind::agent, std::nullopt).name,
              u"notes"_qs);
    // "Skill.MD" wins whatever its case, even though it stands last and b.md is also markdown.
    EXPECT_EQ(PluginClassifier::pickPromptFile(
                  {{u"d/a.txt"_qs, 1, false}, {u"d/b.md"_qs, 1, false}, {u"d/Skill.MD"_qs, 1, false}})
                  ->path,
              u"d/Skill.MD"_qs);
    // Neither a .txt file nor a folder can serve as the prompt, so nothing is picked.
    EXPECT_FALSE(PluginClassifier::pickPromptFile({{u"d/a.txt"_qs, 1, false}, {u"d/sub"_qs, 0, true}}));
}

} // namespace
} // namespace vantle::test
