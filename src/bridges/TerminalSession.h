#pragma once

#include "bridges/AgentTerminal.h"
#include "bridges/PtyProcess.h"
#include "bridges/TerminalScreen.h"

#include <QTimer>

// One terminal: a child on a pseudo-terminal and the screen it prints on.
// Repaints are coalesced into frames. Without widgets.
class TerminalSession : public AgentTerminal
{
    Q_OBJECT

public:
    static constexpr int FrameMs = 16;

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
    void finished();

private:
    TerminalScreen m_screen;
    PtyProcess *m_process = nullptr;
    QTimer m_frame;
};
