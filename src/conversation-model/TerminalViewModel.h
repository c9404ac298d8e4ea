#pragma once

#include "conversation-model/AgentRun.h"
#include "conversation-model/ComposerModel.h"
#include "conversation-model/ConversationServices.h"
#include "conversation-model/LiveRun.h"
#include "conversation-model/SpokenNotices.h"
#include "conversation-model/TranscriptModel.h"

#include <QObject>

#include <functional>

class LaterPass;

// The conversation of one agent console: the transcript, the composer, the
// turn (agent run) and its live run, each the only writer of what it
// publishes. This object owns the four and the services they share and hands
// them out; the screens read, call and follow the part they show.
class TerminalViewModel : public QObject
{
    Q_OBJECT

public:
    explicit TerminalViewModel(ConversationServices services, QObject *parent = nullptr);
    // The same with the interpreter factory given apart.
    TerminalViewModel(ConversationDispatcher::Factory factory, ConversationServices services,
                      QObject *parent = nullptr);
    ~TerminalViewModel() override;

    TranscriptModel &transcript() { return m_transcript; }
    const TranscriptModel &transcript() const { return m_transcript; }
    ComposerModel &composer() { return m_composer; }
    const ComposerModel &composer() const { return m_composer; }
    // The turn: the line sent, its reply and what it changes.
    AgentRun &agentRun() { return m_run; }
    const AgentRun &agentRun() const { return m_run; }
    // The live side of the turn's agent request.
    LiveRun &liveRun() { return m_live; }
    const LiveRun &liveRun() const { return m_live; }
    ConversationServices &services() { return m_services; }
    SettingsStore &settings() const { return *m_services.settings; }
    AppRouter &router() const { return *m_services.router; }
    // The window's queue of put-off work, which the screen's views share.
    LaterPass &later() const { return *m_services.later; }

    // The reaction to a project change (connected at construction): the
    // transcript of the project is in place, and projectOpened said, once its
    // saved conversations have been read off the window thread.
    QCoro::Task<> onProjectChanged(QUrl root);

    // --- derived values ---
    bool hasActivity() const;
    AgentFeeling::Mood avatarMood() const { return m_live.avatarMood(m_run.isRunning()); }

    // --- tests ---
    void setClockForTesting(std::function<QDateTime()> clock);

signals:
    // A newly opened project's transcript is in place (today's chat resumed or a fresh one).
    void projectOpened();

private:
    ConversationServices m_services;
    TranscriptModel m_transcript;
    LiveRun m_live;
    AgentRun m_run;
    ComposerModel m_composer;
    SpokenNotices m_notices;
};
