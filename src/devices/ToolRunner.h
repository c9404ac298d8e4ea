#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>

// One run of a developer tool: what to start and how long it may take.
struct ToolCall
{
    // How long the caller waits. A bounded run that outlives the runner's
    // limit is ended and counts as failed (-1); builds and installs are unbounded.
    enum class Wait { Bounded, Unbounded };
    // Which output the caller reads: both streams joined as they were
    // written, or standard output alone (standard error is dropped).
    enum class Output { Joined, StandardOutputOnly };

    // The tool's usual absolute path (such as "/usr/bin/xcrun").
    QString tool;
    QStringList arguments;
    Wait wait = Wait::Bounded;
    Output output = Output::Joined;
};

// What a finished run printed and how it ended.
struct ToolResult
{
    QString output;
    // The exit status; -1 when the tool did not start, was ended by a signal
    // or outlived its wait.
    int status = -1;
    // Why the tool did not start ("ERROR: …" with a line feed); empty when it did.
    QString error;

    bool started() const { return error.isEmpty(); }
};

// Runs developer tools as child processes, directly with an argument list,
// never through a shell. The device and simulator code goes through this
// interface only.
class ToolRunner
{
public:
    // Called with each piece of output as it arrives, on the thread that
    // runs the tool; pieces may end anywhere, also inside a line.
    using PieceHandler = std::function<void(const QString &piece)>;

    virtual ~ToolRunner() = default;

    // Runs the call to its end, blocking the calling thread: call it from a
    // worker. Each piece goes to `onPiece` when given, and also into the
    // result; a tool that does not start hands over its "ERROR: " line.
    virtual ToolResult execute(const ToolCall &call, const PieceHandler &onPiece = {}) = 0;

    // execute() on a worker, started at once; the runner must outlive the run.
    QFuture<ToolResult> executeOnWorker(ToolCall call, PieceHandler onPiece = {});

    // The whole output of a bounded run; empty when the tool did not start.
    // Blocking, like execute().
    QString runTool(const QString &tool, const QStringList &arguments);

    // An unbounded run on a worker, its output handed to `onPiece` piece by
    // piece (on the worker); completes with the exit status, -1 when the tool
    // did not start.
    QCoro::Task<int> stream(QString tool, QStringList arguments, PieceHandler onPiece);
};
