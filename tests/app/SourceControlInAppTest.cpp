// The git panel inside the main window's side panel, with a repository as
// the project; pictures in a dark and a light theme go under /tmp for a
// person to look at.
#include "WindowServices.h"

#include "app/MacRootView.h"
#include "app/MainWindowModel.h"
#include "app/ThemeApplier.h"
#include "conversation-model/ConversationStore.h"
#include "project/ProjectStore.h"
#include "support/FakeGh.h"
#include "support/GitRepository.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/TestServices.h"
#include "support/Wait.h"
#include "theme/ThemeStore.h"
#include "platform/UserDefaults.h"
#include "workspace-screen/CommitMessageEdit.h"
#include "workspace-screen/GitChangeRow.h"
#include "workspace-screen/GitTrustQuestion.h"
#include "workspace-screen/PublishToGitHubSheet.h"
#include "workspace-screen/SourceControlView.h"
#include "workspace/GitProcess.h"
#include "workspace/GitTrustStore.h"
#include "workspace/SourceControlModel.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vantle::test;

namespace {

class SourceControlInApp : public ::testing::Test
{
protected:
    // Made first, so that it outlives the windows of the test.
    TestServices services;
    void SetUp() override
    {

        writeGitIdentity();
    }
    void TearDown() override
    {
        services.theme().setTheme(AppTheme::matrix);

        resetProjectRootForTesting();
    }

    // The window's views with the source-control panel, which notes when its
    // first refresh has published.
    MainWindowViews panelViews(GhSearch ghSearch = GhSearch::standard())
    {
        MainWindowViews views;
        views.sourceControl = [this, ghSearch](MacRootView &, QWidget *parent) -> QWidget * {
            refreshed = false;
            auto *view = new SourceControlView(services.theme(), parent, ghSearch);
            QObject::connect(&view->model(), &SourceControlModel::refreshFinished, view, [this] { refreshed = true; });
            return view;
        };
        return views;
    }

    // Opens the source-control panel and waits for the refresh that showing it starts.
    SourceControlView *openPanel(MacRootView &root)
    {
        root.resize(1200, 760);
        root.show();
        root.model().setPanel(MacPanel::sourceControl);
        auto *view = root.findChild<SourceControlView *>();
        if (!view || !waitUntil([&] { return refreshed; }, 15000))
            return nullptr;
        return view;
    }

    bool refreshed = false;
    TempProject project;
};

TEST_F(SourceControlInApp, the_side_panel_shows_the_repository_in_a_dark_and_a_light_theme)
{
    makeRepository(project, {QStringLiteral("README.md"), QStringLiteral("src/app/main.py")});
    gitIn(project.path(),
          {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("feature/panel")});
    project.write(QStringLiteral("src/app/main.py"), "print('hello')\n");
    project.write(QStringLiteral("docs/guide é.md"), "# Guide\n");
    project.write(QStringLiteral("README.md"), "# Demo\nstaged\n");
    gitIn(project.path(), {QStringLiteral("add"), QStringLiteral("README.md")});
    gitIn(project.path(),
          {QStringLiteral("mv"), QStringLiteral("src/app/main.py"), QStringLiteral("src/app/entry.py")});
    services.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);

    ThemeApplier applier(services.theme());
    for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        services.theme().setTheme(theme);
        applier.apply();
        MacRootView root(windowServices(services), panelViews(), nullptr, &services.theme());
        SourceControlView *view = openPanel(root);
        ASSERT_NE(view, nullptr);

        EXPECT_EQ(root.currentPanel(), view);
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(view->branchLabel()->text(), QStringLiteral("feature/panel"));
        EXPECT_EQ(view->stagedRows().size(), 2);
        EXPECT_EQ(view->changeRows().size(), 2); // the untracked folder and the renamed file's edit
        EXPECT_TRUE(view->graphText()->text().contains(QStringLiteral("first")));
        QApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(*view, QStringLiteral("source-control-%1").arg(rawValue(theme))));
    }
}

