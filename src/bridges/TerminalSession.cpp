/*
 * Joins a child process to a TerminalScreen. Output piles up in m_backlog, the zero-interval
 * m_feed timer passes it to the screen in slices, and m_frame turns the resulting changes into
 * frameReady(). In the other direction the screen's input() goes to the child.
 */
#include "bridges/TerminalSession.h"

#include "bridges/TerminalShell.h"

#include <QElapsedTimer>

TerminalSession::TerminalSession(QObject *parent)
    : AgentTerminal(parent)
    , m_screen(24, 80)
{
    m_frame.setSingleShot(true);
    m_frame.setInterval(FrameMs);
    connect(&m_frame, &QTimer::timeout, this, &TerminalSession::frameReady);
    // A running timer is not restarted, so steady output cannot put the next frame off.
    connect(&m_screen, &TerminalScreen::changed, this, [this] {
        if (!m_frame.isActive())
            m_frame.start();
    });
    // The terminal's replies (cursor reports, device attributes) and keys.
    connect(&m_screen, &TerminalScreen::input, this, &TerminalSession::sendToProcess);
    m_feed.setInterval(0);
    connect(&m_feed, &QTimer::timeout, this, &TerminalSession::feedTurn);
}

bool TerminalSession::start(const PtyLaunch &launch)
{
    // m_process is not cleared when the child ends, so a session runs one child at most.
    if (m_process)
        return false;
    PtyLaunch sized = launch;
    sized.rows = m_screen.rows();
    sized.columns = m_screen.columns();
    auto *process = new PtyProcess(this);
    if (!process->start(sized)) {
        m_screen.showLine(process->errorText());
        delete process;
        return false;
    }
    m_process = process;
    connect(process, &PtyProcess::output, this, &TerminalSession::queueOutput);
    connect(process, &PtyProcess::finished, this, &TerminalSession::processFinished);
    return true;
}

bool TerminalSession::startShell(const QString &workingDirectory)
{
    return start(TerminalShell::launch(workingDirectory, m_screen.rows(), m_screen.columns()));
}

void TerminalSession::queueOutput(const QByteArray &bytes)
{
    m_backlog.append(bytes);
    // The limit can be overshot: bytes already delivered are kept, and only then is output paused.
    if (m_backlog.size() >= MaxBacklog)
        m_process->setOutputPaused(true);
    if (!m_feed.isActive())
        m_feed.start();
}

void TerminalSession::feedTurn()
{
    QElapsedTimer clock;
    clock.start();
    const qsizetype most = std::min(m_backlog.size(), MaxFeedPerTurn);
    qsizetype fed = 0;
    // At least one chunk goes in per turn, however slow; a fast screen stops after 64 chunks of
    // 1024 bytes.
    while (fed < most && (fed == 0 || clock.nsecsElapsed() < FeedBudgetMs * 1000000LL)) {
        const qsizetype chunk = std::min(FeedChunk, most - fed);
        // Not a copy, so m_backlog must stay untouched until feed() returns.
        m_screen.feed(QByteArray::fromRawData(m_backlog.constData() + fed, chunk));
        fed += chunk;
    }
    m_backlog.remove(0, fed);
    if (m_process && m_backlog.size() < MaxBacklog)
        m_process->setOutputPaused(false);
    if (!m_backlog.isEmpty())
        return;
    m_feed.stop();
    if (m_finishPending) {
        m_finishPending = false;
        emit finished();
    }
}

// With output still waiting, feedTurn() sends finished() once the backlog is empty.
void TerminalSession::processFinished()
{
    if (m_backlog.isEmpty())
        emit finished();
    else
        m_finishPending = true;
}

void TerminalSession::resize(int rows, int columns)
{
    m_screen.resize(rows, columns);
    // The screen raises sizes below 1, so the child is given the screen's values.
    if (m_process)
        m_process->resize(m_screen.rows(), m_screen.columns());
}

void TerminalSession::terminate()
{
    if (m_process)
        m_process->terminate();
}

void TerminalSession::sendToProcess(const QByteArray &bytes)
{
    if (m_process)
        m_process->write(bytes);
}
