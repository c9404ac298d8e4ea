/*
 * Opens the log page inside the real settings view and works its switch, buttons and automatic
 * refresh against log files on disk. Log lines are written on a serial queue away from the
 * window's thread, and the page reads them back later, so the tests wait for a refresh to finish
 * or for a text to appear before they compare. The last test blocks that queue on purpose to show
 * that the window's thread never waits for it, and that the delayed work completes once the queue
 * moves again.
 */
#include "accounts/AccountStore.h"
#include "accounts/UsageStore.h"
#include "app/AppSettingsPages.h"
#include "chrome/SettingsSwitch.h"
#include "chrome/ShareSheet.h"
#include "config/AccountScope.h"
#include "config/SettingsStore.h"
#include "core/AppLog.h"
#include "diagnostics-screen/LogViewerView.h"
#include "diagnostics/BugReportComposer.h"
#include "diagnostics/LogViewerModel.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsView.h"
#include "support/Screenshot.h"
#include "support/Wait.h"
#include "theme/ThemeStore.h"
#include "support/TestSettings.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

namespace vantle::test {
namespace {

// Makes the log folder first, since opening a QFile doesn't create missing folders. A failed
// assertion here ends this helper but not the test that called it.
void writeLogFile(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(appLogFolder());
    QFile file(appLogFolder() + u'/' + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A job that holds the log queue until released. It lets go by itself after
// ten seconds, so that a window that waits for the queue comes free, and
// says whether it had to.
class LogQueueHold
{
public:
    LogQueueHold()
        : m_state(std::make_shared<State>())
    {
        // The job holds its own share of the state, so the mutex and condition stay valid even if
        // the LogQueueHold is destroyed while the job is still waking up.
        appLogQueue().async([state = m_state] {
            std::unique_lock lock(state->mutex);
            // With a predicate, wait_for returns the predicate's last value, so timedOut becomes
            // true just when ten seconds passed without a release. If release() came before the
            // job started, the predicate is already true and the job ends at once.
            state->timedOut = !state->wake.wait_for(lock, std::chrono::seconds(10), [&] { return state->released; });
        });
    }
    // Lets the queue go when a failed assertion leaves the test early, so that later log work
    // isn't stuck for the rest of the ten seconds.
    ~LogQueueHold() { release(); }

    void release()
    {
        {
            // The flag changes under the mutex the job checks it with, so the wake-up can't fall
            // between its check and its wait.
            std::lock_guard lock(m_state->mutex);
            m_state->released = true;
        }
        m_state->wake.notify_all();
    }
    bool timedOut() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->timedOut;
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable wake;
        bool released = false;
        bool timedOut = false;
    };
    // Shared between this object and the queued job; whichever ends last frees it.
    std::shared_ptr<State> m_state;
};

class LogViewerInApp : public ::testing::Test
{
protected:
    // Declared before the stores built on it, as members are made in this order and destroyed in
    // reverse.
    AccountScope accountScope;
    ThemeStore themeStore{accountScope};
    vantle::test::TestSettings stored;

    void SetUp() override
    {
        view = std::make_unique<SettingsView>(stored.settings, themeStore, usage, account,
                                              appSettingsPages());
        view->resize(700, 560);
        view->show();
    }
    // The view goes first because it works on the stores. The logging key is then removed so that
    // a switch left off by one test doesn't silence the log in the next.
    void TearDown() override
    {
        view.reset();
        UserDefaults::standard().remove(QString::fromLatin1(LoggingEnabledKey));
    }

    // Shows the logs page and lets its first read finish, so callers start from a settled text.
    // Gives null if the page is of another type. It needs a moving log queue, so call it before
    // holding the queue.
    LogViewerView *openLogs()
    {
        view->open(SettingsPageId::logs);
        auto *page = qobject_cast<LogViewerView *>(view->currentPage());
        if (page)
            waitUntil([&] { return page->isVisible() && !page->model().isRefreshing(); });
        return page;
    }

    // Waits until the reads the page asked for are shown.
    static bool settled(LogViewerView *page)
    {
        return waitUntil([&] { return !page->model().isRefreshing(); });
    }

    UsageStore usage{accountScope};
    AccountStore account{accountScope};
    std::unique_ptr<SettingsView> view;
};

TEST_F(LogViewerInApp, the_logs_row_opens_the_viewer_on_the_end_of_todays_log)
{
    // 1572864 bytes are 1.5 × 1024 × 1024; 30 fewer leaves room for the log line, and the total
    // still rounds to 1.5 MB. The name isn't that of a log, which shows that the label counts
    // every file in the folder.
    writeLogFile(QStringLiteral("notes.txt"), QByteArray(1572864 - 30, 'n'));
    appLog(QStringLiteral("first line"));
    LogViewerView *page = openLogs();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->logText()->toPlainText().contains(QStringLiteral("  first line")));
    EXPECT_EQ(page->sizeLabel()->text(), QStringLiteral("1.5 MB on disk"));
    EXPECT_TRUE(page->shareButton()->isEnabled());
    for (int i = 0; i < 40; ++i)
        appLog(QStringLiteral("🟢 Server ready on 127.0.0.1:%1").arg(8000 + i));
    page->model().refresh();
    ASSERT_TRUE(settled(page));
    for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        themeStore.setTheme(theme);
        // Lets the widgets handle the theme change before the picture is taken.
        QCoreApplication::processEvents();
        saveScreenshot(*page, QStringLiteral("diagnostics-log-viewer-")
                                  + (theme == AppTheme::light ? QStringLiteral("light") : QStringLiteral("dark")));
    }
    themeStore.setTheme(AppTheme::matrix);
}

TEST_F(LogViewerInApp, the_switch_writes_its_line_and_the_buttons_copy_share_and_clear)
{
    LogViewerView *page = openLogs();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->logText()->toPlainText(), QString::fromLatin1(NoLogEntriesToday));
    // With no log there is nothing to share, so the button starts disabled; it is enabled further
    // down, once the switch has written a line.
    EXPECT_FALSE(page->shareButton()->isEnabled());
    ASSERT_TRUE(page->loggingSwitch()->isChecked());

