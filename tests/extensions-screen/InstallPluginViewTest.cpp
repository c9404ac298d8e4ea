// The install-from-GitHub sheet against a loopback server standing in for
// GitHub, installing into a temporary project.
#include "chrome/SheetChrome.h"
#include "project/ProjectStore.h"
#include "config/SettingsStore.h"
#include "theme/ThemeStore.h"
#include "extensions/AgentRoleStore.h"
#include "extensions/HookStore.h"
#include "extensions/SkillsStore.h"
#include "config/AccountScope.h"
#include "platform/UserDefaults.h"
#include "extensions-screen/InstallPluginView.h"
#include "extensions-screen/PluginItemRow.h"
#include "chrome/SettingsFormSection.h"
#include "chrome/SettingsPalette.h"
#include "chrome/SettingsSwitch.h"
#include "support/FakeGitHub.h"
#include "support/SettingsKeychain.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"
#include "support/TestSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// Makes an item without a repository. The path is just the name with .md added, and items are
// ticked unless a test says otherwise.
PluginItem item(PluginItemKind kind, const QString &name, bool selected = true)
{
    PluginItem made;
    made.kind = kind;
    made.name = name;
    made.path = name + u".md"_qs;
    made.selected = selected;
    return made;
}

TEST(InstallPluginTexts, the_summary_counts_what_was_ticked_by_kind)
{
    const RepoRef ref = *RepoRef::parse(u"o/r"_qs);
    // Two skills, one hook and one excluded script. The script is in the list but must not be
    // counted, so the summary names two kinds only.
    const QList<PluginItem> mixed{item(PluginItemKind::skill, u"a"_qs), item(PluginItemKind::skill, u"b"_qs),
                                  item(PluginItemKind::hookPrompt, u"h"_qs),
                                  item(PluginItemKind::hookExcluded, u"x"_qs)};
    struct Case
    {
        QList<PluginItem> selected;
        QStringList notes;
        QString summary;
    };
    // Notes follow the counts, joined by "; " and closed with a full stop. When nothing countable
    // was ticked the notes are dropped as well: an excluded item with "a note" gives only "Nothing
    // was installed."
    for (const Case &c : {
             Case{mixed, {}, u"Installed 2 skill(s), 1 hook(s) from github.com/o/r."_qs},
             Case{mixed,
                  {u"a: 1/2 support files"_qs, u"Could not write b"_qs},
                  u"Installed 2 skill(s), 1 hook(s) from github.com/o/r. a: 1/2 support files; Could not write b."_qs},
             Case{{item(PluginItemKind::agent, u"r"_qs)}, {}, u"Installed 1 agent(s) from github.com/o/r."_qs},
             Case{{item(PluginItemKind::hookExcluded, u"x"_qs)}, {u"a note"_qs}, u"Nothing was installed."_qs},
         }) {
        EXPECT_EQ(InstallPluginModel::summary(c.selected, c.notes, u"github.com"_qs, ref), c.summary);
    }
}

TEST(InstallPluginTexts, the_support_file_line_names_the_first_folders_and_the_decimal_size)
{
    PluginItem pdf = item(PluginItemKind::skill, u"PDF Tools"_qs);
    // Without support files the line is empty.
    EXPECT_EQ(InstallPluginModel::supportFilesLine(pdf), QString());
    // The sizes add up to 1000 + 500 + 0 = 1500 bytes, shown as 1.5 kB because a kB is 1000 bytes
    // here. The two files in scripts share one entry, and the names are sorted: reference.md was
    // added last but comes first.
    pdf.supportFiles = {{u"p/scripts/fill.py"_qs, u"scripts/fill.py"_qs, 1000},
                        {u"p/scripts/b.py"_qs, u"scripts/b.py"_qs, 500},
                        {u"p/reference.md"_qs, u"reference.md"_qs, 0}};
    EXPECT_EQ(InstallPluginModel::supportFilesLine(pdf),
              u"+ 3 files, 1.5 kB (reference.md, scripts) → skills/PDF Tools/"_qs);
}

