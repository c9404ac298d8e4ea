#include "core/LaterPass.h"

void inLaterPass(QObject *context, std::function<void()> job)
{
    LaterPass::shared().add(context, std::move(job));
}

// The queue itself is the context: the coroutine always resumes, and checks
// for itself whether what it works on is still there.
void LaterPassTurn::await_suspend(std::coroutine_handle<> waiting) const
{
    inLaterPass(&LaterPass::shared(), [waiting] { waiting.resume(); });
}

LaterPass &LaterPass::shared()
{
    static auto *queue = new LaterPass; // lives as long as the event loop it runs in
    return *queue;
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
