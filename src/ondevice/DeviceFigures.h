#pragma once

#include <QString>
#include <QVariantMap>

#include <cstdint>

// The machine's memory size, the size and free space of the disk that holds
// the user's home folder, their display texts, and the storage check made
// before a model download.
namespace DeviceFigures {

// Keys of fileSystemAttributes(): sizes in bytes, as unsigned 64-bit numbers.
inline constexpr auto SizeKey = "systemSize";
inline constexpr auto FreeSizeKey = "systemFreeSize";
// Space a download must leave free (decimal bytes).
inline constexpr uint64_t FreeSpaceMargin = 200'000'000;

// Read once, on first use.
uint64_t physicalMemoryBytes();
QString ramLabel(uint64_t bytes);
// The file system of the user's own home folder, queried afresh; empty when
// the query fails.
QVariantMap fileSystemAttributes();
// Total minus free, each from its own query; never below 0.
uint64_t diskUsedBytes();
uint64_t diskUsedBytes(const QVariantMap &totalQuery, const QVariantMap &freeQuery);
QString diskLabel(uint64_t bytes);
// The bytes free to this user on the disk that holds `folder` (or its
// nearest existing parent); -1 when that cannot be read.
qint64 freeBytesIn(const QString &folder);
// Whether more than neededBytes plus the margin is free.
bool hasFreeSpace(uint64_t neededBytes);
bool hasFreeSpace(uint64_t neededBytes, const QVariantMap &attributes);

} // namespace DeviceFigures