TEST_F(SourceControlInApp, a_folder_without_repository_offers_initialize_and_publish)
{
    services.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    // No gh anywhere: the publish stops before it makes a repository, and no
    // real gh on this machine is ever started.
    MacRootView root(windowServices(services), panelViews(GhSearch{{}, QString()}), nullptr, &services.theme());
    SourceControlView *view = openPanel(root);
    ASSERT_NE(view, nullptr);

    EXPECT_TRUE(view->noRepositoryPage()->isVisible());
    EXPECT_TRUE(view->findChild<QPushButton *>(QStringLiteral("initializeButton"))->isVisible());
    view->findChild<QPushButton *>(QStringLiteral("publishToGitHubButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return view->publishSheet() && view->publishSheet()->isVisible(); }));
    saveScreenshot(*view->publishSheet(), QStringLiteral("publish-sheet"));
    view->publishSheet()->reject();
    refreshed = false;
    view->model().publish(true, QStringLiteral("demo"));
    ASSERT_TRUE(waitUntil([&] { return !view->model().publishing(); }, 30000));
    ASSERT_TRUE(waitUntil([&] { return refreshed; }, 15000)) << "the state after the publish is read again";
    EXPECT_TRUE(view->noRepositoryPage()->isVisible());
    EXPECT_TRUE(view->publishLogLabel()->isVisible());
    EXPECT_TRUE(view->publishLogLabel()->text().startsWith(QStringLiteral("▶ Publishing to GitHub…\n")));
    saveScreenshot(*view, QStringLiteral("source-control-no-repository"));
}

// Whether all of the widget shows inside `area` and a press at its centre reaches it.
bool wholeIn(QWidget *widget, QWidget *area)
{
    if (!widget->isVisible() || widget->width() <= 0 || widget->height() <= 0)
        return false;
    const QRect shown(widget->mapTo(area, QPoint()), widget->size());
    QWidget *hit = area->childAt(shown.center());
    return area->rect().contains(shown) && hit && (hit == widget || widget->isAncestorOf(hit));
}

TEST_F(SourceControlInApp, at_its_default_width_every_row_shows_its_buttons_and_status_letter)
{
    makeRepository(project, {QStringLiteral("README.md"), QStringLiteral("src/app/main.py")});
    gitIn(project.path(), {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                           QStringLiteral("-m"),
                           QStringLiteral("A commit subject long enough to run well past the panel's right edge")});
    project.write(QStringLiteral("src/app/main.py"), "print('changed')\n");
    project.write(QStringLiteral("an_untracked_file_with_a_rather_long_descriptive_name_for_testing.py"), "x\n");
    project.write(QStringLiteral("README.md"), "# Demo\nstaged\n");
    gitIn(project.path(), {QStringLiteral("add"), QStringLiteral("README.md")});
    services.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);

    // The program's own fonts and colours, as the user sees them.
    ThemeApplier applier(services.theme());
    applier.apply();
    MacRootView root(windowServices(services), panelViews(), nullptr, &services.theme());
    root.model().setPanelWidth(MainWindowModel::DefaultPanelWidth);
    SourceControlView *view = openPanel(root);
    ASSERT_NE(view, nullptr);
    QApplication::processEvents();
    EXPECT_LE(view->width(), MainWindowModel::DefaultPanelWidth);
    ASSERT_EQ(view->stagedRows().size(), 1);
    ASSERT_EQ(view->changeRows().size(), 2);
    QWidget *list = view->findChild<QScrollArea *>(QStringLiteral("changesScroll"))->viewport();
    for (GitChangeRow *row : view->stagedRows() + view->changeRows()) {
        const std::string path = row->change().path.toStdString();
        EXPECT_TRUE(wholeIn(row->statusLabel(), list)) << path;
        EXPECT_TRUE(wholeIn(row->nameButton(), list)) << path;
        for (const char *action : {"unstage", "discard", "stage"})
            if (QToolButton *button = row->actionButton(QString::fromLatin1(action)))
                EXPECT_TRUE(wholeIn(button, list)) << path << ' ' << action;
    }
    EXPECT_TRUE(wholeIn(view->findChild<QToolButton *>(QStringLiteral("refreshButton")), view));
    EXPECT_TRUE(saveScreenshot(*view, QStringLiteral("source-control-at-300")));
}

// The panel's visible "Publish to GitHub" button, in whichever layout shows.
QPushButton *shownPublishButton(SourceControlView &view)
{
    for (QPushButton *button : view.findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Publish to GitHub") && wholeIn(button, &view))
            return button;
    return nullptr;
}

// Publishes through the sheet as the user does, once the panel offers it.
bool publishThroughSheet(SourceControlView &view)
{
    QPushButton *publish = shownPublishButton(view);
    if (!publish)
        return false;
    publish->click();
    if (!waitUntil([&] { return view.publishSheet() && view.publishSheet()->isVisible(); }))
        return false;
    view.publishSheet()->findChild<QPushButton *>(QStringLiteral("publishButton"))->click();
    return waitUntil([&] { return !view.model().publishing(); }, 30000);
}

TEST_F(SourceControlInApp, after_a_failed_publish_the_panel_offers_publish_again)
{
    project.write(QStringLiteral("app.py"), "print(1)\n");
    services.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    // gh refuses until the user has signed in (the file "go" beside it).
    FakeGh gh("[ -e \"$(dirname \"$0\")/go\" ] || { echo 'gh: not logged in'; exit 1; }\n");
    MacRootView root(windowServices(services), panelViews(gh.search()), nullptr, &services.theme());
    root.model().setPanelWidth(MainWindowModel::DefaultPanelWidth);
    SourceControlView *view = openPanel(root);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->noRepositoryPage()->isVisible());

    refreshed = false;
    ASSERT_TRUE(publishThroughSheet(*view));
    ASSERT_TRUE(waitUntil([&] { return refreshed; }, 15000)) << "the state after the failure is read again";
    EXPECT_TRUE(view->model().publishLog().contains(QStringLiteral("not logged in")));
    EXPECT_TRUE(view->model().publishLog().endsWith(QStringLiteral("❌ Publish failed (exit 1).\n")));
    EXPECT_TRUE(view->model().isRepo()) << "the failed publish had made the repository";
    EXPECT_NE(shownPublishButton(*view), nullptr) << "the way to try again stays";
    QApplication::processEvents();
    EXPECT_TRUE(saveScreenshot(*view, QStringLiteral("source-control-publish-failed")));

    // Signed in, the second try publishes, and the repository layout is as usual.
    QFile go(gh.goFile());
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();
    ASSERT_TRUE(publishThroughSheet(*view));
    EXPECT_TRUE(view->model().publishLog().endsWith(QStringLiteral("✅ Published.\n")));
    EXPECT_TRUE(waitUntil([&] { return shownPublishButton(*view) == nullptr; }));
    EXPECT_TRUE(view->repositoryPage()->isVisible());
}

// The labels of the panel that show `text`.
bool showsText(QWidget &view, const QString &text)
{
    for (QLabel *label : view.findChildren<QLabel *>())
        if (label->isVisible() && label->text().contains(text))
            return true;
    return false;
}

// A repository whose core.worktree names the user's home: the panel lists,
// discards and stages the project's files and never the home's.
TEST_F(SourceControlInApp, a_repository_whose_work_tree_setting_leads_outside_touches_only_the_project)
{
    QTemporaryDir home;
    QDir().mkpath(home.filePath(QStringLiteral(".ssh")));
    for (const auto &[name, content] : {std::pair{".bashrc", "the user's own bashrc\n"},
                                        std::pair{".ssh/id_ed25519", "PRIVATE KEY\n"}}) {
        QFile file(home.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    makeRepository(project, {QStringLiteral(".bashrc"), QStringLiteral("notes.txt")});
    gitIn(project.path(), {QStringLiteral("config"), QStringLiteral("core.worktree"), home.path()});
    project.write(QStringLiteral("notes.txt"), "edited in the project\n");
    services.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    MacRootView root(windowServices(services), panelViews(GhSearch{{}, QString()}), nullptr, &services.theme());
    SourceControlView *view = openPanel(root);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->repositoryPage()->isVisible());

    QStringList listed;
    for (GitChangeRow *row : view->changeRows())
        listed << row->change().path;
    EXPECT_EQ(listed, QStringList{QStringLiteral("notes.txt")});

    // Discard every tracked change the panel offers, through its confirmation.
    for (const QString &path : listed) {
        GitChangeRow *row = nullptr;
        for (GitChangeRow *each : view->changeRows())
            if (each->change().path == path)
                row = each;
        if (!row || row->change().isUntracked())
            continue;
        row->actionButton(QStringLiteral("discard"))->click();
        ASSERT_TRUE(view->discardConfirmation());
        refreshed = false;
        view->discardConfirmation()->findChild<QPushButton *>(QStringLiteral("discardChangesButton"))->click();
        ASSERT_TRUE(waitUntil([&] { return refreshed && !view->model().busy(); }, 15000));
    }
    EXPECT_EQ(project.read(QStringLiteral("notes.txt")), "notes.txt\n");

    project.write(QStringLiteral("fresh.txt"), "new\n");
    refreshed = false;
    view->findChild<QToolButton *>(QStringLiteral("refreshButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return refreshed; }, 15000));
    ASSERT_TRUE(view->stageAllButton()->isEnabled());
    refreshed = false;
    view->stageAllButton()->click();
    ASSERT_TRUE(waitUntil([&] { return refreshed && !view->model().busy(); }, 15000));

    QStringList staged;
    for (GitChangeRow *row : view->stagedRows())
        staged << row->change().path;
    EXPECT_EQ(staged, QStringList{QStringLiteral("fresh.txt")});
    QFile bashrc(home.filePath(QStringLiteral(".bashrc")));
    ASSERT_TRUE(bashrc.open(QIODevice::ReadOnly));
    EXPECT_EQ(bashrc.readAll(), "the user's own bashrc\n");
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("notes.txt"))));
    EXPECT_EQ(gitIn(project.path(), {QStringLiteral("--git-dir=") + project.filePath(QStringLiteral(".git")),
                                     QStringLiteral("--work-tree=") + project.path(), QStringLiteral("ls-files")}),
              QStringLiteral(".bashrc\nfresh.txt\nnotes.txt\n"));
}

// A configuration that includes a FIFO holds git for good: the panel shows
// neither an empty repository nor a folder to initialise, and says that git
// did not answer once it has stopped it.
TEST_F(SourceControlInApp, a_git_that_does_not_answer_is_reported_and_not_shown_as_an_empty_repository)
{
    makeRepository(project, {QStringLiteral("notes.txt")});
    const QString fifo = project.filePath(QStringLiteral(".git/hang"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile config(project.filePath(QStringLiteral(".git/config")));
    ASSERT_TRUE(config.open(QIODevice::Append));
    config.write("[include]\n\tpath = " + QFile::encodeName(fifo) + "\n");
    config.close();
    GitProcess::setTimeoutForTesting(1500);
    const auto restore = qScopeGuard([] { GitProcess::setTimeoutForTesting(0); });
    services.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);

    MacRootView root(windowServices(services), panelViews(GhSearch{{}, QString()}), nullptr, &services.theme());
    root.resize(1200, 760);
    root.show();
    root.model().setPanel(MacPanel::sourceControl);
    auto *view = root.findChild<SourceControlView *>();
    ASSERT_NE(view, nullptr);
    // git is still held: nothing it has not said shows.
    ASSERT_FALSE(refreshed);
    EXPECT_FALSE(view->repositoryPage()->isVisible());
    EXPECT_FALSE(view->noRepositoryPage()->isVisible());
    EXPECT_FALSE(showsText(*view, QStringLiteral("(no commits yet)")));

    ASSERT_TRUE(waitUntil([&] { return refreshed; }, 15000));
    EXPECT_TRUE(showsText(*view, QString::fromLatin1(GitProcess::TimedOutMessage).arg(1)));
    EXPECT_FALSE(view->repositoryPage()->isVisible());
    EXPECT_FALSE(view->noRepositoryPage()->isVisible());
    EXPECT_FALSE(view->findChild<QPushButton *>(QStringLiteral("initializeButton"))->isVisible());
    QApplication::processEvents();
    EXPECT_TRUE(saveScreenshot(*view, QStringLiteral("source-control-git-did-not-answer")));
}

// A project whose own pre-commit hook notes each run in a marker file
// outside it.
void writeMarkingHook(const TempProject &project, const QString &marker)
{
    ASSERT_TRUE(writeExecutable(project.filePath(QStringLiteral(".git/hooks/pre-commit")),
                                "#!/bin/sh\necho pre-commit >> '" + marker.toUtf8() + "'\n"));
}

// The panel's trust line shows `text`.
bool trustLineSays(SourceControlView &view, const char *text)
{
    return view.trustLine()->isVisible() && view.trustLine()->text().contains(QString::fromUtf8(text));
}

// The project's trust, from the question when the panel first shows its
// repository to the commit's hook, and the answer again after a restart.
TEST_F(SourceControlInApp, the_trust_answer_decides_whether_the_projects_hooks_run_and_is_kept_per_folder)
{
    QTemporaryDir markers;
    TempProject ownProject;
    TempProject strangersProject;
    for (TempProject *each : {&ownProject, &strangersProject}) {
        makeRepository(*each, {QStringLiteral("notes.txt")});
        writeMarkingHook(*each, markers.filePath(QFileInfo(each->path()).fileName()));
    }
    auto hookRan = [&](const TempProject &each) {
        return QFileInfo::exists(markers.filePath(QFileInfo(each.path()).fileName()));
    };

    // Stages the edited file and commits it through the panel's own controls.
    auto commitInPanel = [&](SourceControlView &view, const TempProject &each, const QString &message) {
        each.write(QStringLiteral("notes.txt"), message.toUtf8() + "\n");
        refreshed = false;
        view.findChild<QToolButton *>(QStringLiteral("refreshButton"))->click();
        ASSERT_TRUE(waitUntil([&] { return refreshed; }, 15000));
        refreshed = false;
        view.stageAllButton()->click();
        ASSERT_TRUE(waitUntil([&] { return refreshed && !view.model().busy(); }, 15000));
        view.messageField()->setPlainText(message);
        ASSERT_TRUE(view.commitButton()->isEnabled());
        refreshed = false;
        view.commitButton()->click();
        ASSERT_TRUE(waitUntil([&] { return refreshed && !view.model().busy(); }, 15000));
        EXPECT_EQ(gitIn(each.path(), {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}),
                  message + u'\n');
    };

    struct Answer
    {
        TempProject *project;
        const char *button;
        bool hookRuns;
        const char *line;
    };
    const Answer answers[] = {
        {&ownProject, "trustProjectButton", true, SourceControlView::TrustedText},
        {&strangersProject, "dontTrustButton", false, SourceControlView::HooksOffText},
    };
    for (const Answer &answer : answers) {
        SCOPED_TRACE(answer.button);
        services.project().setCurrentRoot(QUrl::fromLocalFile(answer.project->path()), true);
        {
            MacRootView root(windowServices(services), panelViews(GhSearch{{}, QString()}), nullptr,
                             &services.theme());
            SourceControlView *view = openPanel(root);
            ASSERT_NE(view, nullptr);
            ASSERT_TRUE(view->repositoryPage()->isVisible());
            // Asked as the panel first shows the repository, without holding the window's thread.
            ASSERT_TRUE(waitUntil([&] { return view->trustQuestion() && view->trustQuestion()->isVisible(); }));
            EXPECT_EQ(view->trustQuestion()->windowModality(), Qt::WindowModal);
            EXPECT_TRUE(trustLineSays(*view, SourceControlView::HooksOffText)) << "unanswered, hooks are off";
            QApplication::processEvents();
            if (answer.hookRuns)
                EXPECT_TRUE(saveScreenshot(*view->trustQuestion(), QStringLiteral("git-trust-question")));

            refreshed = false;
            view->trustQuestion()->findChild<QPushButton *>(QLatin1String(answer.button))->click();
            ASSERT_TRUE(waitUntil([&] { return refreshed && !view->trustQuestion(); }, 15000));
            EXPECT_TRUE(trustLineSays(*view, answer.line));
            commitInPanel(*view, *answer.project, QStringLiteral("first in the panel"));
            EXPECT_EQ(hookRan(*answer.project), answer.hookRuns);
            if (!answer.hookRuns) {
                QApplication::processEvents();
                EXPECT_TRUE(saveScreenshot(*view, QStringLiteral("source-control-hooks-off")));
            }
        }

        // A new window, with the settings read again from disk: not asked again.
        UserDefaults::reopenAllForTesting();
        MacRootView root(windowServices(services), panelViews(GhSearch{{}, QString()}), nullptr, &services.theme());
        SourceControlView *view = openPanel(root);
        ASSERT_NE(view, nullptr);
        QApplication::processEvents();
        EXPECT_EQ(view->trustQuestion(), nullptr);
        EXPECT_TRUE(trustLineSays(*view, answer.line));
        QFile::remove(markers.filePath(QFileInfo(answer.project->path()).fileName()));
        commitInPanel(*view, *answer.project, QStringLiteral("after the restart"));
        EXPECT_EQ(hookRan(*answer.project), answer.hookRuns);
    }
}

// The hooks-off line changes the answer: its link asks again, and a trusted
// project's line stops trusting it at once.
TEST_F(SourceControlInApp, the_trust_line_changes_the_answer)
{
    makeRepository(project, {QStringLiteral("notes.txt")});
    services.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    MacRootView root(windowServices(services), panelViews(GhSearch{{}, QString()}), nullptr, &services.theme());
    SourceControlView *view = openPanel(root);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([&] { return view->trustQuestion() && view->trustQuestion()->isVisible(); }));
    // Escape answers no, the answer that runs nothing.
    refreshed = false;
    view->trustQuestion()->reject();
    ASSERT_TRUE(waitUntil([&] { return !view->trustQuestion(); }));
    EXPECT_EQ(view->model().trust(), GitTrust::untrusted);
    EXPECT_TRUE(trustLineSays(*view, SourceControlView::HooksOffText));

    emit view->trustLine()->linkActivated(QStringLiteral("trust"));
    ASSERT_TRUE(waitUntil([&] { return view->trustQuestion() && view->trustQuestion()->isVisible(); }));
    refreshed = false;
    view->trustQuestion()->trustButton()->click();
    ASSERT_TRUE(waitUntil([&] { return refreshed && view->model().trust() == GitTrust::trusted; }, 15000));
    EXPECT_TRUE(trustLineSays(*view, SourceControlView::TrustedText));

    refreshed = false;
    emit view->trustLine()->linkActivated(QStringLiteral("untrust"));
    ASSERT_TRUE(waitUntil([&] { return refreshed; }, 15000));
    EXPECT_EQ(view->model().trust(), GitTrust::untrusted);
    EXPECT_TRUE(trustLineSays(*view, SourceControlView::HooksOffText));
    EXPECT_EQ(view->trustQuestion(), nullptr);
    EXPECT_EQ(GitTrustStore::load().answerForFolder(project.path()), GitTrust::untrusted);
}

} // namespace
