/*
 * Takes over Qt's process-wide message handler while an object lives and keeps each message in one
 * static list behind a mutex, for tests to search.
 */
#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

// Collects the program's log lines while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        // The list outlives the object, so lines of an earlier capture are cleared before the
        // handler goes in.
        lines().clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    // Puts the earlier handler back, so nested captures must end in reverse order.
    ~LogCapture() { qInstallMessageHandler(m_previous); }

    QStringList taken() const
    {
        QMutexLocker lock(&mutex());
        return lines();
    }
    bool contains(const QString &part) const
    {
        const QStringList all = taken();
        return std::any_of(all.cbegin(), all.cend(), [&part](const QString &l) { return l.contains(part); });
    }

private:
    // Messages are kept here and not passed on to the previous handler.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        QMutexLocker lock(&mutex());
        lines().append(message);
    }
    static QStringList &lines()
    {
        static QStringList all;
        return all;
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }

    QtMessageHandler m_previous = nullptr;
};
