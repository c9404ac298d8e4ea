/*
 * Sends notifications over D-Bus and keeps one reminder that outlives the process. A post first
 * passes withCapabilities, which holds it until the service has answered or failed; sendNotify
 * then sends it and remembers the returned id, so that later signals can be matched to it. The
 * reminder lives in the defaults as a due time and an address. The timer is just a wake-up call,
 * armed from the stored due time and checked against it again on firing.
 */
#include "core/NotificationManager.h"

#include "core/Graphemes.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

namespace {

constexpr auto NotificationsInterface = "org.freedesktop.Notifications";
// A QTimer counts in int milliseconds; longer waits are re-armed on firing.
constexpr qint64 LongestTimerMs = 24LL * 24 * 3600 * 1000;

QDBusMessage serviceCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(NotificationManager::ServiceName),
                                          QString::fromLatin1(NotificationManager::ServicePath),
                                          QString::fromLatin1(NotificationsInterface), method);
}

} // namespace

NotificationManager::NotificationManager(UserDefaults &defaults, Clock now, QObject *parent)
    : NotificationManager(defaults, QDBusConnection::sessionBus(), std::move(now), parent)
{
}

NotificationManager::NotificationManager(UserDefaults &defaults, const QDBusConnection &bus, Clock now,
                                         QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_bus(std::make_unique<QDBusConnection>(bus))
    , m_now(std::move(now))
    , m_reminderTimer(new QTimer(this))
{
    m_reminderTimer->setSingleShot(true);
    connect(m_reminderTimer, &QTimer::timeout, this, &NotificationManager::fireReminderIfDue);
    if (m_bus->isConnected()) {
        const QString service = QString::fromLatin1(ServiceName);
        const QString path = QString::fromLatin1(ServicePath);
        const QString iface = QString::fromLatin1(NotificationsInterface);
        // QtDBus finds these slots by their signature text, so renaming one or changing its
        // parameters breaks the link at run time, not at compile time.
        m_bus->connect(service, path, iface, QStringLiteral("ActionInvoked"), this,
                       SLOT(onActionInvoked(uint, QString)));
        m_bus->connect(service, path, iface, QStringLiteral("NotificationClosed"), this,
                       SLOT(onNotificationClosed(uint, uint)));
    }
    // A reminder scheduled in an earlier run: due later, it waits; overdue,
    // it is posted once, now.
    armReminder();
}

NotificationManager::~NotificationManager() = default;

QDateTime NotificationManager::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

void NotificationManager::requestAuthorizationIfNeeded()
{
    if (m_requested)
        return;
    m_requested = true;
    // The empty step still starts the capability query, so a later post may find the answer ready.
    withCapabilities([] {});
}

void NotificationManager::post(const QString &title, const QString &body)
{
    withCapabilities([this, title, body] { sendNotify(title, body); });
}

QString NotificationManager::bodyForService(const QString &body, bool serviceReadsMarkup)
{
    // Cutting comes first, so no entity is split and escapes don't count towards the limit: 200
    // "<" signs are sent as 800 characters.
    const QString cut = graphemeLeft(body, BodyLimit);
    // Quotes need no escape in element text. A body that itself says "&quot;" has become
    // "&amp;quot;" by now, which the replacement doesn't match.
    return serviceReadsMarkup ? cut.toHtmlEscaped().replace(QLatin1String("&quot;"), QLatin1String("\"")) : cut;
}

// Runs `then` once the service's capabilities are known, or once asking for
// them failed (then everything is sent as plain text, and the next post asks again).
void NotificationManager::withCapabilities(std::function<void()> then)
{
    if (m_capabilities)
        return then();
    // Steps that arrive during the query wait in order behind the one call already under way.
    m_waitingForCapabilities.append(std::move(then));
    if (m_readingCapabilities)
        return;
    m_readingCapabilities = true;
    callService(serviceCall(QStringLiteral("GetCapabilities")), [this](const QDBusPendingCall &call) {
        m_readingCapabilities = false;
        const QDBusPendingReply<QStringList> reply = call;
        if (!reply.isError())
            m_capabilities = reply.value();
        // The list is emptied before its steps run, so a step that queues another doesn't change
        // the list being walked.
        const auto waiting = std::exchange(m_waitingForCapabilities, {});
        for (const auto &next : waiting)
            next();
    });
}

// Calls the service without waiting; `done` runs on a later turn of the event
// loop, also when there is no bus at all.
void NotificationManager::callService(const QDBusMessage &message, std::function<void(const QDBusPendingCall &)> done)
{
    if (!m_bus->isConnected()) {
        const QDBusPendingCall failed
            = QDBusPendingCall::fromError(QDBusError(QDBusError::Disconnected, QStringLiteral("No session bus")));
        // Deferred so that `done` runs after callService has returned, as with a real call; with
        // `this` as context it is dropped if the manager goes first.
        QTimer::singleShot(0, this, [failed, done] { done(failed); });
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(message, CallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [done](QDBusPendingCallWatcher *call) {
        // The watcher is still emitting its signal here, so it is deleted later, which also keeps
        // it valid for `done`.
        call->deleteLater();
        done(*call);
    });
}

void NotificationManager::sendNotify(const QString &title, const QString &body)
{
    const bool markup = m_capabilities && m_capabilities->contains(QLatin1String("body-markup"));
    QDBusMessage call = serviceCall(QStringLiteral("Notify"));
    const QString appName = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("VantleAgent")
                                                                          : QCoreApplication::applicationName();
    // The "default" action is a click on the notification itself.
    const QStringList actions{QStringLiteral("default"), QStringLiteral("Open")};
    const QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}};
    // Argument order and D-Bus types are fixed by the Notify signature, hence uint(0) and int(-1):
    // replace no earlier notification, and let the service choose how long to show it. The empty
    // string is the icon.
    call << appName << uint(0) << QString() << title << bodyForService(body, markup) << actions << hints << int(-1);
    callService(call, [this](const QDBusPendingCall &done) {
        const QDBusPendingReply<uint> reply = done;
        if (!reply.isError())
            m_ourIds.insert(reply.value());
        emit postFinished(!reply.isError());
    });
}