// Sets up a loopback GitHub with one plugin repository, an empty project to install into and the
// stores the sheet writes to. A test opens the sheet with show(), fetches, waits for the preview
// and then works on its rows. What was installed is read back from the project folder or the hook
// store.
class InstallPluginViewTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    // Declared before the settings member below, which is a reference into this object.
    vantle::test::TestSettings stored;

    void SetUp() override
    {
        ASSERT_TRUE(github.listen());
        github.addRepo(u"o"_qs, u"plugin"_qs);
        // The skill's name, PDF Tools, differs from its folder, pdf, so the tests can tell which
        // of them names the installed folder. The markup in the description is there to be shown
        // as plain text.
        add(u"skills/pdf/SKILL.md"_qs, "---\nname: PDF Tools\ndescription: Fill <b>PDF</b> forms\n---\nUse fill.py\n");
        // This file is 14 bytes long and reference.md is 12, which makes the 26 bytes expected in
        // the preview. Changing either text changes that line.
        add(u"skills/pdf/scripts/fill.py"_qs, "print('fill')\n");
        add(u"skills/pdf/reference.md"_qs, "# Reference\n");
        add(u"skills/tidy/SKILL.md"_qs, "---\nname: tidy\ndescription: Keeps order\n---\nTidy up\n");
        add(u"agents/critic.md"_qs, "---\nname: Critic\ndescription: Finds faults\n---\nCriticise.\n");
        add(u"hooks/remind.md"_qs, "Run the tests.\n");
        // A script among the hooks, which the preview must list without offering it. The fake only
        // serves its text.
        add(u"hooks/run.sh"_qs, "#!/bin/sh\nrm -rf /\n");
        // Both addresses must point at the fake before a sheet is opened: one serves the listings
        // and the other the file contents.
        settings.setGithubAPIBase(github.apiBase());
        settings.setGithubRawBase(github.rawBase());
        // Installed files are written below this root, which is why the tests read them back
        // through project.
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        // The hook store was built together with the fixture, before this line. It has to load
        // again to take up the emptied list.
        scopedDefaults().remove(QString::fromLatin1(HookStore::kList));
        hooks.load();
    }
    void TearDown() override
    {
        // The sheet goes first, while the settings and stores it was given are still as the test
        // used them.
        view.reset();
        // The public addresses are written back, so nothing later is sent to a fake that has
        // stopped listening.
        settings.setGithubAPIBase(QStringLiteral("https://api.github.com"));
        settings.setGithubRawBase(QStringLiteral("https://raw.githubusercontent.com"));
        scopedDefaults().remove(QString::fromLatin1(HookStore::kList));
        resetProjectRootForTesting();
    }

    void add(const QString &path, const QByteArray &bytes) { github.addFile(u"o"_qs, u"plugin"_qs, path, bytes); }

    // Each call drops the sheet before it and opens a new one over the same stores, so earlier
    // installs remain. With a reference given, the new sheet starts to fetch by itself.
    InstallPluginView &show(std::optional<RepoRef> prefill = std::nullopt)
    {
        view = std::make_unique<InstallPluginView>(prefill, InstallPluginModel::Stores{settings, skills, roles, hooks},
                                                   theme);
        view->show();
        return *view;
    }
    // Adds to the text already in the field, so a test that fetches twice with the same sheet
    // clears the field in between. The click does nothing while the button is disabled.
    void fetchTyped(const QString &text)
    {
        QTest::keyClicks(view->repoField(), text);
        QTest::mouseClick(view->fetchButton(), Qt::LeftButton);
    }
    // There is no install button before the preview is built, so its presence together with an
    // ended load marks the preview as ready. A fetch that ends in an error makes this run into its
    // time limit and return false.
    bool waitForPreview()
    {
        return waitUntil([&] { return view->installButton() != nullptr && !view->model().isLoading(); }, 20000);
    }
    // Finds a row by its path in the repository, which stays unique where names may not. Returns
    // null when the item isn't listed.
    PluginItemRow *row(const QString &path) const
    {
        for (PluginItemRow *row : view->itemRows()) {
            if (row->path() == path)
                return row;
        }
        return nullptr;
    }
    // Looks only in the screen now on show. A label that isn't there reads as an empty string,
    // which lets a test expect an absent warning by comparing with an empty text.
    QString labelText(const char *name) const
    {
        const auto *label = view->currentScreen()->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QString();
    }

    FakeGitHub github;
    TempProject project;
    // The skill and role stores get this folder as their resources. Being separate from project,
    // it keeps what a test installs apart from it.
    TempProject resources;
    SettingsStore &settings = stored.settings;
    SkillsStore skills{resources.path()};
    AgentRoleStore roles{resources.path()};
    AccountScope accountScope;
    HookStore hooks{accountScope};
    ThemeStore theme{accountScope};
    // Declared last and so destroyed first, since the sheet works with the stores above.
    std::unique_ptr<InstallPluginView> view;
};

