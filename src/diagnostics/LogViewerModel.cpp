#include "diagnostics/LogViewerModel.h"

#include "core/AppLog.h"
#include "core/AssignIfChanged.h"
#include "config/SettingsTable.h"
#include "diagnostics/LogTail.h"
#include "platform/SerialQueue.h"

#include <QClipboard>
#include <QGuiApplication>

LogViewerModel::LogViewerModel(QObject *parent)
    : QObject(parent)
    , m_enabled(isLoggingEnabled())
{
    m_refreshTimer.setInterval(RefreshIntervalMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        if (m_autoRefresh)
            refresh();
    });
    m_refreshTimer.start();
}

void LogViewerModel::setAutoRefresh(bool on)
{
    if (assignIfChanged(m_autoRefresh, on))
        emit autoRefreshChanged();
}

bool LogViewerModel::canShare() const
{
    return !appLogFiles().isEmpty();
}

void LogViewerModel::refresh()
{
    QString tail;
    // Waits for the lines still queued, then reads only the file's end.
    appLogQueue().sync([&tail] { tail = LogTail::read(appLogFileForToday(), TailLines); });
    if (tail != m_text) {
        m_text = tail;
        emit textChanged();
    }
    const QString label = sizeCaption(appLogsTotalSize());
    if (label != m_sizeLabel) {
        m_sizeLabel = label;
        emit sizeLabelChanged();
    }
}

void LogViewerModel::setLoggingEnabled(bool on)
{
    // The flag goes first, so the enabling line reaches the file and the
    // disabling one only the system log.
    SettingsTable::loggingEnabled.write(on);
    if (m_enabled != on) {
        m_enabled = on;
        emit enabledChanged();
    }
    appLog(on ? QStringLiteral("📝 logging enabled by user") : QStringLiteral("📝 logging disabled by user"));
    refresh();
}

void LogViewerModel::copyLog()
{
    QString today;
    appLogQueue().sync([&today] { today = appLogToday(); });
    QGuiApplication::clipboard()->setText(today);
    setJustCopied(true);
    QTimer::singleShot(CopiedMs, this, [this] { setJustCopied(false); });
}

std::optional<QString> LogViewerModel::shareLog() const
{
    const QStringList files = appLogFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files.first();
}

void LogViewerModel::clearLog()
{
    appLogQueue().sync([] { deleteAppLogs(); });
    refresh();
}

void LogViewerModel::setJustCopied(bool on)
{
    if (assignIfChanged(m_justCopied, on))
        emit justCopiedChanged();
}

QString LogViewerModel::sizeCaption(qint64 bytes)
{
    const double megabytes = double(bytes) / 1048576.0;
    if (megabytes >= 1.0)
        return QString::asprintf("%.1f MB on disk", megabytes);
    return QString::asprintf("%.0f KB on disk", megabytes * 1024.0);
}
