#pragma once

#include "bridges/SSHHostConfig.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <atomic>
#include <functional>
#include <memory>

class SSHHostStore;

// Answers the agent runtime's SSH requests during one agent run. The runtime
// writes `<.vantle>/ssh_req.json` ({"id", "alias", "command"}); the bridge
// deletes it before acting, lists the enabled hosts ("list") or runs the
// command on the enabled host of that alias, and answers in
// `ssh_resp_<id>.json` with "id", "ok" and "output" or "error". It never pins
// a host key: a host without one is refused until the user trusts its key in
// the settings. Requests are polled every 150 ms and handled one at a time to
// their answer, also after cancel(). Lives on the window's thread, beside the
// host store.
class SSHAgentBridge : public QObject
{
    Q_OBJECT

public:
    static constexpr auto RequestFile = "ssh_req.json";
    static constexpr auto AnswerPrefix = "ssh_resp_";
    static constexpr auto ListAlias = "list";
    static constexpr int PollIntervalMs = 150;
    static constexpr auto NoHostsText
        = "No remote hosts registered. Ask the user to add one in Settings → Remote Hosts (SSH).";

    // `startedAt`: requests written before it are stale and deleted unanswered.
    SSHAgentBridge(QString vantleDir, SSHHostStore &store, QDateTime startedAt = QDateTime::currentDateTimeUtc(),
                   QObject *parent = nullptr);

    QString vantleDir() const { return m_vantleDir; }
    // Starts polling at once.
    void start();
    // Ends the loop at its next check, after the request in hand is answered.
    void cancel();
    bool isRunning() const { return m_running; }

    // For the seam of an agent run, from any thread: deletes a request
    // already waiting (it is older than the run), makes a bridge on the
    // window's thread and starts it. The returned function cancels it; the
    // bridge deletes itself when its loop has ended.
    static std::function<void()> startForRun(const QString &vantleDir, SSHHostStore &store);
    // Deletes a request file that is already there.
    static void discardWaitingRequest(const QString &vantleDir);

    static QString listText(const QList<SSHHostConfig> &hosts);
    static QString noHostText(const QString &alias);
    static QString notPinnedText(const QString &alias);
    // Ids name answer files: 1 to 128 of A–Z, a–z, 0–9, ".", "_", "-".
    static bool isValidId(const QString &id);

    // One request as read from its file (defined with the reader).
    struct Request;

signals:
    // One request was answered (or dropped); the loop ended.
    void requestHandled();
    void finished();

private:
    void schedulePoll(int delayMs);
    QCoro::Task<> poll();
    QCoro::Task<> handle(Request request);
    QJsonObject answerFor(const Request &request, const QString &error) const;

    QString m_vantleDir;
    SSHHostStore &m_store;
    QDateTime m_startedAt;
    bool m_running = false;
    std::shared_ptr<std::atomic_bool> m_cancelled = std::make_shared<std::atomic_bool>(false);
};
