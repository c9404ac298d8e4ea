#include "core/LaterPass.h"

#include <QCoreApplication>

void inLaterPass(QObject *context, std::function<void()> job)
{
    LaterPass::shared().add(context, std::move(job));
}

LaterPass &LaterPass::shared()
{
    static auto *queue = [] {
        auto *made = new LaterPass; // lives as long as the event loop it posts to
        made->setObjectName(QStringLiteral("laterPass"));
        return made;
    }();
    return *queue;
}

void LaterPass::add(QObject *context, std::function<void()> job)
{
    m_jobs.push_back(Job{context, std::move(job)});
    if (!m_posted)
        post(&LaterPass::arm);
}

void LaterPass::flush()
{
    while (runNext()) {
    }
}

// An event posted while Qt sends the posted events waits for the next turn,
// so each step below lands one turn after the one that posted it.
void LaterPass::post(void (LaterPass::*step)())
{
    m_posted = true;
    QMetaObject::invokeMethod(this, step, Qt::QueuedConnection);
}

// The turn after the one that queued the first job holds that turn's repaint.
void LaterPass::arm()
{
    post(&LaterPass::runOne);
}

void LaterPass::runOne()
{
    m_posted = false;
    runNext();
    if (!m_jobs.empty() && !m_posted)
        post(&LaterPass::runOne);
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
