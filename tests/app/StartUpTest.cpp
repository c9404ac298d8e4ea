/*
 * Builds the whole application object on a test runtime and checks what its start does: the order
 * of its steps, the account scope it takes from a stored token, the theme, the window and its
 * background refreshes, opened URLs, and page rendering. The tests prepare user defaults and
 * secrets first and construct the application afterwards, because the start reads them. That state
 * belongs to the process and outlives a test. The fixture puts the session, theme and skipped flag
 * back, while a test that swaps the keychain or the download host undoes that itself.
 */
#include "accounts/AccountStore.h"
#include "accounts/Pricing.h"
#include "app/AppServices.h"
#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "app/StartUpTasks.h"
#include "app/ThemeApplier.h"
#include "app/VantleAgentApp.h"
#include "config/AccountScope.h"
#include "config/RelaySession.h"
#include "conversation-model/ConversationServices.h"
#include "core/AppLog.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "project/AppRouter.h"
#include "project/ProjectRoot.h"
#include "project/ProjectStore.h"
#include "secrets/SecretStore.h"
#include "support/LocalHttpServer.h"
#include "support/QtPrinters.h"
#include "support/RuntimeBridge.h"
#include "support/Screenshot.h"
#include "support/SettingsKeychain.h"
#include "support/SlowSecretService.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"
#include "support/WindowGapProbe.h"
#include "theme/ThemeStore.h"

#include <QApplication>
#include <QFile>
#include <QMutex>
#include <QThread>
#include <QScopeGuard>
#include <QSemaphore>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using vantle::test::saveScreenshot;
using vantle::test::waitUntil;

namespace {

// Only the part before the dot carries data. It is unpadded base64url, so the 15 bytes of
// {"aid":"ACC42"} become 20 characters. The part after the dot is the same fixed word for every
// token.
QString tokenFor(const QByteArray &json)
{
    return QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
           + QStringLiteral(".signature");
}

// A missing key comes back as an empty string, just like a stored empty one, so a test that needs
// to prove absence asks contains() instead.
QString stored(const QString &key)
{
    return UserDefaults::standard().value(key).toString();
}

class StartUpTest : public ::testing::Test
{
protected:
    // The project root outlives a test, and the window test takes a non-empty root as proof that
    // its project task ran. A root left over from an earlier test would make that check
    // meaningless.
    void SetUp() override { resetProjectRootForTesting(); }
    void TearDown() override
    {
        // Tests here leave amber, light or contrast themes and a skipped account behind. Both
        // settings go through an AccountScope, which is made only after the session has been
        // cleared.
        clearRelaySession();
        AccountScope scope;
        ThemeStore(scope).setTheme(AppTheme::matrix);
        AccountStore(scope).setSkipped(false);
    }
};

} // namespace

TEST_F(StartUpTest, runs_the_steps_in_order_and_logs_the_start)
{
    VantleAgentApp app(vantle::test::runtimeBridge());
    // The whole list is compared, so an added, missing or moved step fails here. A new step also
    // has to go into the same list in the slow keychain test, and into the count of 7 that test
    // waits for.
    EXPECT_EQ(
        app.completedSteps(),
        (QStringList{QStringLiteral("theme"), QStringLiteral("log"), QStringLiteral("backfillRelayAccountID"),
                     QStringLiteral("adoptRelayAccount"), QStringLiteral("migrateLegacyAccountData"),
                     QStringLiteral("migrateFileSecretsToKeychain"), QStringLiteral("migrateLegacyKeychainItems")}));
    // Addresses are compared, not values: the application and its services must share one theme
    // object, not hold two equal ones.
    EXPECT_EQ(&app.theme(), &app.services().theme());
    // Every conversation puts work off on the services' one queue, which the window's screens share.
    EXPECT_EQ(app.conversationServices().later, &app.services().later());

    // The empty block runs behind everything already queued, so once sync() returns the start's
    // log line has been written and the file can be read.
    appLogQueue().sync([] {});
    QFile log(appLogFileForToday());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("🚀 VantleAgentApp initializing")));
}

