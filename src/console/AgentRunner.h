#pragma once

#include "console/AgentConfiguration.h"
#include "console/AgentRunHandler.h"
#include "console/SuggestedAction.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What an agent run hands to other parts of the program. Each is unset until
// its owner is built, and unset it does nothing: no terminal or SSH bridges,
// no hooks, no automatic commit, no bug-report pickup, no extra cards, no
// on-device path.
struct AgentRunSeams
{
    // Starts the terminal and SSH command bridges on a project's ".vantle"
    // folder right before a request is written; the returned function stops
    // them right after the reply arrives (terminal first, then SSH).
    std::function<std::function<void()>(const QString &vantleFolder)> startExecutionBridges;
    std::function<void()> fireSessionStartHooks;
    std::function<void(const QString &prompt, const QString &reply)> fireAfterReplyHooks;
    std::function<void(const QString &prompt)> autoCommitAfterRun;
    std::function<void()> pickUpBugReport;
    // A diagram or UI page for what the run wrote since `start`.
    std::function<std::optional<QString>(const QDateTime &start)> extraCard;
    // Main thread: why a command did not run on the laptop, if known.
    std::function<std::optional<QString>()> remoteModeHint;
    // The on-device run when the on-device host runs a model of its own
    // (nothing: the request goes to the runtime like any other).
    std::function<std::optional<QString>(const QString &prompt)> onDeviceRun;
    std::function<QString(const QString &query)> edgeTest;

    static void set(AgentRunSeams seams);
    static AgentRunSeams current();
};

// The agent family of console lines: prompts, plan, loop, suggested actions,
// reset, setup and the decision-model route, run through the dispatcher's
// runtime bridge on the dispatcher's thread.
class AgentRunner : public AgentRunHandler
{
public:
    static constexpr auto TrustedPromptMarker = "@@TRUSTED_APP_PROMPT@@";
    static constexpr auto NoActionText = "No action.";

    QString runAgent(CommandDispatcher &dispatcher, const QStringList &words, bool plan, bool trusted) override;
    QString runAction(CommandDispatcher &dispatcher, const QString &payload) override;
    QString runLoop(CommandDispatcher &dispatcher, const QStringList &words) override;
    QList<SuggestedAction> lastActions() const override { return m_lastActions; }
    void clearConfiguration() override { m_configuration.clearSignature(); }
    std::optional<QString> ensureConfigured(CommandDispatcher &dispatcher) override;

    // The common tail of a prompt, a plan and a loop.
    QString afterAgentRun(const QString &reply, const QString &prompt, const QDateTime &start);

    AgentConfiguration &configuration() { return m_configuration; }
    bool sessionHookFired() const { return m_sessionHookFired; }

    // "@@HTML@@" + the command card of `header` and `text`.
    static QString card(const QString &header, const QString &text);
    static QString defaultSetupModel(const QString &provider);
    static QString agentUsage();
    static QString planUsage();
    static QString loopUsage();

private:
    QString subCommand(CommandDispatcher &dispatcher, const QStringList &words);
    std::optional<QString> decisionRoute(CommandDispatcher &dispatcher, const QStringList &words, const QString &prompt);
    QString runRequest(CommandDispatcher &dispatcher, const QString &snippet);
    QString sendConfigured(CommandDispatcher &dispatcher, const QString &snippet);
    void logProjectFiles() const;

    AgentConfiguration m_configuration;
    bool m_sessionHookFired = false;
    QList<SuggestedAction> m_lastActions;
};
