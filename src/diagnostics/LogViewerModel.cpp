#include "diagnostics/LogViewerModel.h"

#include "core/AppLog.h"
#include "core/AppLogRead.h"
#include "core/AssignIfChanged.h"
#include "config/SettingsTable.h"
#include "diagnostics/LogTail.h"

#include <utility>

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
    // One read at a time: asks made while one runs share the next read.
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    // After the lines still queued; only the file's end is read.
    readOnAppLogQueue(
        this,
        [] {
            return Shown{LogTail::read(appLogFileForToday(), TailLines), sizeCaption(appLogsTotalSize())};
        },
        [this](const Shown &shown) { show(shown); });
}

void LogViewerModel::show(const Shown &shown)
{
    if (shown.text != m_text) {
        m_text = shown.text;
        emit textChanged();
    }
    if (shown.sizeLabel != m_sizeLabel) {
        m_sizeLabel = shown.sizeLabel;
        emit sizeLabelChanged();
    }
    m_reading = false;
    if (std::exchange(m_readAgain, false))
        refresh();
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
    readOnAppLogQueue(
        this, [] { return appLogToday(); }, [this](const QString &today) { showCopied(today); });
}

void LogViewerModel::showCopied(const QString &today)
{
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
    // The read that follows runs after the removal on the same queue.
    appLogQueue().async([] { deleteAppLogs(); });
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