TEST_F(StartUpTest, without_a_relay_account_the_scope_is_left_alone)
{
    // With no token stored, the start must not write the scope key at all, not even with a guest
    // value. The legacy keychain names still get the prefix "guest__".
    VantleAgentApp app(vantle::test::runtimeBridge());
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("account.activeScope")));
    EXPECT_EQ(startupLegacyKeychainNames().first(), QStringLiteral("guest__") + legacySecretNames().first());
}

TEST_F(StartUpTest, a_stored_relay_token_becomes_the_active_scope_without_an_announcement)
{
    // The stored scope deliberately disagrees with the token's ACC42, so the checks below pass
    // only if the start replaces it. It is set before the AccountScope is made, which puts the
    // amber theme under the old scope.
    UserDefaults::standard().setValue(QStringLiteral("account.activeScope"), QStringLiteral("someone-else"));
    writeSecret(tokenFor(R"({"aid":"ACC42"})"), QStringLiteral("relay.token"));
    AccountScope accountScope;
    ThemeStore(accountScope).setTheme(AppTheme::amber); // stored in the old scope

    VantleAgentApp app(vantle::test::runtimeBridge());
    EXPECT_EQ(stored(QStringLiteral("relay.accountId")), QStringLiteral("ACC42"));
    EXPECT_EQ(stored(QStringLiteral("account.activeScope")), QStringLiteral("ACC42"));
    EXPECT_EQ(activeAccountScope(), QStringLiteral("ACC42"));
    // Nothing announced the change: the application's store, loaded over its
    // scope before the sequence, would have reloaded; it still has the old
    // scope's appearance.
    EXPECT_EQ(app.theme().theme(), AppTheme::amber);
    // The list mixes two kinds of name: the first carries the active scope as a prefix, here
    // "ACC42__", while the last, the relay token, carries none.
    EXPECT_EQ(startupLegacyKeychainNames().first(), QStringLiteral("ACC42__") + legacySecretNames().first());
    EXPECT_EQ(startupLegacyKeychainNames().last(), QStringLiteral("relay.token"));
}

// At every start after the first, a keychain that takes two seconds for
// every answer holds up neither the start nor the window: the relay account
// id still comes from the stored token, the account counts as signed in, and
// every step runs in its order.
TEST_F(StartUpTest, after_the_first_start_a_slow_keychain_never_holds_up_the_start)
{
    // This flag is what makes the start below count as one after the first.
    UserDefaults::standard().setValue(QString::fromLatin1(LegacyMigratedKey), true);
    // A closed port on this computer: nothing is sent anywhere.
    UserDefaults::standard().setValue(QStringLiteral("relay.url"), QStringLiteral("http://127.0.0.1:9"));
    vantle::test::SlowSecretService slow(std::chrono::milliseconds(2000));
    ASSERT_TRUE(slow.isReady());
    auto keychain = std::make_shared<SettingsKeychain>(slow.keychain());
    SecretStore::setKeychainsForTesting(keychain, nullptr);
    // Held in an optional so that it can be constructed while the gap probe is running, and
    // destroyed before the keychain is swapped back.
    std::optional<VantleAgentApp> app;
    // Declared last, so it runs before the objects above are destroyed, also when an ASSERT leaves
    // the test early. The order inside matters: the application goes first, then pending writes
    // finish against the slow keychain, and only then is that keychain replaced.
    const auto restore = qScopeGuard([&] {
        app.reset();
        finishPendingSecretWrites();
        SecretStore::setKeychainsForTesting(nullptr, nullptr);
    });
    ASSERT_TRUE(writeSecret(tokenFor(R"({"aid":"ACC77"})"), QStringLiteral("relay.token")));
    // Forgets the reads made so far, so that those counted below come from the start.
    keychain->clearReads();

    double gap = 0;
    {
        // The probe exists before the application does, so time spent in the constructor counts
        // towards the longest gap too.
        vantle::test::WindowGapProbe probe;
        app.emplace(vantle::test::runtimeBridge());
        ASSERT_TRUE(waitUntil([&] { return app->completedSteps().size() == 7; }, 30000));
        // The id's read and the account's, wherever they ran.
        ASSERT_TRUE(waitUntil(
            [&] { return keychain->readsElsewhere().size() + keychain->readsOnWindowThread().size() >= 2; }, 30000));
        gap = probe.longestMs();
    }

    EXPECT_LT(gap, slow.longestWindowGapMs()) << "the window's longest gap, in ms";
    // The wait above adds up the reads of both lists, so a read on the window thread shows up here
    // as a named key and not as a timeout.
    EXPECT_EQ(keychain->readsOnWindowThread(), QStringList());
    EXPECT_EQ(stored(QStringLiteral("relay.accountId")), QStringLiteral("ACC77"));
    EXPECT_TRUE(app->services().account().isSignedIn());
    EXPECT_EQ(
        app->completedSteps(),
        (QStringList{QStringLiteral("theme"), QStringLiteral("log"), QStringLiteral("backfillRelayAccountID"),
                     QStringLiteral("adoptRelayAccount"), QStringLiteral("migrateLegacyAccountData"),
                     QStringLiteral("migrateFileSecretsToKeychain"), QStringLiteral("migrateLegacyKeychainItems")}));
}

