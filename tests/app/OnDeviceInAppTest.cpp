/*
 * Runs the whole application against tiny generated model files and checks that on-device
 * inference reaches the screen. Each test writes a model into the models folder and names it in
 * the user defaults before the application is built, because the host reads that choice at
 * start-up. Loading and generation happen behind the event loop, so results are awaited with
 * waitUntil instead of being read at once. The fixture puts the shared defaults, provider and
 * sign-in state back afterwards, since they outlive a single test.
 */
#include "accounts/AccountStore.h"
#include "app/AppServices.h"
#include "app/MainWindow.h"
#include "app/StartUpTasks.h"
#include "app/VantleAgentApp.h"
#include "config/AccountScope.h"
#include "config/SettingsStore.h"
#include "conversation-model/IdleCompanion.h"
#include "conversation-screen/Composer.h"
#include "conversation-screen/TerminalView.h"
#include "core/AppLog.h"
#include "ondevice/EdgeServer.h"
#include "platform/AppPaths.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "project/ProjectStore.h"
#include "support/RuntimeBridge.h"
#include "support/FakeRuntime.h"
#include "support/TempProject.h"
#include "support/Wait.h"
#include "support/gguf/TinyGguf.h"
#include "support/TestSettings.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// The whole program with a model in its models folder: the host loads it at
// start-up without holding the window up, and the composer's ghost text
// comes from it.
class OnDeviceInApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeRuntime::shared().setScript({});

        resetProjectRootForTesting();
        AccountScope scope;
        AccountStore(scope).setSkipped(true);
        // Read while app is still null, so it comes from beforeApp and records the provider from
        // before the test changed it.
        providerBefore = appSettings().provider();
    }
    void TearDown() override
    {
        // The application goes first, as it was built on the runtime bridge shut down next. From
        // here appSettings() falls back to beforeApp, which carries the restoring writes below.
        app.reset();
        runtimeBridge().shutDown();
        appSettings().setAutocompleteEnabled(false);
        appSettings().setAutocompleteModelName(QString());
        UserDefaults::standard().remove(QStringLiteral("settings.model.edge"));
        appSettings().setProvider(providerBefore);
        AccountScope scope;
        AccountStore(scope).setSkipped(false);
        resetProjectRootForTesting();
    }

    // The program's settings once the application is made; before that a
    // store over the same defaults, which the application's store loads.
    SettingsStore &appSettings() { return app ? app->services().settings() : beforeApp.settings; }

    TempProject project;
    Provider providerBefore = Provider::claude;
    vantle::test::TestSettings beforeApp;
    std::unique_ptr<VantleAgentApp> app;
};

} // namespace