TEST_F(InstallPluginViewTest, fetch_review_consent_install_and_summary)
{
    // The existing skill is Tidy and the one in the repository is tidy. They still count as the
    // same name, which gives the overwrite case below.
    skills.save(u"Tidy"_qs, u"mine"_qs, u"my own\n"_qs);
    show();
    EXPECT_EQ(view->size(), QSize(560, 540));
    EXPECT_EQ(view->repoField()->placeholderText(), u"owner/repo, e.g. anthropics/skills"_qs);
    EXPECT_FALSE(view->fetchButton()->isEnabled());
    EXPECT_EQ(view->closeButton()->text(), u"Cancel"_qs);

    // A pasted web address is accepted too: the scheme, the .git ending and the closing slash are
    // dropped, leaving o/plugin.
    fetchTyped(u"https://github.com/o/plugin.git/"_qs);
    ASSERT_TRUE(waitForPreview());
    EXPECT_EQ(labelText("previewOrigin"), u"github.com/o/plugin @ 0123456"_qs);
    // The headers carry the number of items, so an item sorted into the wrong kind shows up in two
    // of them. The script counts under Excluded and not among the hooks.
    for (const auto &[section, header] :
         {std::pair{"section:Skills", u"Skills — 2"_qs}, std::pair{"section:Custom Agents", u"Custom Agents — 1"_qs},
          std::pair{"section:Hooks (prompt-based)", u"Hooks (prompt-based) — 1"_qs},
          std::pair{"section:Excluded", u"Excluded — 1"_qs}}) {
        const auto *found = view->currentScreen()->findChild<SettingsFormSection *>(QLatin1String(section));
        ASSERT_NE(found, nullptr) << section;
        EXPECT_EQ(found->header(), header);
    }
    PluginItemRow *pdf = row(u"skills/pdf/SKILL.md"_qs);
    ASSERT_NE(pdf, nullptr);
    const auto *description = pdf->findChild<QLabel *>(u"itemDescription"_qs);
    EXPECT_EQ(description->text(), u"Fill <b>PDF</b> forms"_qs);
    EXPECT_EQ(description->textFormat(), Qt::PlainText) << "repository text is never markup";
    // The line is 14 + 12 = 26 bytes, small enough to be given in bytes. The target folder takes
    // the skill's name and not the repository's folder.
    EXPECT_EQ(pdf->findChild<QLabel *>(u"supportFilesLine"_qs)->text(),
              u"+ 2 files, 26 bytes (reference.md, scripts) → skills/PDF Tools/"_qs);
    PluginItemRow *tidy = row(u"skills/tidy/SKILL.md"_qs);
    ASSERT_NE(tidy, nullptr);
    EXPECT_EQ(tidy->findChild<QLabel *>(u"overwriteLine"_qs)->text(),
              u"⚠️ Will overwrite your existing \"tidy\""_qs);
    EXPECT_FALSE(tidy->checkbox()->isChecked()) << "an overwrite starts unticked";
    PluginItemRow *script = row(u"hooks/run.sh"_qs);
    ASSERT_NE(script, nullptr);
    // An excluded item has no checkbox at all, so there is nothing a user could tick. Code that
    // walks over the rows must expect null here.
    EXPECT_EQ(script->checkbox(), nullptr);
    EXPECT_EQ(script->findChild<QLabel *>(u"excludeReason"_qs)->text(),
              u"Executable script, not a prompt — never auto-imported."_qs);

    // The risk text reads as written, its dashes whole.
    EXPECT_TRUE(labelText("riskText").startsWith(u"This adds THIRD-PARTY TEXT"_qs));
    EXPECT_TRUE(labelText("riskText").contains(u"do something you didn't ask for — including"_qs))
        << labelText("riskText").toStdString();
    // These characters appear when the UTF-8 bytes of a dash are read in a single-byte encoding.
    EXPECT_FALSE(labelText("riskText").contains(u"â€"_qs));

    EXPECT_FALSE(view->installButton()->isEnabled()) << "no consent yet";
    // Items without a conflict are ticked from the start, so consent is all that was missing.
    QTest::mouseClick(view->consentSwitch(), Qt::LeftButton);
    EXPECT_TRUE(view->installButton()->isEnabled());
    QTest::mouseClick(tidy->checkbox(), Qt::LeftButton);
    EXPECT_TRUE(tidy->checkbox()->isChecked()) << "ticked again: no second confirmation";
    // Unticks the hook. What remains is two skills, now including tidy, and one agent, which are
    // the counts the summary must give.
    QTest::mouseClick(row(u"hooks/remind.md"_qs)->checkbox(), Qt::LeftButton);

    QTest::mouseClick(view->installButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->model().installedSummary().has_value(); }, 20000));
    // Only PDF Tools has support files, so it alone adds a note. The unticked hook doesn't appear
    // in the text.
    EXPECT_EQ(view->summaryLabel()->text(),
              u"Installed 2 skill(s), 1 agent(s) from github.com/o/plugin. PDF Tools: 2/2 support files."_qs);
    EXPECT_EQ(view->summaryLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view->currentScreen()->findChild<QLabel *>(u"summaryText"_qs), view->summaryLabel());
    EXPECT_EQ(view->closeButton()->text(), u"Done"_qs);
    // The support file keeps its path within the skill. The tidy skill has no support files and is
    // stored as a single file named after it.
    EXPECT_EQ(project.read(u"skills/PDF Tools/scripts/fill.py"_qs), "print('fill')\n");
    EXPECT_TRUE(project.read(u"skills/tidy.md"_qs).contains("Tidy up")) << "overwritten as ticked";
    EXPECT_TRUE(hooks.hooks().isEmpty()) << "the unticked hook prompt is not installed";
    EXPECT_TRUE(project.exists(u".vantle/agents/critic.md"_qs));
}

