/*
 * Keeps named secrets in a keychain, with a legacy keychain and a private file behind it. A read
 * that finds its value in a fallback hands it to the write path, which clears the fallbacks once
 * the keychain gives the same bytes back. Direct calls run on the caller's thread, while delayed
 * writes and moves share one serial writer thread, and a count of unfinished writes per name makes
 * readers wait for them. The keychains have to be installed before the first use.
 */
#include "secrets/SecretStore.h"

#include "core/AppLog.h"
#include "platform/LegacyKeychain.h"
#include "platform/SecretFileStore.h"
#include "platform/SecretServiceKeychain.h"
#include "platform/SerialQueue.h"

#include <QHash>
#include <QMutex>
#include <QPromise>
#include <QStringDecoder>
#include <QUuid>

#include <condition_variable>
#include <mutex>

namespace {

// Guards the four pointers below, both the installed pair and the test overrides. The accessors
// copy a shared pointer under it, so no secret is read or written while it is held.
QMutex backendsMutex;
// The installed pair: never released (see installKeychains).
std::shared_ptr<KeychainBackend> *installedKeychain = nullptr;
std::shared_ptr<KeychainBackend> *installedLegacy = nullptr;
std::shared_ptr<KeychainBackend> keychainOverride;
std::shared_ptr<KeychainBackend> legacyOverride;

std::optional<QString> decodeUtf8(const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return std::nullopt;
    // Stateless decoding treats a multi-byte character cut off at the end as an error instead of
    // keeping it for a next call, so damaged bytes give none and not a half-right text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt; // not text: counts as missing
    return text;
}

// The legacy keychain never prompts: interaction is off around every call.
class InteractionOff
{
public:
    // Two of these guards must not overlap on one keychain: the destructor allows interaction
    // whatever the state was before, so the end of an inner guard would lift the outer one.
    explicit InteractionOff(KeychainBackend &legacy)
        : m_legacy(legacy)
    {
        m_legacy.setUserInteractionAllowed(false);
    }
    ~InteractionOff() { m_legacy.setUserInteractionAllowed(true); }

private:
    KeychainBackend &m_legacy;
};

std::optional<QByteArray> readLegacy(KeychainBackend &legacy, const QString &name)
{
    InteractionOff off(legacy);
    return legacy.read(name).found();
}

void deleteLegacy(KeychainBackend &legacy, const QString &name)
{
    InteractionOff off(legacy);
    legacy.remove(name);
}

// The service the keychain items are filed under.
QString &keychainServiceName()
{
    static QString name = QString::fromLatin1(SecretServiceName);
    return name;
}

// A secret read before the composition root installed the keychains would
// silently miss the keychain: that is a fault in the program's start.
const std::shared_ptr<KeychainBackend> &installed(std::shared_ptr<KeychainBackend> *keychain)
{
    if (!keychain)
        qFatal("The secret store was used before its keychains were installed.");
    return *keychain;
}

// The writes handed to storeSecretLater() that have not finished, by name.
// Never released, as the writer is not: a reader still waiting when the
// program ends finds them in place.
struct PendingWrites
{
    std::mutex mutex;
    std::condition_variable finished;
    // How many writes of a name are unfinished. An entry is removed at zero, since readers test
    // for the presence of the name and not for its number.
    QHash<QString, int> byName;
};

PendingWrites &pendingWrites()
{
    static auto *made = new PendingWrites;
    return *made;
}

// Lives to the end of the process, as the keychains do: a write still
// queued when the program ends is not cut off half-way by a destructor.
SerialQueue &secretWriter()
{
    static auto *queue = new SerialQueue("secret writes");
    return *queue;
}

void awaitPendingWrites(const QString &name)
{
    if (secretWriter().isCurrent())
        return; // the writer's own reads would wait for themselves
    PendingWrites &pending = pendingWrites();
    std::unique_lock lock(pending.mutex);
    pending.finished.wait(lock, [&] { return !pending.byName.contains(name); });
}

} // namespace

