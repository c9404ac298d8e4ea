#include "app/StartUpTasks.h"

#include "core/ProjectStore.h"

#include <QTimer>
#include <QtConcurrent>

namespace {

StartUpTasks::Refresher &priceRefresher()
{
    static StartUpTasks::Refresher refresher;
    return refresher;
}

StartUpTasks::Refresher &harnessRefresher()
{
    static StartUpTasks::Refresher refresher;
    return refresher;
}

QFuture<void> runOnWorker(const StartUpTasks::Refresher &refresher)
{
    if (!refresher)
        return QtFuture::makeReadyFuture();
    return QtConcurrent::run(refresher);
}

} // namespace

StartUpTasks::StartUpTasks(QObject *parent)
    : QObject(parent)
{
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
    // The project task runs on the main thread after the window is up: the
    // store's first use restores the scope's project folder as the root.
    QTimer::singleShot(0, this, [this] {
        ProjectStore::shared();
        m_projectDone = true;
        emit projectTaskFinished();
    });
    m_prices = runOnWorker(priceRefresher());
    m_harness = runOnWorker(harnessRefresher());
}

void StartUpTasks::waitForRefreshes()
{
    m_prices.waitForFinished();
    m_harness.waitForFinished();
}

void StartUpTasks::setRemoteRefreshers(Refresher prices, Refresher harness)
{
    priceRefresher() = std::move(prices);
    harnessRefresher() = std::move(harness);
}
