#pragma once

#include "runtime/AgentConfiguration.h"
#include "runtime/ConsoleEffect.h"
#include "runtime/TurnKind.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

struct ConsoleWindowState;

// What the console needs from the rest of the program to run one line, taken
// on the window's thread when the line is sent: the console thread reads
// these values and never reaches back for them.
struct ConsoleSnapshot
{
    AgentSettingsSnapshot settings;
    AgentConfigInputs inputs;
    // Why a command did not run on the laptop, when the laptop connection
    // knows. None here: the console's thread works it out from the inputs'
    // laptop setup once its tokens are read.
    std::optional<QString> remoteModeHint;
    // The GitHub personal access token (empty: none) and the REST API's base
    // address, for git and the GitHub requests.
    QString githubToken;
    // The secret to read into githubToken on the console's thread; empty:
    // githubToken stands as it is.
    QString githubTokenSecret;
    QString githubAPIBase = QStringLiteral("https://api.github.com");
    // The raw-content host and the web host name, for plugins.
    QString githubRawBase = QStringLiteral("https://raw.githubusercontent.com");
    QString githubWebHost = QStringLiteral("github.com");
    // What the console's own commands read of the window's stores (usage,
    // provider, extensions, crash, design); none reads as empty stores.
    std::shared_ptr<const ConsoleWindowState> window;
};

// One console line and the snapshot it runs with. Only `line` is read as
// console syntax, as its `kind` says (the words of an agent request, the
// payload of a suggested action, or a line as typed); `attachedText`
// (attached files, notes on uploaded pictures) is data that the line's agent
// request carries after the typed words, so an operator inside a file never
// turns the request into a pipeline.
struct ConsoleRequest
{
    QString line;
    ConsoleSnapshot snapshot;
    QString attachedText = {};
    TurnKind kind = TurnKind::typed;

    // The line as the console reads it.
    QString consoleLine() const { return consoleLineOf(kind, line); }
};

// An agent request is about to reach the runtime: the side channel of the
// project has been cleared for it. Request files older than `freshSince`
// belong to an earlier run; `tokenBaseline` is the runtime's cumulative token
// count before this run. `effects` are the window's to apply as the run
// starts rather than when its reply comes back.
struct AgentRunStart
{
    QString projectRoot;
    QDateTime freshSince;
    qint64 tokenBaseline = 0;
    QList<ConsoleEffect> effects = {};
};
Q_DECLARE_METATYPE(AgentRunStart)
