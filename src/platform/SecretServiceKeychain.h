#pragma once

#include "platform/KeychainBackend.h"

#include <chrono>
#include <memory>

// The desktop's Secret Service (gnome-keyring and the like) through libsecret.
// Items carry the attributes "service" and "account". Every call is made
// asynchronously on a private thread with its own GLib main context and waited
// for at most `timeout`: a keyring that shows a password prompt or a bus that
// never answers is cancelled instead of blocking the caller, and the call
// reports that the keychain did not answer. After a call times out the service
// counts as unreachable for a short while, so that a burst of calls does not
// wait again and again: meanwhile every call fails at once the same way, never
// passing for "no such item", a removal or an addition. A timeout of zero
// takes no answer at all (tests of an unanswering keychain). A bus name talks
// to a Secret Service of that name instead of the desktop's (tests of a slow one).
class SecretServiceKeychain : public KeychainBackend
{
public:
    explicit SecretServiceKeychain(QString service,
                                   std::chrono::milliseconds timeout = std::chrono::milliseconds(3000),
                                   QString busName = {});
    ~SecretServiceKeychain() override;
    SecretServiceKeychain(const SecretServiceKeychain &) = delete;
    SecretServiceKeychain &operator=(const SecretServiceKeychain &) = delete;

    KeychainRead read(const QString &account) override;
    bool add(const QString &account, const QByteArray &data) override;
    KeychainOutcome remove(const QString &account) override;
    QStringList accounts() override;

    static constexpr auto SchemaName = "com.quorin.vantleagent.GenericPassword";

private:
    struct Worker;
    std::unique_ptr<Worker> d;
};
