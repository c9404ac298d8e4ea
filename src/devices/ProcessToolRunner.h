#pragma once

#include "devices/ToolRunner.h"

#include <QList>
#include <QMutex>
#include <QObject>

#include <atomic>
#include <chrono>
#include <memory>

// The tool runner on QProcess. Each run blocks its (worker) thread: the tool
// is looked up (locateTool), started in its own process group with the
// environment of the user's own tools and the project root as working folder,
// and read until it exits. Ending a run kills the whole group, so helpers the
// tool started go with it. Thread-safe.
class ProcessToolRunner : public ToolRunner
{
public:
    static constexpr std::chrono::milliseconds StandardQueryLimit{30000};

    // `queryLimit` bounds every ToolCall::Wait::Bounded run. Quitting the
    // application ends every run still going.
    explicit ProcessToolRunner(std::chrono::milliseconds queryLimit = StandardQueryLimit);

    ToolResult execute(const ToolCall &call, const PieceHandler &onPiece = {}) override;

    // Ends every run now going and refuses new ones.
    void endAll();

    // "ERROR: <tool> is not installed on this computer (…)." with a line feed.
    static QString missingToolLine(const QString &toolName);

private:
    using StopFlag = std::shared_ptr<std::atomic_bool>;

    StopFlag enrol();
    void release(const StopFlag &flag);

    std::chrono::milliseconds m_queryLimit;
    QMutex m_mutex;
    QList<StopFlag> m_running;
    bool m_ending = false;
    // Ties the quit connection to this runner's life.
    QObject m_quitContext;
};
