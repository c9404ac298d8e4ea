/*
 * Reads memory and disk figures from the system and turns them into labels and yes-or-no answers.
 * The disk figures travel as a map of byte counts, so the functions taking a map do pure
 * arithmetic on it, and their overloads without one query the home folder's disk first. A figure
 * that cannot be read becomes 0, except in freeBytesIn(), which returns -1.
 */
#include "ondevice/DeviceFigures.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cmath>
#include <limits>

#include <unistd.h>

namespace DeviceFigures {

namespace {

constexpr double BytesPerGiB = 1024.0 * 1024.0 * 1024.0;

// A missing attribute, or one that is no unsigned 64-bit number, counts as 0.
uint64_t attribute(const QVariantMap &attributes, const char *key)
{
    // The type must match exactly: a signed number or a double also counts as 0, which is why
    // fileSystemAttributes() stores qulonglong.
    const QVariant value = attributes.value(QString::fromLatin1(key));
    return value.typeId() == QMetaType::ULongLong ? value.toULongLong() : 0;
}

} // namespace

uint64_t physicalMemoryBytes()
{
    static const uint64_t bytes = [] {
        // sysconf() returns -1 for a value it cannot give; the check below keeps that from
        // becoming a huge unsigned product.
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGE_SIZE);
        return pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : uint64_t(0);
    }();
    return bytes;
}

QString ramLabel(uint64_t bytes)
{
    const double gib = double(bytes) / BytesPerGiB;
    const double rounded = std::round(gib);
    // Within 0.05 of a whole number the decimal is dropped: 15.97 GiB reads "16 GB", 15.5 GiB
    // reads "15.5 GB".
    if (std::fabs(gib - rounded) < 0.05)
        return QString::asprintf("%.0f GB", rounded);
    return QString::asprintf("%.1f GB", gib);
}

QVariantMap fileSystemAttributes()
{
    QStorageInfo storage(AppPaths::homeDir());
    storage.refresh();
    if (!storage.isValid() || !storage.isReady())
        return {};
    return {{QString::fromLatin1(SizeKey), QVariant::fromValue<qulonglong>(qulonglong(storage.bytesTotal()))},
            {QString::fromLatin1(FreeSizeKey), QVariant::fromValue<qulonglong>(qulonglong(storage.bytesFree()))}};
}

uint64_t diskUsedBytes(const QVariantMap &totalQuery, const QVariantMap &freeQuery)
{
    const uint64_t total = attribute(totalQuery, SizeKey);
    const uint64_t free = attribute(freeQuery, FreeSizeKey);
    // Free space can exceed the total when one query failed or the disk changed in between; the
    // unsigned subtraction would then wrap.
    return total > free ? total - free : 0;
}

uint64_t diskUsedBytes()
{
    const QVariantMap totalQuery = fileSystemAttributes();
    return diskUsedBytes(totalQuery, fileSystemAttributes());
}

QString diskLabel(uint64_t bytes)
{
    const double gib = double(bytes) / BytesPerGiB;
    // Keeps about three digits: 250.4 reads "250 GB", 42.35 keeps one decimal and 7.5 reads "7.50
    // GB".
    if (gib >= 100)
        return QString::asprintf("%.0f GB", gib);
    if (gib >= 10)
        return QString::asprintf("%.1f GB", gib);
    return QString::asprintf("%.2f GB", gib);
}

bool hasFreeSpace(uint64_t neededBytes, const QVariantMap &attributes)
{
    // With 1,000,000,000 bytes needed, exactly 1,200,000,000 free is still too little; one byte
    // more is enough. Unknown free space counts as 0 and is refused.
    const uint64_t free = attribute(attributes, FreeSizeKey);
    // Compared as free − margin > needed, which cannot overflow.
    return free > FreeSpaceMargin && free - FreeSpaceMargin > neededBytes;
}

qint64 freeBytesIn(const QString &folder)
{
    QDir existing(folder);
    // Climbs one parent at a time, so a models folder not created yet is measured on the disk it
    // would be created on. The root ends the loop.
    while (!existing.exists() && !existing.isRoot())
        existing.setPath(QFileInfo(existing.absolutePath()).absolutePath());
    QStorageInfo storage(existing.absolutePath());
    storage.refresh();
    if (!storage.isValid() || !storage.isReady())
        return -1;
    return storage.bytesAvailable();
}

bool hasFreeSpace(uint64_t neededBytes)
{
    return hasFreeSpace(neededBytes, fileSystemAttributes());
}

} // namespace DeviceFigures
