#pragma once

#include "conversation-model/PageRender.h"
#include "conversation-model/ShotRequest.h"
#include "conversation-model/StreamMarkers.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class TerminalViewModel;

// Watches the project's side channel while an agent run goes on: a pass every
// 140 ms (the first at once) turns the live reply, reasoning, tokens, to-dos,
// image verb and the agent's approval, question, screenshot and project-form
// requests into the model's state. Made and cancelled by the turn runner.
// Every missing or invalid file is "no news" and read again next pass.
class SideChannelPoller : public QObject
{
    Q_OBJECT

public:
    static constexpr int PeriodMs = 140;

    explicit SideChannelPoller(TerminalViewModel *model);

    void start();
    // Stops at once; no file is read again.
    void cancel();
    bool isCancelled() const { return m_cancelled; }

    // One pass over the side channel (public for tests and the benchmark).
    void pass();

    // The completion of a page rendering: writes the PNG (no script) and
    // shot_result.json into the project the request came from, then frees the
    // model for the next request (when it still exists).
    static void writeShotResult(const PageRenderOutcome &outcome, const ShotRequest &request, const QString &root,
                                QPointer<TerminalViewModel> model);

private:
    void readStream();
    void readTokens();
    void readThinking();
    void readApproval();
    void readQuestion();
    void readShotRequest();
    void readProjectForm();
    void readImageVerb();
    // True when the file was written since the run started (or its age is unknown).
    bool isFresh(const QString &relative) const;

    QPointer<TerminalViewModel> m_model;
    QTimer m_timer;
    bool m_cancelled = false;
    // The live reply as last read and its parse: most passes find it unchanged.
    std::optional<QString> m_lastStream;
    StreamMarkers::All m_lastStreamParse;
};
