/*
 * Builds a Python snippet from a cell, an instruction and neighbouring cells, runs it through the
 * bridge and turns the marked line it prints into new code or an error text. rewrite() runs the
 * configure step first and stops with its message if there is one. The helpers it calls afterwards
 * take what they need as arguments.
 */
#include "notebooks/NotebookAI.h"

#include "console/CommandDispatcher.h"
#include "core/Graphemes.h"
#include "notebooks/MarkedReply.h"
#include "runtime/ConsoleRequest.h"
#include "runtime/PythonBridge.h"
#include "runtime/PythonLiteral.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <QCoro/QCoroFuture>

NotebookAI::NotebookAI(PythonBridge &bridge, Configure configure)
    : m_bridge(bridge)
    , m_configure(std::move(configure))
{
}

QCoro::Task<NotebookAI::Result> NotebookAI::rewrite(QString code, QString instruction, QStringList cells) const
{
    PythonBridge &bridge = m_bridge;
    // Copied before the first suspension so that nothing below touches the object, which may be
    // gone by then. The copy also keeps a lambda's captures alive while its coroutine runs.
    const Configure configure = m_configure;
    if (configure) {
        QCoro::Task<std::optional<QString>> configuring = configure();
        const std::optional<QString> problem = co_await std::move(configuring);
        if (problem)
            co_return Result::failure(*problem);
    }
    const QString program = snippet(code, instruction, context(cells));
    QCoro::Task<QString> running = runPythonAsync(bridge, program);
    const QString output = co_await std::move(running);
    co_return parseReply(output);
}

QString NotebookAI::context(const QStringList &cells)
{
    const QStringList taken = cells.mid(std::max<qsizetype>(0, cells.size() - ContextCells));
    int budget = ContextBudget;
    QStringList kept;
    for (const QString &cell : taken) {
        if (cell.isEmpty())
            continue;
        QString entry = cell;
        qsizetype length = graphemeCount(entry);
        if (length > CellLimit) {
            entry = graphemeLeft(entry, CellLimit) + QStringLiteral("\n# …");
            // The added mark is four graphemes long: line feed, hash, space and ellipsis. A cut
            // cell therefore costs 1204.
            length = CellLimit + 4;
        }
        // Four cut cells use 4816 of 6000, and the 1184 left cannot take a fifth. The loop ends at
        // the first cell that does not fit; shorter ones after it are not tried.
        if (budget - length <= 0)
            break;
        budget -= int(length);
        kept.append(entry);
    }
    return kept.join(QStringLiteral("\n\n# ── next cell ──\n\n"));
}

QString NotebookAI::snippet(const QString &code, const QString &instruction, const QString &context)
{
    // One arg() call fills all three places in a single pass, so a "%2" inside an argument is not
    // replaced.
    return QStringLiteral("import nb_ai\nnb_ai.rewrite(%1, %2, %3)")
        .arg(PythonLiteral::base64(code), PythonLiteral::base64(instruction), PythonLiteral::base64(context));
}

NotebookAI::Result NotebookAI::parseReply(const QString &output)
{
    const std::optional<QJsonDocument> document = lastMarkedReply(output, QLatin1StringView(ReplyMarker));
    // Without a marked line, whatever the snippet printed becomes the error shown.
    if (!document)
        return Result::failure(output.isEmpty() ? QString::fromLatin1(NoReply) : output.trimmed());
    if (!document->isObject())
        return Result::failure(QString::fromLatin1(Unreadable));
    const QJsonObject reply = document->object();
    if (reply.value(u"error").isString())
        return Result::failure(reply.value(u"error").toString());
    if (reply.value(u"code").isString())
        return Result::success(reply.value(u"code").toString());
    return Result::failure(QString::fromLatin1(NothingToPut));
}

NotebookAI::Configure NotebookAI::through(CommandDispatcher &dispatcher, std::function<ConsoleSnapshot()> snapshot)
{
    return [&dispatcher, snapshot = std::move(snapshot)]() -> QCoro::Task<std::optional<QString>> {
        ConsoleSnapshot taken = snapshot ? snapshot() : ConsoleSnapshot();
        QFuture<std::optional<QString>> answer
            = dispatcher.ask([taken](CommandDispatcher &d) { return d.ensureConfigured(taken); });
        co_await qCoro(answer).waitForFinished();
        co_return answer.resultCount() > 0 ? answer.result() : std::nullopt;
    };
}
