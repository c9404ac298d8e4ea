#pragma once

#include <QtConcurrent/QtConcurrentRun>

class QThreadPool;

// Threads for reading and parsing that the window's thread hands work to
// while it keeps drawing. They take their full share of the processor, but
// one woken by the window's thread does not take the window's processor from
// it on the spot (Linux's batch scheduling policy); a thread of the common
// pool did, and held the window for the milliseconds of its work.
class BackgroundPool
{
public:
    static QThreadPool *shared();
    // Marks the calling thread as batch work (once per thread).
    static void markCurrentThread();

    // QtConcurrent::run on the background pool.
    template<typename Work>
    static auto run(Work work)
    {
        return QtConcurrent::run(shared(), [work = std::move(work)]() mutable {
            markCurrentThread();
            return work();
        });
    }
};
