#pragma once

#include "console/ConsolePaths.h"
#include "runtime/ConsoleReply.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class EdgeServer;

// The console's `ui` family: opens, lists, clears, creates and renames the
// project's screen specs in the Design tab's document, and hands the
// agent-driven subcommands on. Runs on the dispatcher's thread; every change
// of the design store and of the selected tab is one hop to the window's
// thread.
class UICommands
{
public:
    // One agent request of a composed prompt, run like a typed one (never
    // trusted); the agent's reply.
    using AgentRun = std::function<ConsoleReply(const QString &prompt)>;

    UICommands(ConsolePathContext context, AgentRun runAgent, std::shared_ptr<EdgeServer> edgeServer);

    // The words after "ui".
    ConsoleReply run(const QStringList &words);

    // A typed name to its spec: a path (with "/", or beginning "~" or "..")
    // resolved as the console resolves paths, else the screen name looked up
    // in the project (design/, the top, then anywhere).
    static QUrl specFileURL(const QString &name, const ConsolePathContext &context);
    // The newest spec of the project, else design/ui.json.
    static QUrl newestSpecOrDefault(const QString &projectRoot);

    // After an agent run: opens the newest diagram or spec written since
    // `since` and gives the card that announces it (the diagram first).
    static std::optional<QString> afterRunCard(const QDateTime &since);
    static std::optional<QString> showDiagram(const QDateTime &since);
    static std::optional<QString> openNativeUI(const QDateTime &since);

    // The command card of a `ui` answer.
    static ConsoleReply card(const QString &header, const QString &body);
    static QString newUsage();
    static QString renameUsage();

private:
    ConsoleReply openScreen(const QStringList &words);
    QString newScreen(const QStringList &words);
    QString rename(const QStringList &words);

    ConsolePathContext m_context;
    AgentRun m_runAgent;
    std::shared_ptr<EdgeServer> m_edgeServer;
};
