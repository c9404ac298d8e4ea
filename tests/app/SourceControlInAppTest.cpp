// The git panel inside the main window's side panel, with a repository as
// the project; pictures in a dark and a light theme go under /tmp for a
// person to look at.
#include "WindowServices.h"

#include "app/MacRootView.h"
#include "app/MainWindowModel.h"
#include "app/ThemeApplier.h"
#include "conversation-model/ConversationStore.h"
#include "core/AppRouter.h"
#include "core/ProjectStore.h"
#include "core/ThemeStore.h"
#include "support/GitRepository.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/Wait.h"
#include "workspace-screen/GitChangeRow.h"
#include "workspace-screen/PublishToGitHubSheet.h"
#include "workspace-screen/SourceControlView.h"
#include "workspace/SourceControlModel.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

class SourceControlInApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppRouter::shared().resetForTesting();
        ProjectStore::resetSharedForTesting();
        ConversationStore::resetSharedForTesting();
        writeGitIdentity();
    }
    void TearDown() override
    {
        ThemeStore::shared().setTheme(AppTheme::matrix);
        AppRouter::shared().resetForTesting();
        ProjectStore::resetSharedForTesting();
        ConversationStore::resetSharedForTesting();
    }

    // The window's views with the source-control panel, which notes when its
    // first refresh has published.
    MainWindowViews panelViews()
    {
        MainWindowViews views;
        views.sourceControl = [this](MacRootView &, QWidget *parent) -> QWidget * {
            refreshed = false;
            auto *view = new SourceControlView(parent);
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
    ProjectStore::shared().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);

    ThemeApplier applier(ThemeStore::shared());
    for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        ThemeStore::shared().setTheme(theme);
        applier.apply();
        MacRootView root(windowServices(), panelViews());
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
    ProjectStore::shared().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    MacRootView root(windowServices(), panelViews());
    SourceControlView *view = openPanel(root);
    ASSERT_NE(view, nullptr);

    EXPECT_TRUE(view->noRepositoryPage()->isVisible());
    EXPECT_TRUE(view->findChild<QPushButton *>(QStringLiteral("initializeButton"))->isVisible());
    view->findChild<QPushButton *>(QStringLiteral("publishToGitHubButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return view->publishSheet() && view->publishSheet()->isVisible(); }));
    saveScreenshot(*view->publishSheet(), QStringLiteral("publish-sheet"));
    view->publishSheet()->reject();
    view->model().publish(true, QStringLiteral("demo"));
    ASSERT_TRUE(waitUntil([&] { return !view->model().publishing(); }, 30000));
    EXPECT_TRUE(view->publishLogLabel()->isVisible());
    EXPECT_TRUE(view->publishLogLabel()->text().startsWith(QStringLiteral("▶ Publishing to GitHub…\n")));
    saveScreenshot(*view, QStringLiteral("source-control-no-repository"));
}

} // namespace
