#include "app/StartUpTasks.h"

#include "project/ProjectStore.h"

#include <QTimer>

namespace {

void runOn(QThreadPool &pool, const StartUpTasks::Refresher &refresher)
{
    if (refresher)
        pool.start(refresher);
}

} // namespace

StartUpTasks::StartUpTasks(ProjectStore &project, Refreshers refreshers, QObject *parent)
    : QObject(parent)
    , m_project(project)
    , m_refreshers(std::move(refreshers))
{
    m_refreshes.setMaxThreadCount(2);
}

StartUpTasks::~StartUpTasks()
{
    waitForRefreshes();
}

void StartUpTasks::start()
{
    if (m_started)
        return;
    m_started = true;
    // The project task runs on the main thread after the window is up: it
    // restores the scope's project folder as the root.
    QTimer::singleShot(0, this, [this] {
        m_project.restore();
        m_projectDone = true;
        emit projectTaskFinished();
    });
    runOn(m_refreshes, m_refreshers.prices);
    runOn(m_refreshes, m_refreshers.harness);
}

void StartUpTasks::waitForRefreshes()
{
    m_refreshes.waitForDone();
}
