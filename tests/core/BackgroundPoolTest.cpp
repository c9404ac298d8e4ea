/*
 * Checks that a pooled job runs off the caller's thread under Linux's SCHED_BATCH policy and that
 * its result comes back, with the caller's own policy unchanged.
 */
#include "platform/BackgroundPool.h"

#include <QThread>

#include <gtest/gtest.h>
#include <sched.h>

TEST(BackgroundPoolTest, work_runs_on_a_batch_thread_of_its_own_and_hands_back_its_result)
{
    QThread *window = QThread::currentThread();
    BackgroundPool pool;
    const auto ran = pool.run([window] {
                         const bool elsewhere = QThread::currentThread() != window;
                         return elsewhere && sched_getscheduler(0) == SCHED_BATCH;
                     }).result();
    EXPECT_TRUE(ran);
    EXPECT_NE(sched_getscheduler(0), SCHED_BATCH); // the caller's thread is left as it was
}
