#include "conversation-screen/TerminalViewState.h"

#include "conversation-model/TerminalViewModel.h"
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
    m_showingForm = request;
    emit showingFormChanged();
}

void TerminalViewState::setShowLiveActivity(bool show)
{
    if (assignIfChanged(m_showLiveActivity, show))
        emit showLiveActivityChanged();
}

void TerminalViewState::followLiveRun(TerminalViewModel &vm)
{
    QPointer<TerminalViewModel> model(&vm);
    connect(&vm, &TerminalViewModel::isStreamingRunChanged, this, [this, model] {
        if (model)
            setShowLiveActivity(model->isStreamingRun());
    });
    connect(&vm, &TerminalViewModel::pendingQuestionChanged, this, [this, model] {
        if (!model)
            return;
        if (model->pendingQuestion())
            setShowLiveActivity(false);
        else if (model->isStreamingRun() && !model->pendingApproval())
            setShowLiveActivity(true);
    });
    connect(&vm, &TerminalViewModel::pendingApprovalChanged, this, [this, model] {
        if (!model)
            return;
        if (model->pendingApproval())
            setShowLiveActivity(false);
        else if (model->isStreamingRun() && !model->pendingQuestion())
            setShowLiveActivity(true);
    });
}

void TerminalViewState::setPeekTranscript(bool peek)
{
    if (assignIfChanged(m_peekTranscript, peek))
        emit peekTranscriptChanged();
}
