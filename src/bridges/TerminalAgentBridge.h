#pragma once

#include "bridges/SideChannelFolder.h"
#include "bridges/TerminalCommand.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class AgentTerminal;
class TerminalRegistry;

// Lets the agent runtime run a command in the integrated terminal for one
// agent request: picks up "term_req.json" in the project's ".vantle" folder,
// types the command into the registered terminal, watches the screen for the
// command's marker line and answers in "term_resp_<id>.json".
//
// Lives on the window's thread and never blocks it: file work runs on the
// thread pool, the terminal is read in short hops every 150 ms.
class TerminalAgentBridge : public QObject
{
    Q_OBJECT

public:
    static constexpr int PollMs = 150;

    // Types into the terminal `terminals` holds. Requests written before
    // `notBefore` are removed unanswered.
    TerminalAgentBridge(QString vantleDir, TerminalRegistry &terminals,
                        QDateTime notBefore = QDateTime::currentDateTimeUtc(), QObject *parent = nullptr);

    // Starts polling; the first look is at once.
    void start();
    // Ends polling at its next check; a request in hand is still answered.
    void cancel();
    bool isPolling() const { return m_polling; }

    // Makes and starts a bridge on the application's thread from any
    // thread; the returned function (callable from any thread) cancels it,
    // and the bridge deletes itself when its loop has ended.
    static std::function<void()> launch(const QString &vantleDir, TerminalRegistry &terminals);

signals:
    // The loop has ended after a cancel.
    void stopped();

private:
    void pass();
    void onTaken(const std::optional<QByteArray> &content);
    void handle(const TerminalRequest &request);
    void readScreen();
    void answer(const QByteArray &content);
    void waitThenPass();
    void stop();

    SideChannelFolder m_folder;
    TerminalRegistry &m_terminals;
    QDateTime m_notBefore;
    QTimer m_wait;
    bool m_polling = false;
    bool m_cancelled = false;
    bool m_busy = false;

    // The request in hand.
    TerminalRequest m_request;
    QPointer<AgentTerminal> m_terminal;
    QDeadlineTimer m_deadline;
    QString m_lastScreen;
};
