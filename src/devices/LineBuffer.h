#pragma once

#include <QMutex>
#include <QString>

// Text collected from a streamed run, appended on the thread that reads the
// tool and read elsewhere; every call takes the lock. No splitting into
// lines, no size limit.
class LineBuffer
{
public:
    void append(const QString &piece);
    QString text() const;
    // The text so far, leaving the buffer empty.
    QString take();

private:
    mutable QMutex m_lock;
    QString m_text;
};
