#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// A first-in, first-out queue of jobs run one after another on one thread of
// its own. async() returns at once; sync() waits until the job has run, so a
// reader sees every job submitted before it. Never call sync() from a job.
class SerialQueue
{
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    const std::string &label() const { return m_label; }
    void async(std::function<void()> job);
    void sync(const std::function<void()> &job);
    // Waits until every job submitted so far has run; for a program's end,
    // once nothing that must keep turning is left to wait.
    void drain();
    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void loop();

    std::string m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};
