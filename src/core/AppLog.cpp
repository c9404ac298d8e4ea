#include "core/AppLog.h"

#include "platform/AppPaths.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>

#include <cstdio>

namespace {

QMutex clockMutex;
std::function<QDateTime()> clockOverride;

QDateTime now()
{
    QMutexLocker lock(&clockMutex);
    return clockOverride ? clockOverride() : QDateTime::currentDateTime();
}

void writeSystemLog(const QString &message)
{
    // One write per message so that lines from several threads never interleave.
    const QByteArray bytes = message.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void reportWriteFailure(const QString &description)
{
    writeSystemLog(QStringLiteral("🔴 AppLog: failed to write log: ") + description);
}

bool writeNewDayFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

QFileInfoList listLogFolder()
{
    QDir dir(appLogFolder());
    if (!dir.exists())
        return {};
    return dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool hasLogExtension(const QFileInfo &info)
{
    return info.suffix() == QLatin1String("log"); // case-sensitive: "LOG" does not count
}

} // namespace

SerialQueue &appLogQueue()
{
    static SerialQueue queue("app.log.file");
    return queue;
}

void setAppLogClockForTesting(std::function<QDateTime()> clock)
{
    QMutexLocker lock(&clockMutex);
    clockOverride = std::move(clock);
}

bool isLoggingEnabled()
{
    return UserDefaults::standard().value(QString::fromLatin1(LoggingEnabledKey), true).toBool();
}

QString appLogFolder()
{
    return AppPaths::documentsDir() + QStringLiteral("/logs");
}

QString appLogFileForToday()
{
    return appLogFolder() + QStringLiteral("/app-") + now().toString(QStringLiteral("yyyy-MM-dd"))
           + QStringLiteral(".log");
}

static QString oneLogLine(const QString &message)
{
    // Messages carry outside text (an agent's question, a file name): a line
    // break in it must not start what reads as a log line of its own.
    QString line = message;
    line.replace(u'\r', QStringLiteral("\\r"));
    line.replace(u'\n', QStringLiteral("\\n"));
    line.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    line.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return line;
}

void appLog(const QString &message)
{
    const QString text = oneLogLine(message);
    writeSystemLog(text);
    if (!isLoggingEnabled())
        return;
    const QString line
        = now().toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("  ") + text + QLatin1Char('\n');
    appLogQueue().async([line] { appendLogLine(line); });
}

std::unique_ptr<QFile> openFileHandleForWriting(const QString &path, QString *error)
{
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("The file “%1” doesn’t exist.").arg(QFileInfo(path).fileName());
        return nullptr;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadWrite)) {
        if (error)
            *error = file->errorString();
        return nullptr;
    }
    return file;
}

void appendLogLine(const QString &line)
{
    if (!QDir().mkpath(appLogFolder())) {
        reportWriteFailure(QStringLiteral("could not create folder %1").arg(appLogFolder()));
        return;
    }
    const QString path = appLogFileForToday();
    const QByteArray bytes = line.toUtf8();
    QString error;
    if (auto handle = openFileHandleForWriting(path, &error)) {
        if (!handle->seek(handle->size()) || handle->write(bytes) != bytes.size()) {
            const QString description = handle->errorString();
            handle->close();
            reportWriteFailure(description);
        }
        return;
    }
    // A day file that exists but cannot be opened keeps its earlier lines: this line is dropped.
    if (QFileInfo::exists(path)) {
        reportWriteFailure(error);
        return;
    }
    if (!writeNewDayFile(path, bytes, &error))
        reportWriteFailure(error);
}

QString appLogToday()
{
    QFile file(appLogFileForToday());
    if (!file.open(QIODevice::ReadOnly))
        return QString::fromLatin1(NoLogEntriesToday);
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString::fromLatin1(NoLogEntriesToday);
    return text;
}

QString appLogTail(int lineCount)
{
    const QString text = appLogToday();
    if (text == QLatin1String(NoLogEntriesToday))
        return text;
    // Split at every line feed except one that follows a carriage return:
    // "\r\n" is one user-perceived character.
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n') && (i == 0 || text.at(i - 1) != QLatin1Char('\r'))) {
            pieces.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    pieces.append(text.mid(start));
    const qsizetype keep = qMax(0, lineCount);
    if (pieces.size() > keep)
        pieces = pieces.mid(pieces.size() - keep);
    return pieces.join(QLatin1Char('\n'));
}

QStringList appLogFiles()
{
    QStringList files;
    for (const QFileInfo &info : listLogFolder()) {
        if (hasLogExtension(info))
            files.append(info.absoluteFilePath());
    }
    std::sort(files.begin(), files.end(),
              [](const QString &a, const QString &b) { return QFileInfo(a).fileName() > QFileInfo(b).fileName(); });
    return files;
}

int deleteAppLogs()
{
    int removed = 0;
    for (const QFileInfo &info : listLogFolder()) {
        if (hasLogExtension(info) && QFile::remove(info.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

qint64 appLogsTotalSize()
{
    qint64 total = 0;
    for (const QFileInfo &info : listLogFolder()) {
        if (info.isFile())
            total += info.size();
    }
    return total;
}
