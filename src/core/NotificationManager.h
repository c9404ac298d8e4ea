#pragma once

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QDBusConnection;
class QDBusMessage;
class QDBusPendingCall;
class UserDefaults;
class QTimer;

// The program's one door to the desktop's notification service
// (org.freedesktop.Notifications on the session bus). Every call to the
// service is asynchronous, so a missing or slow service never holds the
// window, and its failures stay silent. The service cannot schedule: the one
// e-mail verification reminder is kept with its due time in the standard
// suite and posted by a timer, re-armed whenever a manager is made.
class NotificationManager : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    static constexpr auto ServiceName = "org.freedesktop.Notifications";
    static constexpr auto ServicePath = "/org/freedesktop/Notifications";
    static constexpr auto verifyReminderID = "email.verify.reminder";
    static constexpr auto ReminderDueKey = "notifications.email.verify.reminder.due";
    static constexpr auto ReminderEmailKey = "notifications.email.verify.reminder.email";
    static constexpr int BodyLimit = 200;
    static constexpr double MinimumReminderSeconds = 60;
    // How long the service may take to answer before a call counts as failed.
    static constexpr int CallTimeoutMs = 5000;

    // On the session bus, or on the given connection; the reminder is kept in
    // `defaults`, which outlive the manager. The program's one manager is
    // made by the composition root.
    explicit NotificationManager(UserDefaults &defaults, Clock now = {}, QObject *parent = nullptr);
    NotificationManager(UserDefaults &defaults, const QDBusConnection &bus, Clock now = {},
                        QObject *parent = nullptr);
    ~NotificationManager() override;

    // There is no permission to ask for on this desktop: the first call sets
    // `requested` and reads what the service can show.
    void requestAuthorizationIfNeeded();
    bool requested() const { return m_requested; }

    // An immediate notification; the body is cut to its first 200 characters.
    void post(const QString &title, const QString &body);

    // (Re)schedules the one verification reminder `delaySeconds` from now
    // (at least 60 s); removeVerifyReminder drops it.
    void scheduleVerifyReminder(const QString &email, double delaySeconds);
    void removeVerifyReminder();
    std::optional<QDateTime> verifyReminderDue() const;

    static QString verifyReminderTitle();
    static QString verifyReminderBody(const QString &email);
    // The body as sent: cut to 200 characters, then escaped when the service
    // reads markup, so agent text never turns into tags or links.
    static QString bodyForService(const QString &body, bool serviceReadsMarkup);

signals:
    // The user clicked one of our notifications.
    void activated();
    // A Notify call came back (delivered false: no service, or it failed).
    void postFinished(bool delivered);

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    QDateTime now() const;
    void withCapabilities(std::function<void()> then);
    void callService(const QDBusMessage &message, std::function<void(const QDBusPendingCall &)> done);
    void sendNotify(const QString &title, const QString &body);
    void armReminder();
    void fireReminderIfDue();

    UserDefaults &m_defaults;
    std::unique_ptr<QDBusConnection> m_bus;
    Clock m_now;
    bool m_requested = false;
    std::optional<QStringList> m_capabilities;
    bool m_readingCapabilities = false;
    QList<std::function<void()>> m_waitingForCapabilities;
    QSet<uint> m_ourIds;
    QTimer *m_reminderTimer;
};
