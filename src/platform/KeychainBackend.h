#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// One keychain: generic-password items of one service, each named by an
// account name. Every call answers within a bounded time; a keychain that
// cannot be reached behaves as an empty one that refuses additions.
class KeychainBackend
{
public:
    virtual ~KeychainBackend() = default;

    // The item's data; none when there is no item or the keychain cannot be reached.
    virtual std::optional<QByteArray> read(const QString &account) = 0;
    // True when the keychain took the item (an existing one of that name is replaced).
    virtual bool add(const QString &account, const QByteArray &data) = 0;
    // True when an item was removed.
    virtual bool remove(const QString &account) = 0;
    // The account names of every item of the service.
    virtual QStringList accounts() = 0;
    // Whether the keychain may ask the user anything (a password prompt).
    virtual void setUserInteractionAllowed(bool allowed) { (void)allowed; }
};
