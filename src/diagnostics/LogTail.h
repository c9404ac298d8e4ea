#pragma once

#include <QString>

// The end of a log file, read from its end: the same pieces as appLogTail
// (split at every line feed that does not follow a carriage return, the
// last `lineCount` kept), but only as many bytes are read as those pieces
// take, so a large day file costs no more than a small one.
class LogTail
{
public:
    // The last pieces of `path`, or "(no log entries yet today)" when the
    // file is missing, unreadable or its tail is not valid UTF-8.
    static QString read(const QString &path, int lineCount);
};
