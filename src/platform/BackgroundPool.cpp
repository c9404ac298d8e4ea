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
    // Starts true so that it is initialised thread data: mold 1.10 can lay a
    // zero-filled thread-local section out just before the writable segment,
    // outside any mapping, and the binary then fails to load.
    thread_local bool unmarked = true;
    if (!unmarked)
        return;
    unmarked = false;
    sched_param unused{};
    sched_setscheduler(0, SCHED_BATCH, &unused); // this thread only; a refusal leaves it as it was
}
