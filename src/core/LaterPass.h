#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <deque>
#include <functional>

// Work the window may put off by a moment. One change often sets off several
// costly steps at once (the pictures of widgets coming in, a new card's page,
// an old card's view let go), and Qt runs every event posted in one turn of
// the event loop together, with the repaint last. `inLaterPass` runs each job
// in a later turn of its own: a job runs from a zero-interval timer, and the
// timer for the next one is started by a posted event, so that the repaint
// and the window's other timers come between two jobs. A job whose context
// is gone by then is dropped. Jobs run on the window's thread, in the order
// they were queued.
void inLaterPass(QObject *context, std::function<void()> job);

// `co_await laterPass();` resumes the coroutine as a job of its own.
struct LaterPassTurn
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const;
    void await_resume() const noexcept {}
};

inline LaterPassTurn laterPass()
{
    return {};
}

class LaterPass : public QObject
{
public:
    static LaterPass &shared();

    void add(QObject *context, std::function<void()> job);
    // Runs every queued job at once (tests).
    void flush();
    bool isEmpty() const { return m_jobs.empty(); }

private:
    LaterPass();

    struct Job
    {
        QPointer<QObject> context;
        std::function<void()> work;
    };

    void runOne();
    bool runNext();
    void startNextTurn();

    std::deque<Job> m_jobs;
    QTimer m_turn;
    bool m_running = false;
    bool m_nextTurnPosted = false;
};
