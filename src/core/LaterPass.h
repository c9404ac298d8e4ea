#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <deque>
#include <functional>
#include <vector>

// Work the window may put off by a moment. One change often sets off several
// costly steps at once (the pictures of widgets coming in, a new card's page,
// an old card's view let go), and Qt runs every event posted in one turn of
// the event loop together, with the repaint last. `add` runs each job in a
// later turn of its own: a job runs from a zero-interval timer, and the timer
// for the next one is started by a posted event, so that the repaint and the
// window's other timers come between two jobs. A job whose context is gone by
// then is dropped. Jobs run on the window's thread, in the order they were
// queued, so the whole window shares one queue: the composition root makes it.
class LaterPass : public QObject
{
public:
    // `co_await later.turn();` resumes the coroutine as a job of its own.
    struct Turn
    {
        LaterPass &queue;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) const;
        void await_resume() const noexcept {}
    };

    LaterPass();

    void add(QObject *context, std::function<void()> job);
    // Runs `job` with every other job added so before that pass comes, all
    // in one pass; one added while they run waits for the next.
    void addTogether(QObject *context, std::function<void()> job);
    Turn turn() { return Turn{*this}; }
    // Runs every queued job at once (tests).
    void flush();
    bool isEmpty() const { return m_jobs.empty(); }

private:
    struct Job
    {
        QPointer<QObject> context;
        std::function<void()> work;
    };

    void runOne();
    bool runNext();
    void runTogether();
    void startNextTurn();

    std::deque<Job> m_jobs;
    std::vector<Job> m_together;
    QTimer m_turn;
    bool m_running = false;
    bool m_nextTurnPosted = false;
};
