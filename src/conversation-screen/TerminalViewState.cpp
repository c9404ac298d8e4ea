/*
 * Holds one screen's own values and signals changes to the regions that show them. Four of the
 * setters signal only when the value differs, so setting a value again from a handler ends there.
 * Once followLiveRun is connected, the run's signals drive the live panel through the same setter
 * as the user.
 */
#include "conversation-screen/TerminalViewState.h"

#include "conversation-model/LiveRun.h"
#include "core/AssignIfChanged.h"

#include <QPointer>

TerminalViewState::TerminalViewState(QObject *parent)
    : QObject(parent)
{
}

void TerminalViewState::setTodoPage(int page)
{
    if (assignIfChanged(m_todoPage, page))
        emit todoPageChanged();
}

void TerminalViewState::setAskDraft(const QString &draft)
{
    if (assignIfChanged(m_askDraft, draft))
        emit askDraftChanged();
}

void TerminalViewState::setShowingForm(const std::optional<AskRequest> &request)
{
    // Stored and signalled without a comparison, so setting the same request again still reaches
    // the listeners.
    m_showingForm = request;
    emit showingFormChanged();
}

void TerminalViewState::setShowLiveActivity(bool show)
{
    if (assignIfChanged(m_showLiveActivity, show))
        emit showLiveActivityChanged();
}

void TerminalViewState::followLiveRun(LiveRun &live)
{
    QPointer<LiveRun> run(&live);
    connect(&live, &LiveRun::isStreamingRunChanged, this, [this, run] {
        if (run)
            setShowLiveActivity(run->isStreamingRun());
    });
    connect(&live, &LiveRun::pendingQuestionChanged, this, [this, run] {
        if (!run)
            return;
        // The panel reopens only if no approval is waiting. With both pending, answering the
        // question leaves it folded; the approval's own handler opens it later, provided the run
        // still streams.
        if (run->pendingQuestion())
            setShowLiveActivity(false);
        else if (run->isStreamingRun() && !run->pendingApproval())
            setShowLiveActivity(true);
    });
    connect(&live, &LiveRun::pendingApprovalChanged, this, [this, run] {
        if (!run)
            return;
        if (run->pendingApproval())
            setShowLiveActivity(false);
        else if (run->isStreamingRun() && !run->pendingQuestion())
            setShowLiveActivity(true);
    });
}

void TerminalViewState::setPeekTranscript(bool peek)
{
    if (assignIfChanged(m_peekTranscript, peek))
        emit peekTranscriptChanged();
}
