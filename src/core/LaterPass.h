#pragma once

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>

// Work the window may put off by a moment. One change often sets off several
// costly steps at once (the pictures of widgets coming in, a new card's page,
// an old card's view let go), and Qt runs every event posted in one turn of
// the event loop together, with the repaint last. `inLaterPass` runs each job
// in a turn of its own, the first after the turn that repaints what queued
// it, so that the window keeps drawing frames between them. A job whose
// context is gone by then is dropped. Jobs run on the window's thread, in the
// order they were queued.
void inLaterPass(QObject *context, std::function<void()> job);

class LaterPass : public QObject
{
public:
    static LaterPass &shared();

    void add(QObject *context, std::function<void()> job);
    // Runs every queued job at once (tests, and before the window closes).
    void flush();
    bool isEmpty() const { return m_jobs.empty(); }

private:
    struct Job
    {
        QPointer<QObject> context;
        std::function<void()> work;
    };

    void post(void (LaterPass::*step)());
    void arm();
    void runOne();
    bool runNext();

    std::deque<Job> m_jobs;
    bool m_posted = false;
};