// The stored token goes with every request of the fetch and of the install,
// read off the window's thread.
TEST_F(InstallPluginViewTest, the_stored_github_token_goes_with_the_fetch_and_the_install)
{
    // The keychain is put in place before the token is set, so the token is stored there.
    const auto keychain = SettingsKeychain::install();
    settings.setGithubToken(u"ghp_sheettoken42"_qs);
    // Runs even when an ASSERT leaves the test early. The token is cleared while this keychain is
    // still in place, and only then is the keychain taken away.
    const auto forget = qScopeGuard([this] {
        settings.setGithubToken(QString());
        SettingsKeychain::uninstall();
    });
    // Forgets reads made while the token was set, so those counted below belong to the sheet.
    keychain->clearReads();
    show();
    fetchTyped(u"o/plugin"_qs);
    ASSERT_TRUE(waitForPreview());
    // Remembers how many requests the fetch made. The install must add to that number, or the loop
    // at the end would say nothing about the install.
    const qsizetype fetched = github.server().requests().size();
    ASSERT_GT(fetched, 0);
    QTest::mouseClick(view->consentSwitch(), Qt::LeftButton);
    QTest::mouseClick(view->installButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->model().installedSummary().has_value(); }, 20000));
    EXPECT_GT(github.server().requests().size(), fetched) << "the support files were fetched";
    EXPECT_EQ(keychain->readsOnWindowThread(), QStringList());
    EXPECT_TRUE(keychain->readsElsewhere().contains(SettingsStore::githubTokenSecretName()));
    // Looks at the requests of both phases, so a single one sent without the token fails the test.
    for (const auto &request : github.server().requests())
        EXPECT_EQ(request.headers.value("authorization"), QByteArray("Bearer ghp_sheettoken42")) << request.path.toStdString();
}

TEST_F(InstallPluginViewTest, a_bad_reference_says_how_to_write_one_and_requests_nothing)
{
    show();
    QTest::keyClicks(view->repoField(), u" \t "_qs);
    EXPECT_FALSE(view->fetchButton()->isEnabled()) << "blanks only";
    // The Return key must follow the same rule as the button and start nothing on blanks.
    QTest::keyClick(view->repoField(), Qt::Key_Return);
    // A name without an owner is refused while the reference is read. The error is there at once,
    // without a wait, and the server has seen no request.
    fetchTyped(u"plugin"_qs);
    EXPECT_EQ(view->errorLabel()->text(), u"Enter as owner/repo, e.g. anthropics/skills."_qs);
    EXPECT_TRUE(view->errorLabel()->isVisibleTo(view.get()));
    EXPECT_EQ(github.server().requests().size(), 0);

    view->repoField()->clear();
    // This reference is well formed, but the fake has no such repository. The error comes from the
    // server's answer and has to be waited for.
    fetchTyped(u"o/missing"_qs);
    ASSERT_TRUE(waitUntil([&] { return !view->model().isLoading() && view->model().errorText().has_value(); }));
    EXPECT_EQ(view->errorLabel()->text(), u"Repo not found, or it's private (only public repos are supported)."_qs);
    EXPECT_EQ(view->repoField()->text(), u"o/missing"_qs) << "the typed text stays";
}