TEST_F(StartUpTest, widget_scheme_follows_the_theme_at_once)
{
    VantleAgentApp app(vantle::test::runtimeBridge());
    // Light is the one theme expected above the middle of the 0 to 255 lightness range; the other
    // four must be at 128 or below. No events are processed between setting a theme and reading
    // the palette, so the change has to be synchronous.
    for (AppTheme theme : {AppTheme::light, AppTheme::matrix, AppTheme::amber, AppTheme::ocean, AppTheme::contrast}) {
        app.theme().setTheme(theme);
        const QColor window = QApplication::palette().color(QPalette::Window);
        EXPECT_EQ(window.lightness() > 128, theme == AppTheme::light) << int(theme);
    }
}

TEST_F(StartUpTest, window_opens_and_its_tasks_do_not_hold_up_the_window)
{
    // Starts with no permits, so the first refresher blocks until the test releases it. It is
    // declared before the application, and so outlives it, because the refreshers hold references
    // to it and to the counter.
    QSemaphore release;
    std::atomic<int> refreshed{0};
    AccountScope scope;
    AccountStore(scope).setSkipped(true);

    VantleAgentApp app(vantle::test::runtimeBridge());
    // In place of the price and harness downloads the application set up.
    const auto slowDownload = [&] {
        release.acquire();
        ++refreshed;
    };
    // Has to come before the window is shown, so that the tasks start with these two functions.
    app.setRemoteRefreshers({slowDownload, [&] { ++refreshed; }});
    MainWindow *window = app.showMainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(MainWindow::DefaultWidth, MainWindow::DefaultHeight));
    // The project task runs on the main thread while the price download still hangs.
    ASSERT_TRUE(waitUntil([&] { return app.startUpTasks()->projectTaskDone(); }));
    EXPECT_FALSE(currentProjectRootPath().isEmpty());
    // The first refresher is still blocked, so a count of 1 can only come from the second: neither
    // waits for the other.
    EXPECT_TRUE(waitUntil([&] { return refreshed.load() == 1; }));
    // Must precede waitForRefreshes(), which would otherwise wait forever for the blocked
    // refresher.
    release.release();
    app.startUpTasks()->waitForRefreshes();
    EXPECT_EQ(refreshed.load(), 2);

    app.theme().setTheme(AppTheme::matrix);
    // Lets the window handle the theme change before its picture is taken.
    QApplication::processEvents();
    saveScreenshot(*window, QStringLiteral("main-matrix"));
    app.theme().setTheme(AppTheme::light);
    QApplication::processEvents();
    saveScreenshot(*window, QStringLiteral("main-light"));
}

