#pragma once

#include "accounts/AccountStore.h"
#include "app/AppServices.h"
#include "app/MainWindow.h"
#include "app/StartUpTasks.h"
#include "app/VantleAgentApp.h"
#include "config/SettingsStore.h"
#include "conversation-model/TerminalViewModel.h"
#include "design/UISpecStore.h"
#include "conversation-screen/Composer.h"
#include "conversation-screen/TerminalView.h"
#include "conversation-screen/TranscriptList.h"
#include "project/AppRouter.h"
#include "project/ProjectRoot.h"
#include "project/ProjectStore.h"
#include "render/HTMLCard.h"
#include "support/RuntimeBridge.h"
#include "support/FakeRuntime.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/Wait.h"
#include "theme/AppTheme.h"
#include "theme/ThemeStore.h"
#include "support/TestSettings.h"

#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace vantle::test {

// The whole program on a project of the test's own: the fake runtime with an
// empty script, sign-in skipped, and a test key for the selected provider.
class InAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A runtime an earlier test left running works in that test's
        // project; this one's requests must reach this project's folder.
        runtimeBridge().shutDown();
        runtime().setScript({});
        // Each test reads the calls of its own runtime.
        runtime().clearRecord();

        resetProjectRootForTesting();
        account().setSkipped(true);
        appSettings().selectProvider(Provider::claude);
        appSettings().setAPIKey(QStringLiteral("sk-test-0000"), Provider::claude);
    }

    void TearDown() override
    {
        app.reset();
        // The runtime outlives the window, as in the program.
        runtimeBridge().shutDown();
        appSettings().setAPIKey(QString(), Provider::claude);
        account().setSkipped(false);
        resetProjectRootForTesting();
    }

    static FakeRuntime &runtime() { return FakeRuntime::shared(); }
    // The program's account while it runs; before or after, one of the
    // test's own over the same stored account, read afresh.
    AccountStore &account()
    {
        if (app)
            return app->services().account();
        storedAccount.reloadForTesting();
        return storedAccount;
    }
    // The program's Design tab document; the program must be running.
    UISpecStore &designSpecs() const { return app->services().designSpecs(); }
    // The program's router; the program must be running.
    AppRouter &router() const { return app->services().router(); }

    // The application's window on the test's project, once its start-up tasks are done.
    MainWindow *openWindow()
    {
        app = std::make_unique<VantleAgentApp>(runtimeBridge());
        window = app->showMainWindow();
        if (!waitUntil([&] { return app->startUpTasks()->projectTaskDone(); }, 15000))
            return nullptr;
        // The conversation screen puts the project's transcript in place once
        // its saved conversations have been read off the window thread.
        auto *screen = window->findChild<TerminalView *>();
        std::optional<QSignalSpy> opened;
        if (screen)
            opened.emplace(&screen->model(), &TerminalViewModel::projectOpened);
        const bool changes = currentProjectRootPath() != QDir::cleanPath(project.path());
        app->services().project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        if (opened && changes && opened->isEmpty() && !opened->wait(15000))
            return nullptr;
        return window;
    }

    // The window's conversation screen, shown.
    TerminalView *openScreen()
    {
        if (!openWindow())
            return nullptr;
        auto *screen = window->findChild<TerminalView *>();
        if (!screen || !waitUntil([&] { return screen->isVisible(); }, 30000))
            return nullptr;
        return screen;
    }

    // Types the line into the composer and waits until its run has ended with `done`.
    template<typename Predicate>
    static bool typeAndAwait(TerminalView &screen, const QString &line, Predicate done)
    {
        QLineEdit *field = screen.composer()->inputField();
        QTest::keyClicks(field, line);
        QTest::keyClick(field, Qt::Key_Return);
        TerminalViewModel &vm = screen.model();
        return waitUntil([&] { return !vm.agentRun().isRunning() && done(); }, 60000);
    }

    // Types the line and waits for its reply, a card, to end the transcript.
    static bool sendAndAwaitCard(TerminalView &screen, const QString &line)
    {
        const TerminalViewModel &vm = screen.model();
        return typeAndAwait(screen, line,
                            [&] { return !vm.transcript().lines().isEmpty() && vm.transcript().lines().last().html; });
    }

    // Types the line and gives back the card that answers it.
    static std::optional<TerminalLine> cardAnswering(TerminalView &screen, const QString &line)
    {
        TerminalViewModel &vm = screen.model();
        const qsizetype before = vm.transcript().lines().size();
        QLineEdit *field = screen.composer()->inputField();
        QTest::keyClicks(field, line);
        QTest::keyClick(field, Qt::Key_Return);
        if (!waitUntil(
                [&] {
                    return vm.transcript().lines().size() > before && !vm.agentRun().isRunning()
                           && vm.transcript().lines().last().html;
                },
                60000))
            return std::nullopt;
        return vm.transcript().lines().last();
    }

    // Saves the window with the card in view, in a dark and a light theme, for
    // a look by eye when pictures are wanted.
    static void saveCardShots(TerminalView &screen, const TerminalLine &line, const QString &name)
    {
        TranscriptList *list = screen.transcript();
        auto *card = list->rowFor(line.id)->findChild<HTMLCard *>();
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(waitUntil([&] { return card->cardHeight() > HTMLCard::StartHeight; }, 30000));
        list->scrollArea()->ensureWidgetVisible(card);
        if (screenshotFolder().isEmpty())
            return;
        for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
            screen.theme().setTheme(theme);
            waitUntil([] { return false; }, 600); // let the card's page take the new theme and repaint
            EXPECT_TRUE(saveScreenshot(*screen.window(), name + u'-' + rawValue(theme)));
        }
    }

    // The program's settings once the application is made; before that a
    // store over the same defaults, which the application's store loads.
    SettingsStore &appSettings() { return app ? app->services().settings() : beforeApp.settings; }

    TempProject project;
    TestSettings beforeApp;
    AccountStore storedAccount{beforeApp.scope};
    std::unique_ptr<VantleAgentApp> app;
    MainWindow *window = nullptr;
};

} // namespace vantle::test
