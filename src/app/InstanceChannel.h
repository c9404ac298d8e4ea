#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// Keeps the program to one running copy per user: a second start hands its
// links and files to the first over a local socket in the user's runtime
// folder and exits. Only the same user's processes are heard, and what
// arrives is only ever treated as links or files to open.
class InstanceChannel : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 MaxMessageBytes = 64 * 1024;

    explicit InstanceChannel(QObject *parent = nullptr);
    ~InstanceChannel() override;

    // The socket's path: in the runtime folder, one per user.
    static QString socketPath();

    // Sends `urls` to a running copy; true when one took them.
    static bool forwardToRunningInstance(const QStringList &urls, int timeoutMs = 3000);

    // Starts listening; a leftover socket of a copy that is gone is replaced.
    bool listen();

    // The program's own arguments as absolute URLs (relative file names are
    // resolved against the current folder before they leave the process).
    static QStringList argumentsAsURLs(const QStringList &arguments);

signals:
    void urlsReceived(const QStringList &urls);

private:
    void accept();
    void read(QLocalSocket *socket);

    QLocalServer *m_server;
};
