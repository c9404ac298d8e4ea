/*
 * Runs the storage probe on a worker thread and hands callers the same future until
 * resetForTesting drops it. The mutex guards the future; the counter is atomic because the worker
 * raises it without the lock.
 */
#include "secrets/CredentialStorageLabel.h"

#include "secrets/SecretStore.h"

#include <QMutex>
#include <QtConcurrent>

#include <atomic>

namespace {

QMutex storageLabelMutex;
std::optional<QFuture<QString>> storageLabelFuture;
std::atomic<int> storageProbes{0};

} // namespace

QFuture<QString> CredentialStorageLabel::label()
{
    QMutexLocker lock(&storageLabelMutex);
    if (!storageLabelFuture) {
        storageLabelFuture = QtConcurrent::run([] {
            ++storageProbes;
            return secretStorageLabel();
        });
    }
    return *storageLabelFuture;
}

std::optional<QString> CredentialStorageLabel::cached()
{
    QMutexLocker lock(&storageLabelMutex);
    // Tested first because result() would block on an unfinished probe.
    if (!storageLabelFuture || !storageLabelFuture->isFinished())
        return std::nullopt;
    return storageLabelFuture->result();
}

int CredentialStorageLabel::probeCount()
{
    return storageProbes;
}

void CredentialStorageLabel::resetForTesting()
{
    QMutexLocker lock(&storageLabelMutex);
    // Waiting keeps an old probe from raising the count after the reset.
    if (storageLabelFuture)
        storageLabelFuture->waitForFinished();
    storageLabelFuture.reset();
}
