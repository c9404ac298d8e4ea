#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

// Work the window may put off by a moment. One change often sets off several
// costly steps at once (the pictures of widgets coming in, a new card's page,
// an old card's view let go), and Qt runs every event posted in one turn of
// the event loop together, with the repaint last. `inLaterPass` runs each job
// in a later turn of its own: jobs run from a zero-interval timer, and Qt lets
// its timers run again only after the posted events (the repaint among them)
// have had their turn, so the window draws between two jobs. A job whose
// context is gone by then is dropped. Jobs run on the window's thread, in the
// order they were queued.
void inLaterPass(QObject *context, std::function<void()> job);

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

    std::deque<Job> m_jobs;
    QTimer m_turn;
};
