#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class KeychainBackend;

// Every secret of the program (API keys, tokens, passwords) is a UTF-8 string
// stored under a name through the functions below. Its home is the desktop's
// Secret Service ("the keychain"); the legacy keychain (empty on this platform)
// and a private 0600 file are fallbacks, and a value a read finds in a fallback
// is moved back to the keychain. The functions are synchronous, keep no state
// and may be called from any thread. Values never reach a log line or an
// error text. Callers put the account scope into the name (scopedSecretName).

inline constexpr auto SecretServiceName = "com.quorin.vantleagent.apikeys";
inline constexpr auto StorageLabelKeychain = "Keychain";
inline constexpr auto StorageLabelFile = "Local file (0600)";
inline constexpr auto StorageLabelUnavailable = "unavailable";
inline constexpr auto ProbeSecretPrefix = "__probe_";
inline constexpr auto SelftestSecretPrefix = "__selftest_";

// The value, or none when no store holds it. A keychain that does not answer
// is passed over for the fallbacks, as one that holds nothing would be.
std::optional<QString> readSecret(const QString &name);
// readSecret(), with "not known" (the outer none) when the keychain did not
// answer and no fallback holds the value: for a check that must not take a
// keychain too slow to answer for an absent secret.
std::optional<std::optional<QString>> readSecretIfAnswered(const QString &name);
// Where a write put the value: a keychain, only the private file, or nowhere.
// For a removal, keychain means the keychain answered and failed that it did not.
enum class SecretWrite { keychain, file, failed };
SecretWrite writeSecretReporting(const QString &value, const QString &name);
// True when a keychain took the value; false when it went only to the private
// file, or nowhere.
bool writeSecret(const QString &value, const QString &name);
// Removes the secret from every store; false when the keychain did not answer,
// so that its copy may remain.
bool deleteSecret(const QString &name);
// writeSecretReporting(), or for an empty value a removal (keychain when the
// keychain answered, failed when it did not), run on the secret store's own
// writer thread, one write after another in the order asked; returns at once.
// A readSecret() of the name begun after this call, on any thread but the
// writer's, waits for the write, so it never sees the value replaced.
QFuture<SecretWrite> storeSecretLater(const QString &value, const QString &name);
// Runs `job` on that writer thread, after the writes asked before it and
// before those asked after: for moves of stored secrets that a key the user
// saves meanwhile must not be overwritten by.
QFuture<void> runWithSecretWrites(std::function<void()> job);
// Waits until every write handed to storeSecretLater() so far has run; for
// the program's end, so that a key saved just before quitting is kept.
void finishPendingSecretWrites();
// Where secrets end up: "Keychain", "Local file (0600)" or "unavailable".
QString secretStorageLabel();
// Moves the private files' secrets into the keychain; the number moved.
int migrateFileSecretsToKeychain();
// Moves the named items out of the legacy keychain and drops probe leftovers there.
void migrateLegacyKeychainItems(const QStringList &names);
// The private fallback folder (created 0700).
QString secretsDirectory();

// Which keychains the functions above use.
class SecretStore
{
public:
    // Makes the process's one pair of keychains and hands it to the functions
    // above: the composition root calls it before the first secret is read
    // (later calls keep the pair). The pair lives to the end of the process,
    // for the Secret Service's worker thread must outlive every caller.
    static void installKeychains();

    // The Secret Service ("data-protection keychain").
    static std::shared_ptr<KeychainBackend> keychain();
    // The legacy keychain: holds nothing on this platform.
    static std::shared_ptr<KeychainBackend> legacyKeychain();

    // The service the keychain's items are filed under.
    static QString serviceName();

    // Files this process's keychain items under another service, so that test
    // processes sharing one Secret Service never see each other's items. Call
    // before installKeychains() (tests only).
    static void setServiceNameForTesting(const QString &service);

    // Replaces the keychains; pass null to restore the installed ones (tests only).
    static void setKeychainsForTesting(std::shared_ptr<KeychainBackend> keychain,
                                       std::shared_ptr<KeychainBackend> legacy);
};
