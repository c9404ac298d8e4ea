#pragma once

#include <QtGlobal>

struct stat;

// What the file system says about a file without reading it. Two equal stamps
// of a name mean its content was not written in between, provided the first
// one is settled: a write within the same step of the file system's clock can
// leave every field as it was, so a stamp taken while the file was that new
// proves nothing.
struct FileStamp
{
    // The coarsest step of the file times kept (FAT keeps even seconds).
    static constexpr qint64 CoarsestStepNs = qint64(2) * 1000 * 1000 * 1000;

    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    static FileStamp of(const struct stat &info);
    // The real time now, in the file times' terms.
    static qint64 realTimeNs();

    // Whether every write after `realTimeNs` must give another stamp: the
    // file was last changed more than a clock step before it.
    bool settledBefore(qint64 realTimeNs) const;
    qint64 modifiedSecs() const { return modifiedNs / (1000 * 1000 * 1000); }

    bool operator==(const FileStamp &other) const = default;
};
