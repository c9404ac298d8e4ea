#pragma once

#include "platform/KeychainBackend.h"

#include <QMap>
#include <QMutex>

// An in-memory keychain for the paths the real ones cannot show here: a legacy
// keychain with items in it, a keychain that refuses or garbles additions.
// Records whether interaction was allowed at each call.
class FakeKeychain : public KeychainBackend
{
public:
    KeychainRead read(const QString &account) override
    {
        QMutexLocker lock(&mutex);
        note(QStringLiteral("read ") + account);
        if (!items.contains(account))
            return {};
        return {KeychainOutcome::Done, items.value(account)};
    }
    bool add(const QString &account, const QByteArray &data) override
    {
        QMutexLocker lock(&mutex);
        note(QStringLiteral("add ") + account);
        ++adds;
        if (refuseAdds)
            return false;
        items.insert(account, garbleAdds ? data + "!" : data);
        return true;
    }
    KeychainOutcome remove(const QString &account) override
    {
        QMutexLocker lock(&mutex);
        note(QStringLiteral("remove ") + account);
        return items.remove(account) > 0 ? KeychainOutcome::Done : KeychainOutcome::NotFound;
    }
    QStringList accounts() override
    {
        QMutexLocker lock(&mutex);
        note(QStringLiteral("list"));
        return items.keys();
    }
    void setUserInteractionAllowed(bool allowed) override
    {
        QMutexLocker lock(&mutex);
        interactionAllowed = allowed;
    }

    // Calls made while interaction was allowed.
    QStringList interactiveCalls() const
    {
        QMutexLocker lock(&mutex);
        return interactive;
    }

    mutable QMutex mutex;
    QMap<QString, QByteArray> items;
    bool refuseAdds = false;
    bool garbleAdds = false;
    int adds = 0;

private:
    void note(const QString &call)
    {
        if (interactionAllowed)
            interactive.append(call);
    }

    bool interactionAllowed = true;
    QStringList interactive;
};
