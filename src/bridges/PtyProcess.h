#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <vector>

class PtyReader;
class QSocketNotifier;

// What to run on a pseudo-terminal.
struct PtyLaunch
{
    QString program;
    QStringList arguments;
    // "NAME=value" entries, exactly what the child gets.
    std::vector<QByteArray> environment;
    QString workingDirectory;
    int rows = 24;
    int columns = 80;
};

// One child process on a pseudo-terminal of its own (forkpty): reads what it
// prints on a thread of its own (PtyReader), takes keystrokes, follows size
// changes, and ends it without ever waiting on the calling thread.
class PtyProcess : public QObject
{
    Q_OBJECT

public:
    // Between the hang-up and the kill when a child is ended.
    static constexpr int KillGraceMs = 2000;
    // The most output handed over in one turn of the event loop: a child
    // that prints without pause leaves the window its turns to paint and to
    // read keys, and the rest comes on the next turn.
    static constexpr qsizetype MaxBytesPerTurn = 64 * 1024;

    explicit PtyProcess(QObject *parent = nullptr);
    // Ends a child that still runs (see terminate()).
    ~PtyProcess() override;

    // False, with errorText(), when no pseudo-terminal or process could be
    // made. A program that fails to execute prints one line on the terminal
    // and exits with status 127.
    bool start(const PtyLaunch &launch);
    QString errorText() const { return m_errorText; }

    // True from a successful start until the terminal reports the child gone
    // or terminate() is called.
    bool isRunning() const { return m_masterFd >= 0; }
    pid_t pid() const { return m_pid; }

    // Bytes for the child's keyboard; dropped while no child runs.
    void write(const QByteArray &bytes);
    void resize(int rows, int columns);
    // While paused, output() stays quiet; once the reader's buffer is full
    // the child waits on its writes.
    void setOutputPaused(bool paused);
    // Hangs up the child's process group and closes the terminal at once; a
    // group that outlives the grace period is killed, and the child is
    // reaped on a thread of its own.
    void terminate();

signals:
    void output(const QByteArray &bytes);
    // The child closed its terminal (it exited) or was terminated.
    void finished();

private:
    void takeOutput();
    void flushPending();
    void closeMaster();

    int m_masterFd = -1;
    pid_t m_pid = -1;
    QString m_errorText;
    QByteArray m_pending;
    PtyReader *m_reader = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
};
