#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

// Threads for reading and parsing that the window's thread hands work to
// while it keeps drawing. They take their full share of the processor, but
// one woken by the window's thread does not take the window's processor from
// it on the spot (Linux's batch scheduling policy); a thread of the common
// pool did, and held the window for the milliseconds of its work. The
// program's one pool is made by the composition root; work still running
// when it goes ends first.
class BackgroundPool
{
public:
    static constexpr int MaxThreads = 2;

    BackgroundPool();
    ~BackgroundPool();
    BackgroundPool(const BackgroundPool &) = delete;
    BackgroundPool &operator=(const BackgroundPool &) = delete;

    // Marks the calling thread as batch work (once per thread).
    static void markCurrentThread();

    // QtConcurrent::run on this pool.
    template<typename Work>
    auto run(Work work)
    {
        return QtConcurrent::run(&m_pool, [work = std::move(work)]() mutable {
            markCurrentThread();
            return work();
        });
    }

private:
    QThreadPool m_pool;
};
