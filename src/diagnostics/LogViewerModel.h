#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

// What the Logs page shows and does, without widgets: the logging switch,
// the end of today's log, the size of the log folder, and Copy, Share and
// Clear. While auto-refresh is on, the text is reloaded every two seconds,
// reading only the end of the day file. Every read runs on the log queue and
// its result comes back later, so the window never waits for the log writer.
class LogViewerModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QString sizeLabel READ sizeLabel NOTIFY sizeLabelChanged)
    Q_PROPERTY(bool autoRefresh READ autoRefresh WRITE setAutoRefresh NOTIFY autoRefreshChanged)
    Q_PROPERTY(bool justCopied READ justCopied NOTIFY justCopiedChanged)

public:
    static constexpr int TailLines = 800;
    static constexpr int RefreshIntervalMs = 2000;
    static constexpr int CopiedMs = 1500;

    explicit LogViewerModel(QObject *parent = nullptr);

    bool enabled() const { return m_enabled; }
    QString text() const { return m_text; }
    QString sizeLabel() const { return m_sizeLabel; }
    bool autoRefresh() const { return m_autoRefresh; }
    void setAutoRefresh(bool on);
    bool justCopied() const { return m_justCopied; }
    // Whether there is a log file to share.
    bool canShare() const;

    // Asks for a fresh read; the text and size follow once it is done.
    void refresh();
    // Whether a read asked for is not shown yet.
    bool isRefreshing() const { return m_reading; }
    void setLoggingEnabled(bool on);
    // Today's whole file onto the clipboard, once read.
    void copyLog();
    // The newest day's file, none when there are no log files.
    std::optional<QString> shareLog() const;
    void clearLog();

    // "%.1f MB on disk" from one megabyte on, else "%.0f KB on disk".
    static QString sizeCaption(qint64 bytes);

signals:
    void enabledChanged();
    void textChanged();
    void sizeLabelChanged();
    void autoRefreshChanged();
    void justCopiedChanged();

private:
    struct Shown
    {
        QString text;
        QString sizeLabel;
    };

    void show(const Shown &shown);
    void showCopied(const QString &today);
    void setJustCopied(bool on);

    bool m_enabled;
    QString m_text;
    QString m_sizeLabel;
    bool m_autoRefresh = true;
    bool m_justCopied = false;
    bool m_reading = false;
    bool m_readAgain = false;
    QTimer m_refreshTimer;
};
