#include "platform/BackgroundPool.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <sched.h>

QThreadPool *BackgroundPool::shared()
{
    static auto *pool = [] {
        auto *made = new QThreadPool; // lives as long as the program's other statics
        made->setMaxThreadCount(2);
        // A scan still running at quit ends before the application does.
        qAddPostRoutine([] { BackgroundPool::shared()->waitForDone(5000); });
        return made;
    }();
    return pool;
}

void BackgroundPool::markCurrentThread()
{
    thread_local bool marked = false;
    if (marked)
        return;
    marked = true;
    sched_param unused{};
    sched_setscheduler(0, SCHED_BATCH, &unused); // this thread only; a refusal leaves it as it was
}
