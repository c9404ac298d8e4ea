#include "platform/BackgroundPool.h"

#include <sched.h>

BackgroundPool::BackgroundPool()
{
    m_pool.setMaxThreadCount(MaxThreads);
}

// A scan still running at quit ends before the pool does.
BackgroundPool::~BackgroundPool()
{
    m_pool.waitForDone();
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
