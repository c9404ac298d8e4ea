#include "remote/RemoteSync.h"

#include <QCoreApplication>

RemoteSync &RemoteSync::shared()
{
    // Lives as long as the process; made on first use.
    static RemoteSync *mirror = [] {
        auto *made = new RemoteSync;
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *mirror;
}

void RemoteSync::start()
{
    setRunning(true);
}

void RemoteSync::stop()
{
    setRunning(false);
}

void RemoteSync::setRunning(bool running)
{
    if (m_running.exchange(running) == running)
        return;
    QMetaObject::invokeMethod(
        this, [this, running] { emit runningChanged(running); }, Qt::QueuedConnection);
}
