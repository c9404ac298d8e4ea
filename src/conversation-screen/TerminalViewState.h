#pragma once

#include "runtime/AskRequest.h"

#include <QObject>
#include <QString>

#include <optional>

class LiveRun;

// The conversation screen's own values: what one screen instance remembers
// between redraws (the to-do page, the typed answer, the open form, whether
// the live run panel is expanded). The regions read and set them; the
// conversation itself lives in the model.
class TerminalViewState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int todoPage READ todoPage WRITE setTodoPage NOTIFY todoPageChanged)
    Q_PROPERTY(QString askDraft READ askDraft WRITE setAskDraft NOTIFY askDraftChanged)
    Q_PROPERTY(bool showLiveActivity READ showLiveActivity WRITE setShowLiveActivity NOTIFY showLiveActivityChanged)
    Q_PROPERTY(bool peekTranscript READ peekTranscript WRITE setPeekTranscript NOTIFY peekTranscriptChanged)

public:
    explicit TerminalViewState(QObject *parent = nullptr);

    int todoPage() const { return m_todoPage; }
    void setTodoPage(int page);

    QString askDraft() const { return m_askDraft; }
    void setAskDraft(const QString &draft);

    std::optional<AskRequest> showingForm() const { return m_showingForm; }
    void setShowingForm(const std::optional<AskRequest> &request);

    bool showLiveActivity() const { return m_showLiveActivity; }
    void setShowLiveActivity(bool show);

    // In voice-only mode: the transcript is shown instead of the face. Only
    // the face and the back bar change it, never a run or the setting.
    bool peekTranscript() const { return m_peekTranscript; }
    void setPeekTranscript(bool peek);

    // The live run panel follows the run: a streaming run opens it, its end
    // closes it, a pending question or approval folds it to the pill so the
    // card in the column shows, and answering the last one opens it again.
    void followLiveRun(LiveRun &live);

signals:
    void todoPageChanged();
    void askDraftChanged();
    void showingFormChanged();
    void showLiveActivityChanged();
    void peekTranscriptChanged();

private:
    int m_todoPage = 0;
    QString m_askDraft;
    std::optional<AskRequest> m_showingForm;
    bool m_showLiveActivity = false;
    bool m_peekTranscript = false;
};