    QTest::mouseClick(page->loggingSwitch(), Qt::LeftButton);
    EXPECT_FALSE(isLoggingEnabled());
    EXPECT_FALSE(page->logText()->toPlainText().contains(QStringLiteral("logging disabled by user")));
    QTest::mouseClick(page->loggingSwitch(), Qt::LeftButton);
    ASSERT_TRUE(settled(page));
    EXPECT_TRUE(isLoggingEnabled());
    EXPECT_TRUE(page->logText()->toPlainText().endsWith(QStringLiteral("📝 logging enabled by user\n")));

    QTest::mouseClick(page->copyButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return page->copyButton()->text() == QStringLiteral("Copied"); }));
    QString today;
    // Reads the log on its own queue, behind the writes already waiting there, so the text
    // compared with the clipboard isn't missing a line.
    appLogQueue().sync([&today] { today = appLogToday(); });
    EXPECT_EQ(QApplication::clipboard()->text(), today);
    // The label returns to its first text by itself, without another click.
    EXPECT_TRUE(waitUntil([&] { return page->copyButton()->text() == QStringLiteral("Copy"); }, 30000));

    // A second log with an old date shows two things: sharing still picks today's file, and
    // clearing removes the old one too.
    writeLogFile(QStringLiteral("app-2000-01-01.log"), "old\n");
    ASSERT_TRUE(page->shareButton()->isEnabled());
    QTest::mouseClick(page->shareButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->shareSheet() && page->shareSheet()->isVisible(); }));
    EXPECT_EQ(page->shareSheet()->filePath(), appLogFileForToday());
    page->shareSheet()->close();

    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    ASSERT_TRUE(settled(page));
    EXPECT_TRUE(appLogFiles().isEmpty());
    EXPECT_EQ(page->logText()->toPlainText(), QString::fromLatin1(NoLogEntriesToday));
    EXPECT_EQ(page->sizeLabel()->text(), QStringLiteral("0 KB on disk"));
    EXPECT_FALSE(page->shareButton()->isEnabled());
}

TEST_F(LogViewerInApp, auto_refresh_brings_new_lines_into_view)
{
    LogViewerView *page = openLogs();
    ASSERT_NE(page, nullptr);
    // Nothing here asks for a refresh, so the lines can appear only through the page's own timer.
    // 200 of them are more than the page can show at once, which makes the scroll position below
    // meaningful.
    for (int i = 0; i < 200; ++i)
        appLog(QStringLiteral("line %1").arg(i));
    ASSERT_TRUE(
        waitUntil([&] { return page->logText()->toPlainText().contains(QStringLiteral("  line 199")); }, 10000));
    QScrollBar *bar = page->logText()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(LogViewerInApp, the_window_keeps_turning_while_the_log_writer_is_held)
{
    // Opened before the queue is held, because opening waits for a read that passes through it.
    LogViewerView *page = openLogs();
    ASSERT_NE(page, nullptr);
    BugReportComposer composer;
    composer.description = QStringLiteral("held");
    std::optional<QUrl> mailed;
    // Catches the mail link instead of starting a mail program; returning true reports that it was
    // opened.
    composer.setOpenURL([&](const QUrl &url) {
        mailed = url;
        return true;
    });

    // Must come before the next log line: the queue runs jobs in order, so that line then waits
    // behind the held one.
    LogQueueHold hold;
    appLog(QStringLiteral("written while held"));
    int ticks = 0;
    // Counts turns of the window's event loop. Should a click or send() block this thread, the
    // ticks stop as well.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { ++ticks; });
    probe.start(50);
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    QTest::mouseClick(page->copyButton(), Qt::LeftButton);
    composer.send();
    // Long enough for the page's own refresh timer to fire while held too.
    ASSERT_TRUE(waitUntil([&] { return ticks >= LogViewerModel::RefreshIntervalMs / 50 + 5; }));
    // A thread that waited for the queue would come free only when the hold gave up after ten
    // seconds, and that is what timedOut records.
    EXPECT_FALSE(hold.timedOut()) << "the window's thread waited for the log writer";
    EXPECT_FALSE(page->logText()->toPlainText().contains(QStringLiteral("written while held")));
    EXPECT_EQ(page->copyButton()->text(), QStringLiteral("Copy"));
    // The report includes the log, so no mail may go out while the log can't be read.
    EXPECT_FALSE(mailed.has_value());

    // From here the held work runs in order: the line is written first, and then the copy, the
    // page and the mail must each contain it.
    hold.release();
    EXPECT_TRUE(waitUntil([&] { return page->copyButton()->text() == QStringLiteral("Copied"); }));
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("  written while held\n")));
    EXPECT_TRUE(
        waitUntil([&] { return page->logText()->toPlainText().contains(QStringLiteral("  written while held")); }));
    ASSERT_TRUE(waitUntil([&] { return mailed.has_value(); }));
    // The body is percent-encoded inside the link, so it is decoded fully before the spaces of the
    // log line are compared.
    EXPECT_TRUE(QUrlQuery(*mailed)
                    .queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded)
                    .contains(QStringLiteral("  written while held")));
}

} // namespace
} // namespace vantle::test
