/*
 * Plays the desktop notification daemon for tests: an exported QObject lives on its own thread and
 * bus connection, and records what D-Bus callers send. The constructor only starts the thread;
 * start() connects, exports the object and waits to own the well-known name, so it must succeed
 * before calls can arrive. Notify() and the capability query run on the service thread while tests
 * read their results from another, which is why both sides lock the object's mutex. Teardown runs
 * in the reverse order, on the service thread first.
 */
#include "support/FakeNotificationService.h"

#include "support/Wait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QMetaObject>
#include <QUuid>

namespace vantle::test {

class FakeNotificationServiceObject : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    using Notification = FakeNotificationService::Notification;

    explicit FakeNotificationServiceObject(QStringList capabilities)
        : m_capabilities(std::move(capabilities))
    {
    }

    mutable QMutex mutex;
    QList<Notification> shown;
    int capabilityCalls = 0;

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        QMutexLocker lock(&mutex);
        // message() is valid only while a D-Bus call is being handled; its service() is the
        // caller's unique name, which notifications() filters on.
        Notification note{message().service(), appName, replacesId, summary, body, actions, hints, timeout, 0};
        // A replacement keeps the id it names, and others take the next number: a first call gets
        // 1, an update with replacesId 1 gets 1 again, and the next new one gets 2. The update is
        // appended as its own entry, so the history keeps both.
        note.id = replacesId ? replacesId : m_next++;
        shown.append(note);
        return note.id;
    }
    QStringList GetCapabilities()
    {
        QMutexLocker lock(&mutex);
        ++capabilityCalls;
        return m_capabilities;
    }
    void CloseNotification(uint) { }
    // Qt sends the return value as the first D-Bus output and the reference parameters as the
    // following ones.
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1.0");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }

signals:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QStringList m_capabilities;
    uint m_next = 1;
};

FakeNotificationService::FakeNotificationService(QStringList capabilities)
    : m_service(new FakeNotificationServiceObject(std::move(capabilities)))
    , m_connectionName(QStringLiteral("fake-notifications-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_thread.start();
    m_service->moveToThread(&m_thread);
}

FakeNotificationService::~FakeNotificationService()
{
    // The object belongs to the service thread, so it is unregistered and deleted there; blocking
    // makes sure that is done before the thread's event loop is told to quit.
    QMetaObject::invokeMethod(
        m_service,
        [this] {
            QDBusConnection bus(m_connectionName);
            bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
            bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
            delete m_service;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool FakeNotificationService::start(int timeoutMs)
{
    QString ownName;
    QMetaObject::invokeMethod(
        m_service,
        [this, &ownName] {
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
            if (!bus.isConnected())
                return;
            bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), m_service,
                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
            // If another process holds the name, this request queues behind it, so returning from
            // here does not yet mean ownership.
            bus.interface()->registerService(QStringLiteral("org.freedesktop.Notifications"),
                                             QDBusConnectionInterface::QueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
            ownName = bus.baseService();
        },
        Qt::BlockingQueuedConnection);
    // Stays empty when the session bus could not be reached.
    if (ownName.isEmpty())
        return false;
    // Ownership is checked by comparing the name's current owner with the service's unique name,
    // since another queued process may own it first.
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    return waitUntil(
        [&] { return bus->serviceOwner(QStringLiteral("org.freedesktop.Notifications")).value() == ownName; },
        timeoutMs);
}

QList<FakeNotificationService::Notification> FakeNotificationService::notifications(const QString &sender) const
{
    QMutexLocker lock(&m_service->mutex);
    QList<Notification> matching;
    for (const Notification &note : m_service->shown) {
        if (sender.isEmpty() || note.sender == sender)
            matching.append(note);
    }
    return matching;
}

QList<FakeNotificationService::Notification> FakeNotificationService::ours() const
{
    return notifications(QDBusConnection::sessionBus().baseService());
}

int FakeNotificationService::capabilityCalls() const
{
    QMutexLocker lock(&m_service->mutex);
    return m_service->capabilityCalls;
}

void FakeNotificationService::invokeAction(uint id, const QString &key)
{
    // Queued to the service thread, so this returns before the signal is emitted; id and key are
    // therefore captured by value.
    QMetaObject::invokeMethod(m_service, [this, id, key] { emit m_service->ActionInvoked(id, key); });
}

} // namespace vantle::test

#include "FakeNotificationService.moc"
