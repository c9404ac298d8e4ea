#pragma once

#include "secrets/SecretStore.h"
#include "support/SettingsKeychain.h"
#include "support/SlowSecretService.h"

#include <memory>

namespace vantle::test {

// Puts a slow Secret Service in use for the secret store, behind a keychain
// that notes which reads ran on the window's thread; made after the service
// and gone before it. On leaving, the writes still queued end first.
struct SlowKeychainInUse
{
    explicit SlowKeychainInUse(SlowSecretService &slow)
        : notes(std::make_shared<SettingsKeychain>(slow.keychain()))
    {
        SecretStore::setKeychainsForTesting(notes, nullptr);
    }
    ~SlowKeychainInUse()
    {
        finishPendingSecretWrites();
        SecretStore::setKeychainsForTesting(nullptr, nullptr);
    }
    SlowKeychainInUse(const SlowKeychainInUse &) = delete;
    SlowKeychainInUse &operator=(const SlowKeychainInUse &) = delete;

    std::shared_ptr<SettingsKeychain> notes;
};

} // namespace vantle::test