TEST_F(StartUpTest, an_endless_price_and_harness_download_at_start_leaves_the_program_up_with_its_stored_files)
{
    vantle::test::LocalHttpServer host;
    ASSERT_TRUE(host.listen());
    // The body opens like a usable price file, with 1 and 1 for the same model that is stored with
    // 9 and 99. If any of the cut-off download were used, the price check at the end would show
    // it.
    host.setReply({.body = R"({"models": {"gpt-5.4": {"in": 1, "out": 1}}, "rules": [)", .endless = true});
    const QByteArray storedPrices = R"({"models": {"gpt-5.4": {"in": 9, "out": 99}}})";
    const QByteArray storedHarness = R"({"rules": 1})";
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(QString::fromLatin1(Pricing::RemotePricesKey), storedPrices);
    defaults.setValue(QString::fromLatin1(Pricing::RemoteHarnessKey), storedHarness);
    Pricing::reloadForTesting();
    // Set before the application is built, so that its downloads go to the local server.
    Pricing::setDownloadHostForTesting(host.url());
    AccountScope scope;
    AccountStore(scope).setSkipped(true);

    VantleAgentApp app(vantle::test::runtimeBridge());
    MainWindow *window = app.showMainWindow();
    ASSERT_NE(window, nullptr);
    // Flushes the log queue before each look, so a message already queued is not missed.
    const auto said = [](const QString &text) {
        appLogQueue().sync([] {});
        return appLogToday().contains(text);
    };
    const QString prices = QStringLiteral("The price file from the download host is larger than 1 MB; it was not read. "
                                          "The stored copy stays in use.");
    const QString harness = QStringLiteral("The agent-harness file from the download host is larger than 4 MB; it was "
                                           "not read. The stored copy stays in use.");
    EXPECT_TRUE(waitUntil([&] { return said(prices) && said(harness); }, 60000));
    app.startUpTasks()->waitForRefreshes();

    EXPECT_TRUE(window->isVisible());
    // One request for each of the two files: an oversized reply is not asked for again.
    EXPECT_EQ(host.requests().size(), 2);
    // The client stopped reading by itself: an uncapped one reads on until
    // the server gives up. (How far the server got before it heard of the
    // stop depends on the machine's load, so that is all this says.)
    EXPECT_LT(host.endlessBytesSent(), vantle::test::LocalHttpServer::EndlessBound);
    EXPECT_EQ(defaults.value(QString::fromLatin1(Pricing::RemotePricesKey)).toByteArray(), storedPrices);
    EXPECT_EQ(Pricing::price(QStringLiteral("gpt-5.4")), (ModelPrice{9, 99, 0, {}}));
    EXPECT_EQ(Pricing::remoteHarness(), storedHarness);

    // The host and the loaded prices outlast this test, while the local server does not. The keys
    // are removed before the reload, so that it finds no stored files.
    Pricing::setDownloadHostForTesting(QUrl(QStringLiteral("http://127.0.0.1:9")));
    defaults.remove(QString::fromLatin1(Pricing::RemotePricesKey));
    defaults.remove(QString::fromLatin1(Pricing::RemoteHarnessKey));
    Pricing::reloadForTesting();
}