void SecretStore::installKeychains()
{
    QMutexLocker lock(&backendsMutex);
    if (installedKeychain)
        return;
    installedKeychain
        = new std::shared_ptr<KeychainBackend>(std::make_shared<SecretServiceKeychain>(keychainServiceName()));
    installedLegacy = new std::shared_ptr<KeychainBackend>(std::make_shared<LegacyKeychain>());
}

std::shared_ptr<KeychainBackend> SecretStore::keychain()
{
    QMutexLocker lock(&backendsMutex);
    if (keychainOverride)
        return keychainOverride;
    return installed(installedKeychain);
}

QString SecretStore::serviceName()
{
    return keychainServiceName();
}

void SecretStore::setServiceNameForTesting(const QString &service)
{
    keychainServiceName() = service;
}

std::shared_ptr<KeychainBackend> SecretStore::legacyKeychain()
{
    QMutexLocker lock(&backendsMutex);
    if (legacyOverride)
        return legacyOverride;
    return installed(installedLegacy);
}

void SecretStore::setKeychainsForTesting(std::shared_ptr<KeychainBackend> keychain,
                                         std::shared_ptr<KeychainBackend> legacy)
{
    QMutexLocker lock(&backendsMutex);
    keychainOverride = std::move(keychain);
    legacyOverride = std::move(legacy);
}

QString secretsDirectory()
{
    return SecretFileStore::directory();
}

std::optional<QString> readSecret(const QString &name)
{
    return readSecretIfAnswered(name).value_or(std::nullopt);
}

// Tries the keychain, the file, then the legacy keychain, and looks at the keychain's outcome only
// when all three gave nothing. With the keychain unreachable and the file holding "abc" the answer
// is "abc"; with no copy in the fallbacks it is the outer none, and after a keychain that did
// answer it is an inner none. Bytes that are not UTF-8 send the search on to the next store.
std::optional<std::optional<QString>> readSecretIfAnswered(const QString &name)
{
    awaitPendingWrites(name);
    const auto keychain = SecretStore::keychain();
    const KeychainRead read = keychain->read(name);
    if (auto value = decodeUtf8(read.found()))
        return value;
    auto value = decodeUtf8(SecretFileStore::read(name));
    if (!value)
        value = decodeUtf8(readLegacy(*SecretStore::legacyKeychain(), name));
    if (!value) {
        if (read.outcome == KeychainOutcome::Unreachable)
            return std::nullopt;
        return std::optional<QString>();
    }
    writeSecret(*value, name); // back into the keychain when it takes it
    return value;
}

bool writeSecret(const QString &value, const QString &name)
{
    return writeSecretReporting(value, name) == SecretWrite::keychain;
}

SecretWrite writeSecretReporting(const QString &value, const QString &name)
{
    const auto keychain = SecretStore::keychain();
    const auto legacy = SecretStore::legacyKeychain();
    const QByteArray bytes = value.toUtf8();

    keychain->remove(name);
    if (keychain->add(name, bytes)) {
        // The fallback copies are the last resort if the keychain lost or changed the value, so
        // they go only after it returned the very same bytes.
        const auto stored = keychain->read(name).found();
        if (stored && *stored == bytes) {
            SecretFileStore::remove(name);
            deleteLegacy(*legacy, name);
        }
        return SecretWrite::keychain;
    }

    bool inLegacy = false;
    {
        InteractionOff off(*legacy);
        legacy->remove(name);
        inLegacy = legacy->add(name, bytes);
    }
    if (inLegacy) {
        // Reads try the file before the legacy keychain, so an older file copy left here would win
        // over the value just written.
        SecretFileStore::remove(name);
        return SecretWrite::keychain;
    }
    return SecretFileStore::write(name, bytes) ? SecretWrite::file : SecretWrite::failed;
}

bool deleteSecret(const QString &name)
{
    // A keychain that did not answer may still hold the item: that is no success.
    const bool reached = SecretStore::keychain()->remove(name) != KeychainOutcome::Unreachable;
    // The fallbacks are cleared even when the keychain did not answer; a copy left there would be
    // found by the next read and written back to the keychain.
    deleteLegacy(*SecretStore::legacyKeychain(), name);
    SecretFileStore::remove(name);
    return reached;
}

