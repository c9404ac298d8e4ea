#pragma once

#include "runtime/AgentConfiguration.h"
#include "runtime/AgentRunHandler.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// What an agent run hands to other parts of the program, given to the runner
// when it is made. Each is unset until its owner is built, and unset it does
// nothing: no terminal or SSH bridges,
// no hooks, no automatic commit, no bug-report pickup, no extra cards, no
// on-device path.
struct AgentRunSeams
{
    // Starts the terminal and SSH command bridges on a project's ".vantle"
    // folder right before a request is written; the returned function stops
    // them right after the reply arrives (terminal first, then SSH).
    std::function<std::function<void()>(const QString &vantleFolder)> startExecutionBridges;
    // Hooks run as agent requests of their own through the same runner and
    // context, on the dispatcher's thread: once before the first request of
    // a conversation, and after each reply.
    // Their replies are dropped; what they change on the window's side
    // joins the line's effects.
    using HookSeam = std::function<QList<ConsoleEffect>(AgentRunHandler &runner, AgentRunContext &context)>;
    HookSeam fireSessionStartHooks;
    HookSeam fireAfterReplyHooks;
    // Commits what the run changed, through the same runtime and with the
    // line's settings.
    std::function<void(AgentRunContext &context, const QString &prompt)> autoCommitAfterRun;
    // Hands a bug report the agent drafted during the run (written no earlier
    // than `runStart`) to the review sheet: the reply's effect that opens it.
    std::function<ConsoleReply(const QDateTime &runStart)> pickUpBugReport;
    // A diagram or UI page for what the run wrote since `start`: its card and
    // the effect that shows it, read against the line's snapshot.
    std::function<ConsoleReply(const AgentRunContext &context, const QDateTime &start)> extraCard;
    // The on-device run's card when the on-device host runs a model of its
    // own (nothing: the request goes to the runtime like any other). The
    // flag turns true when the user stops the line.
    std::function<std::optional<QString>(AgentRunContext &context, const QString &prompt,
                                         std::shared_ptr<std::atomic_bool> stopped)>
        onDeviceRun;
    std::function<QString(const QString &query)> edgeTest;
};

// The agent family of console lines: prompts, plan, loop, suggested actions,
// reset, setup and the decision-model route, run through the dispatcher's
// runtime bridge on the dispatcher's thread.
class AgentRunner : public AgentRunHandler
{
public:
    static constexpr auto TrustedPromptMarker = "@@TRUSTED_APP_PROMPT@@";
    static constexpr auto NoActionText = "No action.";

    explicit AgentRunner(AgentRunSeams seams = {});

    // `text` with every trusted-prompt marker taken out.
    static QString withoutTrustedMarker(QString text);

    ConsoleReply runAgent(AgentRunContext &context, const QStringList &words, bool plan, bool trusted) override;
    ConsoleReply runAction(AgentRunContext &context, const QString &payload) override;
    ConsoleReply runLoop(AgentRunContext &context, const QStringList &words) override;
    void clearConfiguration() override { m_configuration.clearSignature(); }
    std::optional<QString> ensureConfigured(AgentRunContext &context) override;
    void stop() override;

    // The common tail of a prompt, a plan and a loop.
    ConsoleReply afterAgentRun(AgentRunContext &context, const QString &reply, const QString &prompt,
                               const QDateTime &start);

    AgentConfiguration &configuration() { return m_configuration; }
    bool sessionHookFired() const { return m_sessionHookFired; }

    // The command card of `header` and `text`.
    static ConsoleReply card(const QString &header, const QString &text);
    static QString defaultSetupModel(const QString &provider);
    static QString agentUsage();
    static QString planUsage();
    static QString loopUsage();

private:
    ConsoleReply agentLine(AgentRunContext &context, const QStringList &typedWords, bool plan, bool trusted);
    ConsoleReply subCommand(AgentRunContext &context, const QStringList &words);
    std::optional<ConsoleReply> decisionRoute(AgentRunContext &context, const QStringList &words,
                                              const QString &prompt);
    // Announces the run, then sends the request; the runtime's raw reply.
    QString runRequest(AgentRunContext &context, const QString &snippet);
    QString sendConfigured(AgentRunContext &context, const QString &snippet);
    void logProjectFiles() const;

    AgentRunSeams m_seams;
    AgentConfiguration m_configuration;
    bool m_sessionHookFired = false;
    // The stop flag of the on-device run under way, set from any thread.
    std::mutex m_stopLock;
    std::shared_ptr<std::atomic_bool> m_onDeviceStop;
};