TEST_F(StartUpTest, refreshes_never_run_on_the_window_thread_even_when_waited_for_at_once)
{
    // The refreshers run on other threads, possibly two at once, and append to one list.
    QMutex mutex;
    QList<QThread *> ranOn;
    const auto record = [&] {
        QMutexLocker lock(&mutex);
        ranOn.append(QThread::currentThread());
    };
    vantle::test::TestProjectStore project;
    for (int i = 0; i < 20; ++i) {
        // Twenty rounds of two refreshers give the 40 entries expected below. Repeating makes it
        // likelier that a wait begins while a refresher is still queued, the moment at which some
        // futures, QtConcurrent's among them, can run the work on the waiting thread.
        StartUpTasks tasks(project, {record, record});
        tasks.start();
        tasks.waitForRefreshes(); // before a worker may even have picked them up
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(ranOn.size(), 40);
    // Every round has been waited for, so the list is read without the lock. The pointers are only
    // compared, never followed, as their threads may have ended.
    EXPECT_FALSE(ranOn.contains(QThread::currentThread()));
}

TEST_F(StartUpTest, opened_urls_reach_notebooks_and_deep_links)
{
    AccountScope scope;
    AccountStore(scope).setSkipped(true);
    VantleAgentApp app(vantle::test::runtimeBridge());
    app.showMainWindow();
    ContentView *content = app.mainWindow()->contentView();
    AppRouter &router = app.services().router();

    content->handleOpenURL(QUrl(QStringLiteral("vantleagent://settings")));
    EXPECT_EQ(router.tab(), 4);
    // From settings, tab 3 shows the conversation and the route writes 0 back.
    content->handleOpenURL(QUrl(QStringLiteral("vantleagent://notebook")));
    EXPECT_EQ(router.tab(), 0);
    EXPECT_EQ(router.newProjectTemplate(), QStringLiteral("ml-notebook"));
    // With three slashes the host is empty and the route stands in the path, here also in the
    // plural. Starting from tab 0 and not from settings, the tab stays at 3.
    content->handleOpenURL(QUrl(QStringLiteral("vantleagent:///notebooks")));
    EXPECT_EQ(router.tab(), 3);
    EXPECT_EQ(router.newProjectTemplate(), QStringLiteral("ml-notebook"));

    router.setTab(0);
    // The upper-case ending shows that the notebook type is recognised whatever its case. The tab
    // must stay at 0.
    content->handleOpenURL(QUrl::fromLocalFile(QStringLiteral("/tmp/Analysis.IPYNB")));
    ASSERT_TRUE(router.openedNotebook().has_value());
    EXPECT_EQ(router.openedNotebook()->url.fileName(), QStringLiteral("Analysis.IPYNB"));
    EXPECT_EQ(router.tab(), 0);

    // Neither another file type nor a web address may change anything. The second one ends in
    // "settings", yet the tab must not become 4, and the notebook opened before stays.
    content->handleOpenURL(QUrl::fromLocalFile(QStringLiteral("/tmp/main.swift")));
    content->handleOpenURL(QUrl(QStringLiteral("https://elsewhere.example/open/settings")));
    EXPECT_EQ(router.tab(), 0);
    EXPECT_EQ(router.openedNotebook()->url.fileName(), QStringLiteral("Analysis.IPYNB"));
}

TEST_F(StartUpTest, screenshot_requests_render_through_the_offscreen_snapshotter)
{
    VantleAgentApp app(vantle::test::runtimeBridge());
    ASSERT_TRUE(app.conversationServices().renderPage);
    vantle::test::TempProject project;
    project.write(QStringLiteral("index.html"), "<html><body style='background:#ff0000'>hi</body></html>");
    PageRenderJob job;
    job.page = QUrl::fromLocalFile(project.path() + QStringLiteral("/index.html"));
    // The page may read from the whole project folder, not just its own file.
    job.readAccess = QUrl::fromLocalFile(project.path());
    job.width = 200;
    job.height = 120;
    // Filled by the callback, which may come after renderPage() has returned, hence the wait.
    std::optional<PageRenderOutcome> outcome;
    app.conversationServices().renderPage(job, [&](PageRenderOutcome result) { outcome = std::move(result); });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 30000));
    ASSERT_FALSE(outcome->error.has_value()) << outcome->error->toStdString();
    const QImage image = QImage::fromData(outcome->data, "PNG");
    ASSERT_FALSE(image.isNull());
    // Samples the middle of the bottom edge, clear of the text at the top left; in a 200 by 120
    // image that is the point (100, 115). It is worked out from the image's real size, which need
    // not equal the requested one.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() - 5), QColor(Qt::red));
}