QFuture<SecretWrite> storeSecretLater(const QString &value, const QString &name)
{
    PendingWrites &pending = pendingWrites();
    {
        // Counted on the caller's thread before the job is queued, so a read begun right after
        // this function returns already finds the write pending. Two queued saves of one name
        // count 2, and readers go on only after the second.
        std::lock_guard lock(pending.mutex);
        ++pending.byName[name];
    }
    auto promise = std::make_shared<QPromise<SecretWrite>>();
    QFuture<SecretWrite> answer = promise->future();
    promise->start();
    secretWriter().async([promise, value, name, &pending] {
        SecretWrite result;
        if (value.isEmpty())
            result = deleteSecret(name) ? SecretWrite::keychain : SecretWrite::failed;
        else
            result = writeSecretReporting(value, name);
        {
            // The count falls before the result is published, so code that reacts to the future
            // and reads the name does not wait for this write.
            std::lock_guard lock(pending.mutex);
            if (--pending.byName[name] == 0)
                pending.byName.remove(name);
        }
        pending.finished.notify_all();
        promise->addResult(result);
        promise->finish();
    });
    return answer;
}

// Such a job is not counted in PendingWrites: readers on other threads do not wait for it. Secrets
// the job reads itself are read without waiting too, as it runs on the writer thread.
QFuture<void> runWithSecretWrites(std::function<void()> job)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    secretWriter().async([promise, job = std::move(job)] {
        job();
        promise->finish();
    });
    return done;
}

void finishPendingSecretWrites()
{
    secretWriter().drain();
}

// Finds the answer by a real round trip: a probe under a random name, such as "__probe_1A2B3C4D",
// is written, read back and deleted. A probe that cannot be read back gives "unavailable",
// whatever the write reported.
QString secretStorageLabel()
{
    const QString probe
        = QString::fromLatin1(ProbeSecretPrefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8);
    const QString word = QStringLiteral("probe");
    const bool stored = writeSecret(word, probe);
    const auto readBack = readSecret(probe);
    deleteSecret(probe);
    if (readBack != word)
        return QString::fromLatin1(StorageLabelUnavailable);
    return QString::fromLatin1(stored ? StorageLabelKeychain : StorageLabelFile);
}

// Empty or unreadable entries and those no keychain takes are passed over and not counted. Of
// three files, one empty and one refused, only the third can count, which gives 1.
int migrateFileSecretsToKeychain()
{
    const auto names = SecretFileStore::names();
    if (!names)
        return 0;
    int moved = 0;
    for (const QString &name : *names) {
        const auto text = decodeUtf8(SecretFileStore::read(name));
        if (!text || text->isEmpty())
            continue;
        if (!writeSecret(*text, name))
            continue;
        if (readSecret(name) == *text) {
            SecretFileStore::remove(name);
            ++moved;
        }
    }
    if (moved > 0)
        appLog(QStringLiteral("🔑 Moved %1 secret(s) from the file store into the keychain").arg(moved));
    return moved;
}

void migrateLegacyKeychainItems(const QStringList &names)
{
    const auto keychain = SecretStore::keychain();
    const auto legacy = SecretStore::legacyKeychain();
    int moved = 0;
    for (const QString &name : names) {
        // The legacy keychain first: it answers at once, and mostly holds nothing.
        const auto value = readLegacy(*legacy, name);
        if (!value || value->isEmpty())
            continue;
        if (keychain->read(name).outcome != KeychainOutcome::NotFound)
            continue; // the keychain's value wins (or it did not answer); the legacy copy stays
        if (!keychain->add(name, *value))
            continue;
        if (keychain->read(name).found() != *value)
            continue;
        deleteLegacy(*legacy, name);
        ++moved;
    }

    QStringList leftovers;
    {
        InteractionOff off(*legacy);
        leftovers = legacy->accounts();
    }
    for (const QString &account : leftovers) {
        if (account.startsWith(QLatin1String(ProbeSecretPrefix))
            || account.startsWith(QLatin1String(SelftestSecretPrefix)))
            deleteLegacy(*legacy, account);
    }
    if (moved > 0)
        appLog(QStringLiteral("🔑 Moved %1 secret(s) from the legacy keychain into the data-protection keychain")
                   .arg(moved));
}