TEST_F(OnDeviceInApp, the_model_loads_behind_the_open_window_and_gives_ghost_text)
{
    const QString models = AppPaths::documentsDir() + QStringLiteral("/models");
    QDir().mkpath(models);
    TinyGguf model;
    // With "hello" favoured at every step the completion is predictable: the ghost text repeats
    // the word. U+2581 is the tokenizer's word-start mark and shows as a space.
    model.favouredToken = TinyGguf::wordToken("\u2581hello");
    ASSERT_TRUE(model.write(models + QStringLiteral("/smol-ghost.gguf")));
    UserDefaults::standard().setValue(QStringLiteral("settings.model.edge"), QStringLiteral("smol-ghost"));
    appSettings().setAutocompleteEnabled(true);
    // The same name for the primary and the autocomplete model is what makes the host share one
    // backend, checked below by pointer and by log line.
    appSettings().setAutocompleteModelName(QStringLiteral("smol-ghost"));

    app = std::make_unique<VantleAgentApp>(runtimeBridge());
    MainWindow *window = app->showMainWindow();
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(waitUntil([&] { return app->edgeServer().miniBackend() != nullptr; }, 30000));
    EXPECT_EQ(app->edgeServer().backend(), app->edgeServer().miniBackend());
    // An empty block run synchronously on the log queue returns once the lines queued before it
    // are written, so the log can be read.
    appLogQueue().sync([] {});
    const QString log = appLogToday();
    EXPECT_TRUE(log.contains(QStringLiteral("🔵 EdgeBackend.make: settings.model.edge = 'smol-ghost'")));
    EXPECT_TRUE(log.contains(QStringLiteral("🟢 LlamaCppEdgeLLM: loaded smol-ghost.gguf (n_ctx=6144)")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("🟢 EdgeBackend: sharing primary backend for autocomplete (same model)")));

    ASSERT_TRUE(waitUntil([&] { return app->startUpTasks()->projectTaskDone(); }, 15000));
    app->services().project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    auto *screen = window->findChild<TerminalView *>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen->isVisible(); }, 30000));
    Composer *composer = screen->composer();
    QTest::keyClicks(composer->inputField(), QStringLiteral("the"));
    ASSERT_TRUE(waitUntil([&] { return composer->ghostRow()->isVisible(); }, 30000));
    EXPECT_TRUE(composer->ghostLabel()->text().contains(QStringLiteral("hello hello")))
        << composer->ghostLabel()->text().toStdString();

    // Picking another installed model in the settings reloads the host.
    TinyGguf other;
    other.favouredToken = TinyGguf::EndOfText;
    ASSERT_TRUE(other.write(models + QStringLiteral("/other.gguf")));
    EXPECT_TRUE(presetModels(Provider::edge).contains(QStringLiteral("other")));
    appSettings().setProvider(Provider::edge);
    appSettings().setModel(QStringLiteral("other"));
    // Both conditions are needed: the name alone could match during a load, and isLoading() alone
    // could be false before the switch has begun.
    ASSERT_TRUE(waitUntil(
        [&] {
            return app->edgeServer().loadedModelName() == QStringLiteral("other") && !app->edgeServer().isLoading();
        },
        30000));
    EXPECT_EQ(app->edgeServer().backend()->modelName(), QStringLiteral("other"));
}

TEST_F(OnDeviceInApp, the_idle_companion_takes_its_line_from_the_loaded_model_uncounted)
{
    const QString models = AppPaths::documentsDir() + QStringLiteral("/models");
    QDir().mkpath(models);
    TinyGguf model;
    // The output runs "hello", newline, "hello", newline. The companion should return just
    // "hello", so the text is cut at the line end and trimmed.
    model.alternating = {TinyGguf::wordToken("\u2581hello"), TinyGguf::byteToken('\n')};
    ASSERT_TRUE(model.write(models + QStringLiteral("/smol-chat.gguf")));
    UserDefaults::standard().setValue(QStringLiteral("settings.model.edge"), QStringLiteral("smol-chat"));
    // A different answer from the runtime shows which source was used: had the companion asked it,
    // the line would not be "hello".
    FakeRuntime::shared().setAnswer(QStringLiteral("agent_ios.complete"), QStringLiteral("From the runtime."));

    app = std::make_unique<VantleAgentApp>(runtimeBridge());
    app->showMainWindow();
    ASSERT_TRUE(waitUntil([&] { return !app->edgeServer().backend()->isStub(); }, 30000));

    IdleCompanion &companion = app->services().companion();
    // Compared with a count taken beforehand, not with zero, so lines counted earlier today do not
    // matter.
    const int countBefore = companion.countToday();
    const std::optional<QString> line
        = QCoro::waitFor(companion.generatedLine({QStringLiteral("shop"), 0, true, false}));
    EXPECT_EQ(line, QStringLiteral("hello"));
    EXPECT_EQ(companion.countToday(), countBefore) << "a line of the on-device model is not counted";
    EXPECT_TRUE(FakeRuntime::shared().calls(QStringLiteral("agent_ios"), QStringLiteral("complete")).isEmpty());
}
