#include "project/FileStamp.h"

#include <algorithm>
#include <ctime>
#include <sys/stat.h>

namespace {

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1000 * 1000 * 1000 + time.tv_nsec;
}

} // namespace

FileStamp FileStamp::of(const struct stat &info)
{
    return FileStamp{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size), nanoseconds(info.st_mtim),
                     nanoseconds(info.st_ctim)};
}

qint64 FileStamp::realTimeNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

bool FileStamp::settledBefore(qint64 realTimeNs) const
{
    // The status change time moves with every write too, also when a tool
    // puts the modification time back.
    const qint64 latest = std::max(modifiedNs, changedNs);
    return latest < realTimeNs - CoarsestStepNs;
}
