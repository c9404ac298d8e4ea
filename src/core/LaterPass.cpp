#include "core/LaterPass.h"

void inLaterPass(QObject *context, std::function<void()> job)
{
    LaterPass::shared().add(context, std::move(job));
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
    if (!m_turn.isActive())
        m_turn.start();
}

void LaterPass::flush()
{
    while (runNext()) {
    }
}

void LaterPass::runOne()
{
    runNext();
    if (!m_jobs.empty() && !m_turn.isActive())
        m_turn.start();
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
