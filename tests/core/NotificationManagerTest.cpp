/*
 * Tests desktop notifications against a fake service on the session bus, along with the reminder
 * to verify an email address. Posts are asynchronous: a call returns at once, and the tests wait
 * for the service to record the note or for postFinished. The reminder is kept in UserDefaults,
 * which is how a manager made later can find one that an earlier manager scheduled. Most tests
 * start the service before the manager; the last one checks that calls still return and posts
 * report failure when no service can answer.
 */
#include "core/NotificationManager.h"
#include "platform/UserDefaults.h"
#include "support/FakeNotificationService.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <gtest/gtest.h>

using vantle::test::FakeNotificationService;
using vantle::test::waitUntil;

namespace {

// The unique name of this connection on the session bus, used to pick out the notes sent from this
// process.
QString ourBusName()
{
    return QDBusConnection::sessionBus().baseService();
}

// Gives up after ten seconds and returns what has arrived, possibly fewer than `count`, so callers
// check the size before they index.
QList<FakeNotificationService::Notification> awaitNotes(const FakeNotificationService &service, int count)
{
    waitUntil([&] { return service.notifications(ourBusName()).size() >= count; }, 10000);
    return service.notifications(ourBusName());
}

} // namespace

TEST(NotificationManagerTest, a_post_reaches_the_service_with_its_body_cut_to_200_characters)
{
    UserDefaults defaults;
    FakeNotificationService service;
    ASSERT_TRUE(service.start());
    NotificationManager manager(defaults);
    // Each "é" is two code points and one character.
    const QString body = QString(QStringLiteral("e\u0301")).repeated(250);
    const QString title = QString(QStringLiteral("T")).repeated(300);
    manager.post(title, body);
    manager.post(title, body);

    const auto notes = awaitNotes(service, 2);
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0].summary, title);
    EXPECT_EQ(notes[0].body, QString(QStringLiteral("e\u0301")).repeated(200));
    EXPECT_EQ(notes[0].replacesId, 0u); // never replaces an earlier one
    // Two equal posts stay two notes with ids of their own.
    EXPECT_NE(notes[0].id, notes[1].id);
    // Under the desktop notification protocol a click on the note itself is reported as the
    // "default" action, so the note has to offer it.
    EXPECT_TRUE(notes[0].actions.contains(QStringLiteral("default")));
}

// A service without "body-markup" shows the body as plain text, where escapes would appear as they
// are written. The title stays unescaped in both cases.
TEST(NotificationManagerTest, agent_text_is_escaped_only_for_a_service_that_reads_markup)
{
    UserDefaults defaults;
    const QString text = QStringLiteral("Use <a href=\"http://x\">this</a> & <b>that</b>");
    const struct
    {
        QStringList capabilities;
        QString expected;
    } cases[] = {
        {{QStringLiteral("body"), QStringLiteral("body-markup"), QStringLiteral("body-hyperlinks")},
         QStringLiteral("Use &lt;a href=\"http://x\"&gt;this&lt;/a&gt; &amp; &lt;b&gt;that&lt;/b&gt;")},
        {{QStringLiteral("body")}, text},
    };
    for (const auto &c : cases) {
        // Each case has its own service and manager, as a manager that has read the capabilities
        // does not ask for them again.
        FakeNotificationService service(c.capabilities);
        ASSERT_TRUE(service.start());
        NotificationManager manager(defaults);
        manager.post(QStringLiteral("A <title>"), text);
        const auto notes = awaitNotes(service, 1);
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(notes[0].body, c.expected);
        EXPECT_EQ(notes[0].summary, QStringLiteral("A <title>"));
    }
}

TEST(NotificationManagerTest, the_first_request_reads_the_capabilities_once)
{
    UserDefaults defaults;
    FakeNotificationService service;
    ASSERT_TRUE(service.start());
    NotificationManager manager(defaults);
    EXPECT_FALSE(manager.requested());
    manager.requestAuthorizationIfNeeded();
    EXPECT_TRUE(manager.requested());
    manager.requestAuthorizationIfNeeded();
    // The second request and the post both reuse the first answer, so the service counts one call
    // for all three.
    manager.post(QStringLiteral("t"), QStringLiteral("b"));
    awaitNotes(service, 1);
    EXPECT_EQ(service.capabilityCalls(), 1);
}

TEST(NotificationManagerTest, a_click_on_our_notification_raises_the_window)
{
    UserDefaults defaults;
    FakeNotificationService service;
    ASSERT_TRUE(service.start());
    NotificationManager manager(defaults);
    QSignalSpy activated(&manager, &NotificationManager::activated);
    QSignalSpy posted(&manager, &NotificationManager::postFinished);
    manager.post(QStringLiteral("t"), QStringLiteral("b"));
    // The note's id is chosen by the service, so the test waits for the post to finish before it
    // sends a click with that id.
    ASSERT_TRUE(waitUntil([&] { return posted.size() == 1; }));
    const auto notes = service.notifications(ourBusName());
    ASSERT_EQ(notes.size(), 1);
    // An id the manager was never given comes first; only the click on its own note should raise
    // the window.
    service.invokeAction(notes[0].id + 1000, QStringLiteral("default")); // not ours
    service.invokeAction(notes[0].id, QStringLiteral("default"));
    EXPECT_TRUE(waitUntil([&] { return activated.size() == 1; }));
}

