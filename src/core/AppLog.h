#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class SerialQueue;

// The application's one logging function and the small file store behind it.
// Every message goes to the system log (stderr here); while the standard
// default "settings.loggingEnabled" is on (a missing key counts as on) it is
// also appended, time-stamped, to Documents/logs/app-<yyyy-MM-dd>.log on the
// serial queue "app.log.file". Never pass a secret.

inline constexpr auto LoggingEnabledKey = "settings.loggingEnabled";
inline constexpr auto NoLogEntriesToday = "(no log entries yet today)";

void appLog(const QString &message);
bool isLoggingEnabled();
QString appLogFolder();
QString appLogFileForToday();
// Appends a finished, time-stamped line to the day file; runs on appLogQueue() only.
void appendLogLine(const QString &line);
QString appLogToday();
QString appLogTail(int lineCount);
QStringList appLogFiles();
int deleteAppLogs();
qint64 appLogsTotalSize();
// Opens an existing file for writing; null when it does not exist or cannot be opened.
std::unique_ptr<QFile> openFileHandleForWriting(const QString &path, QString *error = nullptr);
SerialQueue &appLogQueue();

// Tests replace the clock to stamp lines at chosen moments; pass {} to restore.
void setAppLogClockForTesting(std::function<QDateTime()> clock);
