#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>

class QSocketNotifier;

// Reads a pseudo-terminal's output on a thread of its own: a read() of a
// busy terminal can wait on the kernel for milliseconds, which the window's
// thread must not. What is read waits in a bounded buffer (a full buffer
// stops the reading, and so the child's writing) until the owner takes it;
// readyRead() fires on the owner's thread on every turn of its event loop
// while there is something to take or the end has come.
class PtyReader : public QObject
{
    Q_OBJECT

public:
    // The most output held between the terminal and its owner.
    static constexpr qsizetype MaxBuffered = 1024 * 1024;

    // Reads a duplicate of `fd`, so that the owner may close its own.
    explicit PtyReader(int fd, QObject *parent = nullptr);
    // Stops the thread without waiting for it.
    ~PtyReader() override;

    // Up to `most` of the bytes read so far, oldest first.
    QByteArray take(qsizetype most);
    // The terminal's other side is gone (the child exited) and every byte
    // read has been taken.
    bool atEnd() const;
    // While paused, readyRead() stays quiet and the bytes wait.
    void setPaused(bool paused);

signals:
    void readyRead();

private:
    struct Shared;

    std::shared_ptr<Shared> m_shared;
    QSocketNotifier *m_readyNotifier = nullptr;
};