TEST_F(InstallPluginViewTest, a_sheet_opened_with_a_reference_fetches_once_and_start_over_clears_the_preview)
{
    show(RepoRef::parse(u"o/plugin"_qs));
    EXPECT_TRUE(view->model().isLoading()) << "fetching as soon as it shows";
    ASSERT_TRUE(waitForPreview());
    QTest::mouseClick(view->consentSwitch(), Qt::LeftButton);
    // Counted once the preview is complete, so any request after starting over shows as a
    // difference.
    const auto requests = github.server().requests().size();

    QTest::mouseClick(view->startOverButton(), Qt::LeftButton);
    // Finding the reference field in the current screen shows that the sheet is back at its first
    // step.
    EXPECT_EQ(view->currentScreen()->findChild<QLineEdit *>(), view->repoField());
    EXPECT_TRUE(view->repoField()->text().isEmpty());
    EXPECT_FALSE(view->model().consentGiven());
    // Showing the sheet again repeats the event that started the first fetch. The reference it was
    // opened with must be used only once, so the number of requests stays the same.
    view->hide();
    view->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->model().isLoading()) << "nothing fetched by itself";
    EXPECT_EQ(github.server().requests().size(), requests);
}

TEST_F(InstallPluginViewTest, unticking_everything_disables_install_and_excluded_items_alone_install_nothing)
{
    github.addRepo(u"o"_qs, u"scripts"_qs);
    github.addFile(u"o"_qs, u"scripts"_qs, u"hooks/a.sh"_qs, "#!/bin/sh\n");
    github.addFile(u"o"_qs, u"scripts"_qs, u"hooks/b.py"_qs, "print(1)\n");
    show();
    fetchTyped(u"o/plugin"_qs);
    ASSERT_TRUE(waitForPreview());
    QTest::mouseClick(view->consentSwitch(), Qt::LeftButton);
    for (PluginItemRow *each : view->itemRows()) {
        // Excluded rows have no checkbox, so that is tested before it is used.
        if (each->checkbox() && each->checkbox()->isChecked())
            QTest::mouseClick(each->checkbox(), Qt::LeftButton);
    }
    // run.sh can't be unticked and remains selected, so the button stays enabled with every
    // checkbox cleared.
    EXPECT_TRUE(view->installButton()->isEnabled()) << "the excluded script still counts as selected";

    QTest::mouseClick(view->startOverButton(), Qt::LeftButton);
    view->repoField()->clear();
    fetchTyped(u"o/scripts"_qs);
    ASSERT_TRUE(waitForPreview());
    // Starting over took back the consent, so it has to be given again for the new repository.
    EXPECT_FALSE(view->installButton()->isEnabled());
    QTest::mouseClick(view->consentSwitch(), Qt::LeftButton);
    // Both items of this repository are excluded scripts. Installing is possible but writes
    // nothing, and the summary says so.
    EXPECT_TRUE(view->installButton()->isEnabled());
    QTest::mouseClick(view->installButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->model().installedSummary().has_value(); }, 20000));
    EXPECT_EQ(view->summaryLabel()->text(), u"Nothing was installed."_qs);
}

