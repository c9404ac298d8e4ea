#pragma once

#include "support/LocalHttpServer.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace vantle::test {

// The laptop companion on loopback: "exec" runs the command through /bin/sh
// in a temporary workspace and answers {stdout, stderr, code}; "write" puts
// a text file there. Both want the bearer token. `python3 -m pip` is caught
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
    QString workspace() const { return m_workspace.path(); }

    // The operations received, in order: {"op", and the JSON body's members}.
    QList<QJsonObject> operations() const;
    QStringList commands() const;
    QStringList pipArguments() const;
    void setPipExitStatus(int status) const;
    void setPipOutput(const QString &text) const;

private:
    LocalHttpServer::Reply answer(const LocalHttpServer::Request &request);

    QTemporaryDir m_workspace;
    QTemporaryDir m_tools;
    LocalHttpServer m_server;
};

} // namespace vantle::test
