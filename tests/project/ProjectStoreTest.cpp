/*
 * Takes the project store through launches, opened and closed folders, account changes and
 * concurrent readers. A launch is a new store followed by restore(), and later launches in a test
 * are further stores over the same defaults, so only what was saved carries over. Most tests
 * compare three things: the store's own path, the process-wide root that other code reads, and the
 * number of change signals.
 */
#include "config/AccountScope.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "project/ProjectRoot.h"
#include "project/ProjectStore.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"

#include <QDir>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using vantle::test::TempProject;
using vantle::test::TestProjectStore;
using vantle::test::waitUntil;

namespace {

// Builds the expected path by hand instead of asking the store. The scope is `guest` as long as no
// account is active.
QString internalFolder(const QString &scope)
{
    return AppPaths::documentsDir() + QStringLiteral("/accounts/") + scope + QStringLiteral("/project");
}

class ProjectStoreTest : public ::testing::Test
{
protected:
    // As at a launch: the start-up tasks restore the store.
    void SetUp() override { first.restore(); }
    // Restoring or opening a folder changes the process-wide root, which would otherwise carry
    // over into the next test.
    void TearDown() override { resetProjectRootForTesting(); }

    // A store as the next launch would make it: same defaults, fresh process state.
    ProjectStore &relaunch()
    {
        // Held by pointer, so a reference returned earlier stays valid when the vector grows. The
        // earlier stores stay alive until the test ends.
        relaunches.push_back(std::make_unique<TestProjectStore>());
        relaunches.back()->restore();
        return *relaunches.back();
    }