TEST(NotificationManagerTest, the_reminder_is_one_and_moves_to_the_later_delay)
{
    UserDefaults defaults;
    const QDateTime start = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);
    QDateTime now = start;
    // Reads `now` by reference, so the test moves the manager's time by assigning to it.
    NotificationManager manager(defaults, [&now] { return now; });
    manager.scheduleVerifyReminder(QStringLiteral("a@example.com"), 86400);
    now = start.addSecs(100);
    manager.scheduleVerifyReminder(QStringLiteral("b@example.com"), 86400);
    ASSERT_TRUE(manager.verifyReminderDue().has_value());
    // The second call replaces the first: the delay counts from its own moment, 100 seconds after
    // `start`, and gives `start` plus 86500 seconds.
    EXPECT_EQ(*manager.verifyReminderDue(), start.addSecs(100 + 86400));
    EXPECT_TRUE(manager.requested());

    // Delays have a floor of 60 seconds, so 10, 0 and -5 all give 60 while 61 is kept.
    // Not-a-number also ends at the floor, which needs care because every ordering comparison with
    // it is false.
    const struct
    {
        double delay;
        qint64 seconds;
    } delays[] = {{10, 60}, {0, 60}, {-5, 60}, {61, 61}, {std::nan(""), 60}};
    for (const auto &d : delays) {
        manager.scheduleVerifyReminder(QStringLiteral("your email"), d.delay);
        EXPECT_EQ(now.secsTo(*manager.verifyReminderDue()), d.seconds) << d.delay;
    }
    manager.removeVerifyReminder();
    EXPECT_FALSE(manager.verifyReminderDue().has_value());
    EXPECT_EQ(
        NotificationManager::verifyReminderBody(QStringLiteral("your email")),
        QStringLiteral("Confirm your email to secure your VantleAgent account — open Profile to resend the link."));
}

TEST(NotificationManagerTest, a_new_manager_posts_an_overdue_reminder_once)
{
    UserDefaults defaults;
    FakeNotificationService service;
    ASSERT_TRUE(service.start());
    {
        // Scheduled in an earlier run, due while the program was closed.
        NotificationManager earlier(defaults, [] { return QDateTime::currentDateTimeUtc().addSecs(-3600); });
        earlier.scheduleVerifyReminder(QStringLiteral("me@example.com"), 86400);
    }
    defaults.setValue(QString::fromLatin1(NotificationManager::ReminderDueKey),
                                      QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODateWithMs));
    NotificationManager first(defaults);
    // Both managers read the same defaults. The first one to handle the overdue reminder has to
    // remove it, or the second would post it as well.
    NotificationManager second(defaults);
    const auto notes = awaitNotes(service, 1);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].summary, QStringLiteral("Verify your email"));
    EXPECT_EQ(notes[0].body, NotificationManager::verifyReminderBody(QStringLiteral("me@example.com")));
    EXPECT_FALSE(first.verifyReminderDue().has_value());
    // Neither manager posts it again.
    EXPECT_FALSE(waitUntil([&] { return service.notifications(ourBusName()).size() > 1; }, 500));
}

// The due time is stored as text with milliseconds; without them the value read back would not
// equal the original.
TEST(NotificationManagerTest, a_reminder_still_due_waits_for_its_time)
{
    UserDefaults defaults;
    const QDateTime due = QDateTime::currentDateTimeUtc().addSecs(3600);
    defaults.setValue(QString::fromLatin1(NotificationManager::ReminderDueKey),
                                      due.toString(Qt::ISODateWithMs));
    NotificationManager manager(defaults);
    EXPECT_EQ(manager.verifyReminderDue(), due);
}

TEST(NotificationManagerTest, without_a_bus_or_a_service_nothing_hangs)
{
    UserDefaults defaults;
    // Nothing listens at this path, so the connection object exists but is not connected, and the
    // manager has to cope with that.
    QDBusConnection noBus = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/vantle-no-bus"),
                                                          QStringLiteral("no-bus"));
    ASSERT_FALSE(noBus.isConnected());
    NotificationManager manager(defaults, noBus);
    QSignalSpy finished(&manager, &NotificationManager::postFinished);
    manager.requestAuthorizationIfNeeded();
    manager.post(QStringLiteral("t"), QStringLiteral("b"));
    manager.scheduleVerifyReminder(QStringLiteral("x"), 100);
    // The calls returned before the post's outcome was known: none waited for it.
    EXPECT_TRUE(finished.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }, 30000)) << finished.size();
    // The signal's first argument tells whether the post succeeded.
    EXPECT_FALSE(finished[0][0].toBool());

    // A bus on which nobody owns the name (unless a neighbouring test holds it now).
    if (QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QString::fromLatin1(NotificationManager::ServiceName)))
        return;
    NotificationManager onBus(defaults);
    QSignalSpy onBusFinished(&onBus, &NotificationManager::postFinished);
    onBus.post(QStringLiteral("t"), QStringLiteral("b"));
    EXPECT_TRUE(onBusFinished.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return onBusFinished.size() == 1; }, 30000));
    EXPECT_FALSE(onBusFinished[0][0].toBool());
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}
