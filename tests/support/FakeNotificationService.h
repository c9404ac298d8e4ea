#pragma once

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <memory>

namespace vantle::test {

class FakeNotificationServiceObject;

// A stand-in for the desktop's notification service, owning
// org.freedesktop.Notifications on the test's session bus from a connection
// and thread of its own, so calls really cross the bus. Test processes that
// run side by side queue for the name; start() waits until this one owns it.
class FakeNotificationService
{
public:
    struct Notification
    {
        QString sender; // the caller's unique bus name
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
        uint id = 0;
    };

    explicit FakeNotificationService(QStringList capabilities = {QStringLiteral("body"), QStringLiteral("actions")});
    ~FakeNotificationService();

    bool start(int timeoutMs = 20000);
    // What callers from `sender` (all callers when empty) asked to show.
    QList<Notification> notifications(const QString &sender = {}) const;
    // What this process asked to show over its session bus connection.
    QList<Notification> ours() const;
    int capabilityCalls() const;
    // Emits ActionInvoked for a notification, as a click on it does.
    void invokeAction(uint id, const QString &key);

private:
    QThread m_thread;
    FakeNotificationServiceObject *m_service = nullptr;
    QString m_connectionName;
};

} // namespace vantle::test
