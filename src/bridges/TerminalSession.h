#pragma once

#include "bridges/AgentTerminal.h"
#include "bridges/PtyProcess.h"
#include "bridges/TerminalScreen.h"

#include <QTimer>

// One terminal: a child on a pseudo-terminal and the screen it prints on.
// Output goes onto the screen a bounded slice per turn of the event loop, and
// repaints are coalesced into frames, so that a child printing without pause
// never holds up the window. Without widgets.
class TerminalSession : public AgentTerminal
{
    Q_OBJECT

public:
    static constexpr int FrameMs = 16;
    // The emulator takes output in chunks; a turn feeds chunks until
    // FeedBudgetMs have passed or MaxFeedPerTurn bytes are in. Chunks are
    // small because one byte can cost a whole screen's scroll.
    static constexpr qsizetype FeedChunk = 1024;
    static constexpr qsizetype MaxFeedPerTurn = 64 * 1024;
    static constexpr int FeedBudgetMs = 4;
    // Output waiting for the screen beyond which the child is held back.
    static constexpr qsizetype MaxBacklog = 128 * 1024;

    explicit TerminalSession(QObject *parent = nullptr);

    // Runs `launch`; a child that cannot be made leaves a line on the screen
    // and no process.
    bool start(const PtyLaunch &launch);
    // The user's shell in `workingDirectory` (TerminalShell).
    bool startShell(const QString &workingDirectory);

    TerminalScreen &screen() { return m_screen; }
    const TerminalScreen &screen() const { return m_screen; }
    PtyProcess *process() const { return m_process; }
    bool isRunning() const { return m_process && m_process->isRunning(); }

    // Output read from the child and not yet on the screen.
    qsizetype backlog() const { return m_backlog.size(); }

    void resize(int rows, int columns);
    // Ends the shell without waiting for it.
    void terminate();

    bool hasProcess() const override { return m_process != nullptr; }
    void sendToProcess(const QByteArray &bytes) override;
    int rowCount() const override { return m_screen.rows(); }
    QString rowText(int row) const override { return m_screen.rowText(row); }

signals:
    // The screen changed; at most one per frame.
    void frameReady();
    // The child is gone and all it printed is on the screen.
    void finished();

private:
    void queueOutput(const QByteArray &bytes);
    void feedTurn();
    void processFinished();

    TerminalScreen m_screen;
    PtyProcess *m_process = nullptr;
    QTimer m_frame;
    QByteArray m_backlog;
    QTimer m_feed;
    bool m_finishPending = false;
};
