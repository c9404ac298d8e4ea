#pragma once

#include <QObject>

// Ends laptop requests early: once abort() ran, the requests in flight that
// watch it end with an error and new ones fail at once. Lives on the thread
// of the requests that watch it.
class RequestAbort : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void abort();
    bool isAborted() const { return m_aborted; }

signals:
    void aborted();

private:
    bool m_aborted = false;
};
