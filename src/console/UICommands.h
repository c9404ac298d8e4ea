#pragma once

#include "console/ConsolePaths.h"
#include "design/UISpecFormat.h"
#include "runtime/ConsoleReply.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class EdgeServer;
struct AgentRunContext;
struct ConsoleWindowState;

// The console's `ui` family: opens, lists, clears, creates and renames the
// project's screen specs in the Design tab's document, and hands the
// agent-driven subcommands on. Runs on the dispatcher's thread: files are
// read and checked here, and every change of the Design tab's document and
// of the selected tab is an effect of the reply, applied by the window.
class UICommands
{
public:
    // One agent request of a composed prompt, run like a typed one (never
    // trusted); the agent's reply.
    using AgentRun = std::function<ConsoleReply(const QString &prompt)>;

    // `window` is the line's snapshot of the window's stores.
    UICommands(ConsolePathContext context, AgentRun runAgent, std::shared_ptr<EdgeServer> edgeServer,
               const ConsoleWindowState &window);

    // The words after "ui".
    ConsoleReply run(const QStringList &words);

    // A typed name to its spec: a path (with "/", or beginning "~" or "..")
    // resolved as the console resolves paths, else the screen name looked up
    // in the project (design/, the top, then anywhere).
    static QUrl specFileURL(const QString &name, const ConsolePathContext &context);
    // The newest spec of the project, else design/ui.json.
    static QUrl newestSpecOrDefault(const QString &projectRoot);

    // After an agent run: the card announcing the newest diagram or spec
    // written since `since` that the Design tab does not show yet (the
    // diagram first), with the effect that shows it; empty for none.
    static ConsoleReply afterRunCard(const AgentRunContext &context, const QDateTime &since);
    static ConsoleReply showDiagram(const ConsoleWindowState &window, const QDateTime &since);
    static ConsoleReply openNativeUI(const ConsoleWindowState &window, const QDateTime &since);
    // The effect that shows a spec document the console read and checked.
    static ConsoleEffect showSpec(const QUrl &file, const UISpecFormat::Document &document,
                                  const QString &projectRoot);

    // The command card of a `ui` answer.
    static ConsoleReply card(const QString &header, const QString &body);
    static QString newUsage();
    static QString renameUsage();

private:
    ConsoleReply openScreen(const QStringList &words);
    ConsoleReply newScreen(const QStringList &words);
    ConsoleReply rename(const QStringList &words);

    ConsolePathContext m_context;
    AgentRun m_runAgent;
    std::shared_ptr<EdgeServer> m_edgeServer;
    const ConsoleWindowState &m_window;
};
