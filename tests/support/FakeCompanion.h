#pragma once

#include "support/LocalHttpServer.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <optional>

namespace vantle::test {

// The laptop companion on loopback, over a real temporary workspace folder:
// "ping" (GET) answers {host, workspace, version}; "exec" runs the command
// through /bin/sh there and answers {stdout, stderr, code}, unless a scripted
// answer was set for that exact command; "list" answers {files, mtimes};
// "read" answers {b64}; "write" puts text ("content") or bytes ("b64")
// there. Every operation wants the bearer token, and paths must stay inside
// the workspace. The same operations are answered behind a fake relay's
// "cmd" envelope (FakeRelay). `python3 -m pip` is caught
// by a stand-in on the commands' PATH that records its arguments (one per
// line in pipArguments()) and exits with pipExitStatus, so no test reaches a
// package index; every other python3 is the real one.
class FakeCompanion
{
public:
    FakeCompanion();

    bool listen() { return m_server.listen(); }
    QUrl url() const { return m_server.url(); }
    static QString token() { return QStringLiteral("companion-token"); }
    static QString hostName() { return QStringLiteral("fake-laptop"); }
    QString workspace() const { return m_workspace.path(); }

    // The reply of one operation, as the companion makes it for either transport.
    LocalHttpServer::Reply answerOperation(const QString &op, const QJsonObject &args);
    // The answer to an operation a relay forwarded, recorded among operations().
    LocalHttpServer::Reply answerForRelay(const QString &op, const QJsonObject &args);
    // "exec" of exactly `command` answers `reply` instead of running it.
    void setExecAnswer(const QString &command, const QJsonObject &reply) { m_execAnswers.insert(command, reply); }
    // The requests that reached the companion's own server.
    const QList<LocalHttpServer::Request> &requests() const { return m_server.requests(); }
    // Answers an operation itself when it returns a reply (a failing write, a
    // listing of strange paths, a request that never ends); else the
    // companion answers as usual. Either transport.
    using AnswerHook = std::function<std::optional<LocalHttpServer::Reply>(const QString &op, const QJsonObject &args)>;
    void setAnswerHook(AnswerHook hook) { m_hook = std::move(hook); }
    // Puts a file into the workspace, dated `modified` when given.
    void writeFile(const QString &relative, const QByteArray &bytes,
                   const std::optional<QDateTime> &modified = std::nullopt) const;
    // Dates a workspace file, as the laptop's listing then reports it.
    void setModified(const QString &relative, const QDateTime &modified) const;
    QByteArray fileBytes(const QString &relative) const;
    // Answers every request with `reply` while set (a broken tunnel).
    void setOverride(const std::optional<LocalHttpServer::Reply> &reply) { m_override = reply; }

    // The operations received, in order: {"op", and the JSON body's members};
    // those of the direct server first, then those forwarded by a relay.
    QList<QJsonObject> operations() const;
    QStringList commands() const;
    QStringList pipArguments() const;
    void setPipExitStatus(int status) const;
    void setPipOutput(const QString &text) const;

private:
    LocalHttpServer::Reply answer(const LocalHttpServer::Request &request);

    QString insideWorkspace(const QString &relative) const;

    QMap<QString, QJsonObject> m_execAnswers;
    AnswerHook m_hook;
    std::optional<LocalHttpServer::Reply> m_override;
    // Operations answered for the relay, recorded as for the direct server.
    QList<QJsonObject> m_relayed;
    QTemporaryDir m_workspace;
    QTemporaryDir m_tools;
    LocalHttpServer m_server;
};

} // namespace vantle::test
