#include "bridges/TerminalSession.h"

#include "bridges/TerminalShell.h"

TerminalSession::TerminalSession(QObject *parent)
    : AgentTerminal(parent)
    , m_screen(24, 80)
{
    m_frame.setSingleShot(true);
    m_frame.setInterval(FrameMs);
    connect(&m_frame, &QTimer::timeout, this, &TerminalSession::frameReady);
    connect(&m_screen, &TerminalScreen::changed, this, [this] {
        if (!m_frame.isActive())
            m_frame.start();
    });
    // The terminal's replies (cursor reports, device attributes) and keys.
    connect(&m_screen, &TerminalScreen::input, this, &TerminalSession::sendToProcess);
}

bool TerminalSession::start(const PtyLaunch &launch)
{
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
    connect(process, &PtyProcess::output, &m_screen, &TerminalScreen::feed);
    connect(process, &PtyProcess::finished, this, &TerminalSession::finished);
    return true;
}

bool TerminalSession::startShell(const QString &workingDirectory)
{
    return start(TerminalShell::launch(workingDirectory, m_screen.rows(), m_screen.columns()));
}

void TerminalSession::resize(int rows, int columns)
{
    m_screen.resize(rows, columns);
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
