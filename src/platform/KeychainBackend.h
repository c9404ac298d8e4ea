#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// How a call about one item ended.
enum class KeychainOutcome {
    Done, // read: the item was found; remove: it was removed
    NotFound, // there is no such item
    Unreachable, // the keychain did not answer: the item may or may not be there
};

// What a lookup found.
struct KeychainRead
{
    KeychainOutcome outcome = KeychainOutcome::NotFound;
    QByteArray data; // the item's data when it was found

    // The data when the item was found; none when it was not or nobody answered.
    std::optional<QByteArray> found() const
    {
        return outcome == KeychainOutcome::Done ? std::optional(data) : std::nullopt;
    }
};

// One keychain: generic-password items of one service, each named by an
// account name. Every call answers within a bounded time. A call the keychain
// did not answer says so, so that it never passes for "no such item" or for a
// removal; a keychain that is not there at all behaves as an empty one that
// refuses additions.
class KeychainBackend
{
public:
    virtual ~KeychainBackend() = default;

    virtual KeychainRead read(const QString &account) = 0;
    // True when the keychain took the item (an existing one of that name is
    // replaced); false when it refused or did not answer.
    virtual bool add(const QString &account, const QByteArray &data) = 0;
    virtual KeychainOutcome remove(const QString &account) = 0;
    // The account names of every item of the service.
    virtual QStringList accounts() = 0;
    // Whether the keychain may ask the user anything (a password prompt).
    virtual void setUserInteractionAllowed(bool allowed) { (void)allowed; }
};
