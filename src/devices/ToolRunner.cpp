/*
 * Builds the blocking, worker and coroutine forms of a run on the virtual execute().
 */
#include "devices/ToolRunner.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

QString ToolRunner::runTool(const QString &tool, const QStringList &arguments)
{
    // The call keeps its defaults, so the wait is bounded and both streams are joined; status and
    // error are dropped.
    return execute({tool, arguments}).output;
}

QFuture<ToolResult> ToolRunner::executeOnWorker(ToolCall call, PieceHandler onPiece)
{
    return QtConcurrent::run([this, call, onPiece] { return execute(call, onPiece); });
}

QCoro::Task<int> ToolRunner::stream(QString tool, QStringList arguments, PieceHandler onPiece)
{
    const ToolCall call{tool, arguments, ToolCall::Wait::Unbounded};
    QFuture<ToolResult> run = executeOnWorker(call, onPiece);
    const ToolResult result = co_await run;
    co_return result.status;
}
