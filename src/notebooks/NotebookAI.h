#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class CommandDispatcher;
class PythonBridge;
struct ConsoleSnapshot;

// Rewrites one notebook cell with the configured model, through the agent
// runtime's nb_ai module: the cell's code, the user's instruction and a
// bounded text of the other cells go in; the new cell text comes back.
class NotebookAI
{
public:
    struct Result
    {
        std::optional<QString> code;
        // Set on failure: the text to show; the cell stays as it was.
        std::optional<QString> error;

        static Result success(const QString &code) { return Result{code, std::nullopt}; }
        static Result failure(const QString &error) { return Result{std::nullopt, error}; }
    };
    // Brings the runtime's configuration up to date; the message to show
    // instead when the chosen provider lacks what it needs.
    using Configure = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr auto ReplyMarker = "@@AICELL@@";
    static constexpr auto NothingToPut = "The model returned nothing to put in the cell.";
    static constexpr auto Unreadable = "Could not read the model's reply.";
    static constexpr auto NoReply = "No reply from the model.";
    static constexpr int ContextCells = 12;
    static constexpr int CellLimit = 1200;
    static constexpr int ContextBudget = 6000;

    NotebookAI(PythonBridge &bridge, Configure configure);

    // `context`: the sources of the notebook's other cells, in order.
    QCoro::Task<Result> rewrite(QString code, QString instruction, QStringList context) const;

    static QString context(const QStringList &cells);
    static QString snippet(const QString &code, const QString &instruction, const QString &context);
    static Result parseReply(const QString &output);

    // The application's configure step: its one console-less dispatcher
    // (which keeps the configuration signature, so unchanged settings are
    // not sent again), configured with the settings as `snapshot` (called on
    // the caller's thread) reads them. The dispatcher outlives every rewrite.
    static Configure through(CommandDispatcher &dispatcher, std::function<ConsoleSnapshot()> snapshot);

private:
    PythonBridge &m_bridge;
    Configure m_configure;
};