void NotificationManager::onActionInvoked(uint id, const QString &actionKey)
{
    // The service's signals can concern other programs' notifications too, so the id must be one
    // that a Notify call returned here.
    if (m_ourIds.contains(id) && actionKey == QLatin1String("default"))
        emit activated();
}

void NotificationManager::onNotificationClosed(uint id, uint)
{
    m_ourIds.remove(id);
}

QString NotificationManager::verifyReminderTitle()
{
    return QStringLiteral("Verify your email");
}

QString NotificationManager::verifyReminderBody(const QString &email)
{
    return QStringLiteral("Confirm ") + email
           + QStringLiteral(" to secure your VantleAgent account — open Profile to resend the link.");
}

void NotificationManager::scheduleVerifyReminder(const QString &email, double delaySeconds)
{
    requestAuthorizationIfNeeded();
    // NaN and negative delays count as the shortest one too.
    const double delay = delaySeconds > MinimumReminderSeconds ? delaySeconds : MinimumReminderSeconds;
    const QDateTime due = now().addMSecs(qint64(delay * 1000));
    // The address goes in before the due time, and removal takes the due time first, because a
    // reminder counts as existing once its due time can be read.
    m_defaults.setValue(QString::fromLatin1(ReminderEmailKey), email);
    m_defaults.setValue(QString::fromLatin1(ReminderDueKey), due.toUTC().toString(Qt::ISODateWithMs));
    armReminder();
}

void NotificationManager::removeVerifyReminder()
{
    m_defaults.remove(QString::fromLatin1(ReminderDueKey));
    m_defaults.remove(QString::fromLatin1(ReminderEmailKey));
    m_reminderTimer->stop();
}

std::optional<QDateTime> NotificationManager::verifyReminderDue() const
{
    // A missing key gives an empty string, which parses to an invalid date, so an absent reminder
    // and an unreadable one look the same to callers.
    const QDateTime due = QDateTime::fromString(
        m_defaults.value(QString::fromLatin1(ReminderDueKey)).toString(), Qt::ISODateWithMs);
    if (!due.isValid())
        return std::nullopt;
    return due;
}

void NotificationManager::armReminder()
{
    const std::optional<QDateTime> due = verifyReminderDue();
    if (!due) {
        m_reminderTimer->stop();
        return;
    }
    // An overdue reminder gets a wait of 0 and fires from the event loop, not inside this call.
    // One due in 30 days waits 24, finds 6 left on firing and is armed again.
    const qint64 wait = std::clamp(now().msecsTo(*due), qint64(0), LongestTimerMs);
    m_reminderTimer->start(int(wait));
}

// The stored reminder is read again when the timer fires: another manager may
// have posted or moved it meanwhile, and it is removed before it is posted,
// so it is never posted twice.
void NotificationManager::fireReminderIfDue()
{
    const std::optional<QDateTime> due = verifyReminderDue();
    if (!due)
        return;
    if (now().msecsTo(*due) > 0)
        return armReminder();
    // Read before the removal below, which erases the address as well.
    const QString email = m_defaults.value(QString::fromLatin1(ReminderEmailKey)).toString();
    removeVerifyReminder();
    post(verifyReminderTitle(), verifyReminderBody(email));
}
