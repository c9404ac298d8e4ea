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
    thread_local bool marked = false;
    if (marked)
        return;
    marked = true;
    sched_param unused{};
    sched_setscheduler(0, SCHED_BATCH, &unused); // this thread only; a refusal leaves it as it was
}
