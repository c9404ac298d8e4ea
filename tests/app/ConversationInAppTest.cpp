#include "app/MainWindow.h"
#include "app/StartUpTasks.h"
#include "app/VantleAgentApp.h"
#include "conversation-model/TerminalViewModel.h"
#include "conversation-screen/Composer.h"
#include "conversation-screen/TerminalView.h"
#include "conversation-screen/TranscriptList.h"
#include "core/AccountStore.h"
#include "core/AppRouter.h"
#include "core/ProjectStore.h"
#include "core/SettingsStore.h"
#include "render/HTMLCard.h"
#include "support/FakeRuntime.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/Wait.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// The whole program: a line typed on the conversation screen goes through the
// window's model and the console to the (fake) agent runtime and back.
TEST(ConversationInApp, a_typed_line_reaches_the_runtime_and_its_reply_shows_as_a_card)
{
    FakeRuntime runtime;
    const QString rs(QChar(0x1E));
    runtime.setAnswer(QStringLiteral("agent_ios.send"),
                      QStringLiteral("Hello from the agent") + rs
                          + QStringLiteral("@@HTML@@<!doctype html><html><head></head><body><p>card body</p></body></html>"));
    AppRouter::shared().resetForTesting();
    ProjectStore::resetSharedForTesting();
    AccountStore::shared().setSkipped(true);
    TempProject project;
    SettingsStore::shared().selectProvider(Provider::claude);
    SettingsStore::shared().setAPIKey(QStringLiteral("sk-test-0000"), Provider::claude);

    {
        VantleAgentApp app;
        MainWindow *window = app.showMainWindow();
        ASSERT_TRUE(waitUntil([&] { return app.startUpTasks()->projectTaskDone(); }, 15000));
        ProjectStore::shared().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        auto *screen = window->findChild<TerminalView *>();
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(waitUntil([&] { return screen->isVisible(); }, 5000));

        QLineEdit *field = screen->composer()->inputField();
        QTest::keyClicks(field, QStringLiteral("agent say hello"));
        QTest::keyClick(field, Qt::Key_Return);
        TerminalViewModel &vm = screen->model();
        ASSERT_TRUE(waitUntil([&] { return !vm.lines().isEmpty() && !vm.isRunning() && vm.lines().last().html; }, 60000))
            << (vm.lines().isEmpty() ? std::string("no lines") : vm.lines().last().text.toStdString());
        QStringList texts;
        for (const TerminalLine &line : vm.lines())
            texts << line.text;
        EXPECT_TRUE(texts.contains(QStringLiteral("$ agent say hello")));
        bool replied = false;
        for (const TerminalLine &line : vm.lines())
            replied = replied || (line.html && line.html->contains(QStringLiteral("Hello from the agent")));
        EXPECT_TRUE(replied);
        EXPECT_FALSE(runtime.calls(QStringLiteral("agent_ios"), QStringLiteral("send")).isEmpty());
        EXPECT_EQ(screen->transcript()->rowKindFor(vm.lines().last().id), TranscriptList::RowKind::card);
    }
    SettingsStore::shared().setAPIKey(QString(), Provider::claude);
    AccountStore::shared().setSkipped(false);
    AccountStore::shared().reloadForTesting();
    ProjectStore::resetSharedForTesting();
}

} // namespace
