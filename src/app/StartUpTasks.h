#pragma once

#include <QObject>
#include <QThreadPool>

#include <functional>

class ProjectStore;

// The three tasks started when the window's content is first shown: the
// project task restores the store's project folder on the main thread; the
// price and harness refreshes run on worker threads. None waits for another
// and none reports anything to the user.
class StartUpTasks : public QObject
{
    Q_OBJECT

public:
    using Refresher = std::function<void()>;
    // The price and harness refreshes (the downloads, in the program).
    struct Refreshers
    {
        Refresher prices;
        Refresher harness;
    };

    explicit StartUpTasks(ProjectStore &project, Refreshers refreshers = {}, QObject *parent = nullptr);
    ~StartUpTasks() override;

    void start();
    bool started() const { return m_started; }
    bool projectTaskDone() const { return m_projectDone; }
    // Waits for the worker-thread refreshes (tests, and the window's end).
    void waitForRefreshes();

signals:
    void projectTaskFinished();

private:
    bool m_started = false;
    bool m_projectDone = false;
    ProjectStore &m_project;
    Refreshers m_refreshers;
    // A pool of their own: waiting on a future may run a task not yet begun
    // on the waiting thread, and a refresh must never run on the window's.
    QThreadPool m_refreshes;
};
