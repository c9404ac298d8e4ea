#include "core/LaterPass.h"

#include <utility>

// The queue itself is the context: the coroutine always resumes, and checks
// for itself whether what it works on is still there.
void LaterPass::Turn::await_suspend(std::coroutine_handle<> waiting) const
{
    queue.add(&queue, [waiting] { waiting.resume(); });
}

LaterPass::LaterPass()
{
    setObjectName(QStringLiteral("laterPass"));
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, &LaterPass::runOne);
}

void LaterPass::add(QObject *context, std::function<void()> job)
{
    m_jobs.push_back(Job{context, std::move(job)});
    if (!m_running && !m_nextTurnPosted && !m_turn.isActive())
        m_turn.start();
}

void LaterPass::addTogether(QObject *context, std::function<void()> job)
{
    if (m_together.empty())
        add(this, [this] { runTogether(); });
    m_together.push_back(Job{context, std::move(job)});
}

void LaterPass::runTogether()
{
    const std::vector<Job> due = std::exchange(m_together, {});
    for (const Job &job : due) {
        if (job.context)
            job.work();
    }
}

void LaterPass::flush()
{
    while (runNext()) {
    }
}

void LaterPass::runOne()
{
    m_running = true;
    runNext();
    m_running = false;
    if (!m_jobs.empty())
        startNextTurn();
}

// Started straight from a job, the timer could fire again in the same pass
// over the due timers; a posted event starts it once the repaint has run.
void LaterPass::startNextTurn()
{
    if (m_nextTurnPosted)
        return;
    m_nextTurnPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_nextTurnPosted = false;
            if (!m_jobs.empty() && !m_turn.isActive())
                m_turn.start();
        },
        Qt::QueuedConnection);
}

// Runs the oldest job whose context is still there; false when none was left.
bool LaterPass::runNext()
{
    while (!m_jobs.empty()) {
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        if (job.context) {
            job.work();
            return true;
        }
    }
    return false;
}