TEST_F(InstallPluginViewTest, truncated_and_rate_limited_previews_warn)
{
    github.addRepo(u"o"_qs, u"many"_qs);
    // Makes h00.md to h60.md, 61 files, just one more than the 60 the preview shows. The numbers
    // are padded to two digits so that the names sort in order.
    for (int i = 0; i < 61; ++i)
        github.addFile(u"o"_qs, u"many"_qs, u"hooks/h%1.md"_qs.arg(i, 2, 10, QChar(u'0')), "prompt\n");
    github.addRepo(u"o"_qs, u"rate"_qs);
    for (const char *name : {"a", "b", "c"})
        github.addFile(u"o"_qs, u"rate"_qs, u"hooks/"_qs + QLatin1String(name) + u".md"_qs, "prompt\n");
    // Two of the three files can be read and the third is refused with no requests remaining. That
    // leaves a list that is partly filled, which is the case the warning is for.
    github.server().setRoute("GET", "/repos/o/rate/contents/hooks/c.md",
                             {403, "{}", "application/json", {"x-ratelimit-remaining: 0"}});
    show();
    struct Case
    {
        QString repo;
        QString truncated;
        QString rateLimited;
    };
    // Each case names both lines, with an empty text for the one that must be absent, so a warning
    // shown for the wrong reason fails as well.
    for (const Case &c :
         {Case{u"o/many"_qs, u"Showing the first 60 matching files — this repo has more."_qs, {}},
          Case{
              u"o/rate"_qs,
              {},
              u"⚠️ GitHub API rate limit hit partway through — this list is INCOMPLETE, not the full repo. Add a "
              "GitHub token in Settings for a higher limit, or wait and fetch again, before installing."_qs}}) {
        view->repoField()->clear();
        fetchTyped(c.repo);
        ASSERT_TRUE(waitForPreview()) << c.repo.toStdString();
        EXPECT_EQ(labelText("truncatedLine"), c.truncated) << c.repo.toStdString();
        EXPECT_EQ(labelText("rateLimitedLine"), c.rateLimited) << c.repo.toStdString();
        // Returns to the first step, where the next reference can be typed.
        QTest::mouseClick(view->startOverButton(), Qt::LeftButton);
    }
}

TEST_F(InstallPluginViewTest, a_fetch_that_ends_after_the_sheet_closed_does_nothing)
{
    show();
    fetchTyped(u"o/plugin"_qs);
    ASSERT_TRUE(view->model().isLoading());
    // The sheet is closed and destroyed while its fetch is still running. Only the reader is left
    // to finish.
    view->reject();
    view.reset();
    // The reader goes on to the last folder and its files; their answers find no sheet.
    ASSERT_TRUE(waitUntil([&] { return github.requestCount("/repos/o/plugin/contents/hooks") > 0; }, 20000));
    // Starts at a count no server can have, so the first look never passes as settled. The wait
    // ends when two looks in a row find the same number of requests.
    qsizetype seen = -1;
    ASSERT_TRUE(waitUntil(
        [&] {
            const qsizetype now = github.server().requests().size();
            const bool settled = now == seen;
            seen = now;
            return settled;
        },
        20000));
    // Delivers what the reader may have queued for the sheet. Nothing is compared afterwards: the
    // test passes if these late answers touch nothing that is gone.
    QCoreApplication::processEvents();
}

// Pictures of the sheet's screens in a dark and a light theme, for a person
// to look at. Runs only when VANTLE_SCREENSHOT_DIR names a folder.
TEST_F(InstallPluginViewTest, screenshots_in_dark_and_light)
{
    if (screenshotFolder().isEmpty())
        GTEST_SKIP() << "set VANTLE_SCREENSHOT_DIR to take the pictures";
    // Gives the preview an existing skill to overwrite, so the pictures include that warning.
    skills.save(u"Tidy"_qs, u"mine"_qs, u"my own\n"_qs);
    for (AppTheme look : {AppTheme::matrix, AppTheme::light}) {
        theme.setTheme(look);
        // A new sheet for each theme, so both sets of pictures begin at the first step.
        show();
        const QString suffix = u"-"_qs + rawValue(look) + u".png"_qs;
        // A name without an owner, so the first picture shows the field together with its error.
        fetchTyped(u"plugin"_qs);
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(*view, u"install-input"_qs + suffix));
        view->repoField()->clear();
        fetchTyped(u"o/plugin"_qs);
        // Taken straight after the click, without a wait, while the fetch is still running.
        EXPECT_TRUE(saveScreenshot(*view, u"install-fetching"_qs + suffix));
        ASSERT_TRUE(waitForPreview());
        QTest::mouseClick(view->consentSwitch(), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(*view, u"install-preview"_qs + suffix));
        QTest::mouseClick(view->installButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return view->model().installedSummary().has_value(); }, 20000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(*view, u"install-summary"_qs + suffix));
    }
}

} // namespace