    // The first launch's store, its announcer watched from before its restore.
    TestProjectStore first;
    // The initialiser reads `first`, so it must stay declared after it. As a member the spy exists
    // before SetUp runs, so signals sent by the first restore() are counted too.
    QSignalSpy changes{&first.root(), &ProjectRoot::vantleProjectChanged};
    std::vector<std::unique_ptr<TestProjectStore>> relaunches;
};

TEST_F(ProjectStoreTest, first_launch_uses_the_internal_folder_of_the_scope_and_announces_nothing)
{
    ProjectStore &store = first;

    EXPECT_EQ(store.path(), internalFolder(QStringLiteral("guest")));
    EXPECT_TRUE(QDir(store.path()).exists());
    EXPECT_FALSE(store.isExternal());
    EXPECT_FALSE(store.bookmarkBroken());
    EXPECT_EQ(currentProjectRootPath(), store.path());
    EXPECT_EQ(store.locationLabel(), QStringLiteral("Internal · VantleAgent"));
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(ProjectStoreTest, opened_folder_is_announced_once_and_restored_on_the_next_launch)
{
    TempProject project;
    ProjectStore &store = first;

    store.openFolder(QUrl::fromLocalFile(project.path()));
    ASSERT_EQ(changes.count(), 1);
    // The first index picks the signal, the second its argument, which is the new root.
    EXPECT_EQ(changes.at(0).at(0).toUrl().toLocalFile(), project.path());
    EXPECT_EQ(currentProjectRootPath(), project.path());
    EXPECT_TRUE(store.isExternal());
    EXPECT_EQ(store.locationLabel(), QFileInfo(project.path()).fileName());

    // Same folder spelled differently: no announcement, bookmark written again.
    scopedDefaults().remove(QString::fromLatin1(ProjectStore::kBookmark));
    // The key was removed just before, so finding it again proves that openFolder wrote it even
    // though the root did not change.
    store.openFolder(QUrl::fromLocalFile(project.path() + QStringLiteral("/./")));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(scopedDefaults().contains(QString::fromLatin1(ProjectStore::kBookmark)));

    ProjectStore &again = relaunch();
    EXPECT_EQ(again.path(), project.path());
    EXPECT_TRUE(again.isExternal());
    EXPECT_FALSE(again.bookmarkBroken());
}

// Constructing a store is not enough: until restore() runs, `next` reports the internal folder
// although a bookmark is saved. Restoring then moves it to the project, which is one change and
// one signal.
TEST_F(ProjectStoreTest, a_new_store_reopens_the_bookmarked_folder_only_when_restored)
{
    TempProject project;
    first.openFolder(QUrl::fromLocalFile(project.path()));

    TestProjectStore next;
    EXPECT_EQ(next.path(), internalFolder(QStringLiteral("guest")));
    EXPECT_FALSE(next.isExternal());
    QSignalSpy restored(&next.root(), &ProjectRoot::vantleProjectChanged);
    next.restore();
    EXPECT_EQ(next.path(), project.path());
    EXPECT_EQ(currentProjectRootPath(), project.path());
    EXPECT_TRUE(next.isExternal());
    EXPECT_EQ(restored.count(), 1);
}

TEST_F(ProjectStoreTest, folder_that_cannot_be_bookmarked_opens_but_the_earlier_bookmark_stays)
{
    TempProject earlier;
    ProjectStore &store = first;
    store.openFolder(QUrl::fromLocalFile(earlier.path()));

    // This folder is never created, so no bookmark can be made for it. The running store still
    // switches to it, while the saved bookmark keeps pointing to `earlier`, which is where the
    // next launch goes.
    const QString missing = earlier.path() + QStringLiteral("-gone");
    store.openFolder(QUrl::fromLocalFile(missing));
    EXPECT_EQ(currentProjectRootPath(), missing);
    EXPECT_TRUE(store.isExternal());

    EXPECT_EQ(relaunch().path(), earlier.path());
}

TEST_F(ProjectStoreTest, deleted_bookmarked_folder_falls_back_and_sets_the_broken_flag)
{
    auto project = std::make_unique<TempProject>();
    first.openFolder(QUrl::fromLocalFile(project->path()));
    // Deletes the folder while its bookmark is still saved, which is why the project is held by a
    // pointer here.
    project.reset();

    ProjectStore &store = relaunch();
    EXPECT_TRUE(store.bookmarkBroken());
    EXPECT_FALSE(store.isExternal());
    EXPECT_EQ(store.path(), internalFolder(QStringLiteral("guest")));
    EXPECT_EQ(currentProjectRootPath(), store.path());
    EXPECT_TRUE(scopedDefaults().contains(QString::fromLatin1(ProjectStore::kBookmark)))
        << "only closing the project forgets the bookmark";
}

TEST_F(ProjectStoreTest, scope_change_switches_to_the_accounts_own_folder_and_back)
{
    TempProject project;
    ProjectStore &store = first;
    store.openFolder(QUrl::fromLocalFile(project.path()));
    // Drops the signal from opening the project, so that the counts below cover the scope changes
    // alone.
    changes.clear();

    AccountScope &scope = first.scope();
    // Bookmarks belong to a scope. The new account has none, so the store goes to that account's
    // internal folder, and this does not count as a broken bookmark.
    setActiveAccountScope(scope, QStringLiteral("acct-42"));
    ASSERT_TRUE(waitUntil([&] { return changes.count() == 1; }));
    EXPECT_EQ(store.path(), internalFolder(QStringLiteral("acct-42")));
    EXPECT_FALSE(store.isExternal());
    EXPECT_FALSE(store.bookmarkBroken());

    // An empty scope means the guest again. Its bookmark was left alone during the switch, so the
    // project is reopened.
    setActiveAccountScope(scope, {});
    ASSERT_TRUE(waitUntil([&] { return changes.count() == 2; }));
    EXPECT_EQ(store.path(), project.path());
    EXPECT_TRUE(store.isExternal());
}

TEST_F(ProjectStoreTest, closing_forgets_the_bookmark_and_is_silent_when_already_internal)
{
    ProjectStore &store = first;
    TempProject project;
    store.openFolder(QUrl::fromLocalFile(project.path()));
    store.closeProject();
    // One signal for opening and one for closing. The second close below finds the internal folder
    // already in use and must leave the count at 2.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_FALSE(scopedDefaults().contains(QString::fromLatin1(ProjectStore::kBookmark)));
    EXPECT_FALSE(store.isExternal());

    store.closeProject();
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(relaunch().path(), internalFolder(QStringLiteral("guest")));
}

TEST_F(ProjectStoreTest, safety_notice_dismissal_is_app_wide_and_persisted)
{
    first.setSafetyWarningDismissed(true);
    // Reads the standard defaults, not the scoped ones, which shows that the flag is shared by all
    // accounts.
    EXPECT_TRUE(UserDefaults::standard().value(QStringLiteral("project.safetyDismissed")).toBool());
    EXPECT_TRUE(relaunch().safetyWarningDismissed());
}

// The detail names the parent of the open folder, with known storage locations replaced by a
// readable name. For example, `.../com~apple~CloudDocs/Work/app` loses `app`, and everything up to
// `CloudDocs` becomes `iCloud Drive`, which leaves `iCloud Drive/Work`. A folder in the app's own
// documents gets a warning instead.
TEST_F(ProjectStoreTest, location_detail_tells_where_the_folder_lives)
{
    struct Case
    {
        QString folder;
        QString detail;
    };
    const QString documents = AppPaths::documentsDir();
    const std::vector<Case> cases = {
        {documents + QStringLiteral("/mine"),
         QStringLiteral("⚠︎ Inside the app — erased if VantleAgent is deleted")},
        {QStringLiteral("/Users/x/Library/Mobile Documents/com~apple~CloudDocs/Work/app"),
         QStringLiteral("iCloud Drive/Work")},
        {QStringLiteral("/var/File Provider Storage/Projects/app"), QStringLiteral("On My iPhone/Projects")},
        {QStringLiteral("/Users/x/Code/app"), QStringLiteral("/Users/x/Code")},
    };
    ProjectStore &store = first;
    for (const Case &c : cases) {
        // Sets the root directly, since these folders need not exist: only the text made from the
        // path is tested.
        store.setCurrentRoot(QUrl::fromLocalFile(c.folder), true);
        EXPECT_EQ(store.locationDetail(), c.detail) << c.folder.toStdString();
    }
    // The last case is still open, so the label is the name of its folder.
    EXPECT_EQ(store.locationLabel(), QStringLiteral("app"));
}

TEST_F(ProjectStoreTest, worker_threads_read_whole_roots_while_the_main_thread_switches)
{
    TempProject a;
    TempProject b;
    ProjectStore &store = first;
    // Taken before the readers start, because they may still see this root before the first
    // switch.
    const QString internal = store.path();
    std::atomic<bool> stop = false;
    std::atomic<int> bad = 0;
    std::atomic<int> reads = 0;
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                const QString root = currentProjectRootPath();
                // A root read halfway through a switch would match none of the three paths.
                if (root != a.path() && root != b.path() && root != internal)
                    ++bad;
                ++reads;
            }
        });
    }
    // Waits until a reader is running, so that the switches do not all happen before the first
    // read.
    while (reads == 0)
        std::this_thread::yield();
    int switches = 0;
    for (; switches < 200 || reads < 2000; ++switches)
        store.setCurrentRoot(QUrl::fromLocalFile(switches % 2 ? a.path() : b.path()), true);
    stop = true;
    for (auto &reader : readers)
        reader.join();
    EXPECT_EQ(bad, 0);
    // Switch 0 opens `b`, switch 1 opens `a`, and so on. No call names the folder already open, so
    // each must give exactly one signal.
    EXPECT_EQ(changes.count(), switches);
}

TEST_F(ProjectStoreTest, listener_on_another_thread_receives_the_change_queued)
{
    TempProject project;
    ProjectStore &store = first;
    QThread worker;
    QObject listener;
    // The connection type is chosen when the signal is sent: as the listener lives on another
    // thread, the call is queued to that thread's event loop.
    listener.moveToThread(&worker);
    std::atomic<bool> onWorker = false;
    QString received;
    QMutex receivedLock;
    QObject::connect(&store.root(), &ProjectRoot::vantleProjectChanged, &listener, [&](const QUrl &root) {
        // Set before `received`, so once the wait below sees the path, this flag is already valid.
        onWorker = QThread::currentThread() == &worker;
        QMutexLocker locker(&receivedLock);
        received = root.toLocalFile();
    });
    // The default run() of QThread starts an event loop, without which the queued call would never
    // be delivered.
    worker.start();
    store.openFolder(QUrl::fromLocalFile(project.path()));
    EXPECT_TRUE(waitUntil([&] {
        QMutexLocker locker(&receivedLock);
        return received == project.path();
    }));
    EXPECT_TRUE(onWorker);
    // The thread has to be finished before the locals go, because destroying a running QThread
    // aborts the program.
    worker.quit();
    worker.wait();
}

} // namespace
