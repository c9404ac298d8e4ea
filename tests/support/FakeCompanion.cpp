#include "support/FakeCompanion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace vantle::test {
namespace {

LocalHttpServer::Reply json(const QJsonObject &object, int status = 200)
{
    return LocalHttpServer::Reply{status, QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}

} // namespace

FakeCompanion::FakeCompanion()
{
    // Debian's interpreter: a version-manager shim on PATH costs seconds per start.
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStandardPaths::findExecutable(QStringLiteral("python3"));
    const QString tools = m_tools.path();
    const QByteArray shim = "#!/bin/sh\n"
                            "if [ \"$1\" = \"-m\" ] && [ \"$2\" = \"pip\" ]; then\n"
                            "  shift 2\n"
                            "  printf '%s\\n' \"$@\" > '"
                            + tools.toUtf8()
                            + "/pip-args'\n"
                              "  cat '"
                            + tools.toUtf8()
                            + "/pip-output' 2>/dev/null\n"
                              "  exit $(cat '"
                            + tools.toUtf8()
                            + "/pip-status' 2>/dev/null || echo 0)\n"
                              "fi\n"
                              "exec '"
                            + python.toUtf8() + "' \"$@\"\n";
    QDir(tools).mkpath(QStringLiteral("bin"));
    const QString shimPath = tools + QStringLiteral("/bin/python3");
    writeText(shimPath, shim);
    QFile::setPermissions(shimPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_server.setResponder([this](const LocalHttpServer::Request &request) { return answer(request); });
}

LocalHttpServer::Reply FakeCompanion::answer(const LocalHttpServer::Request &request)
{
    if (request.headers.value("authorization") != "Bearer " + token().toUtf8())
        return json({{u"error"_qs, u"unauthorized"_qs}}, 401);
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (request.path == "/exec") {
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"PATH"_qs, m_tools.path() + u"/bin:"_qs + environment.value(u"PATH"_qs));
        shell.setProcessEnvironment(environment);
        shell.setWorkingDirectory(QDir(workspace()).filePath(body.value(u"cwd").toString()));
        shell.start(u"/bin/sh"_qs, {u"-c"_qs, body.value(u"cmd").toString()});
        shell.closeWriteChannel();
        shell.waitForFinished(60000);
        return json({{u"stdout"_qs, QString::fromUtf8(shell.readAllStandardOutput())},
                     {u"stderr"_qs, QString::fromUtf8(shell.readAllStandardError())},
                     {u"code"_qs, shell.exitCode()}});
    }
    if (request.path == "/write") {
        const QString relative = body.value(u"path").toString();
        const QString target = QDir::cleanPath(QDir(workspace()).filePath(relative));
        if (relative.startsWith(u'/') || !target.startsWith(workspace() + u'/'))
            return json({{u"error"_qs, u"outside the workspace"_qs}}, 400);
        QDir().mkpath(QFileInfo(target).path());
        writeText(target, body.value(u"content").toString().toUtf8());
        return json({{u"ok"_qs, true}});
    }
    return json({{u"error"_qs, u"unknown operation"_qs}}, 404);
}

QList<QJsonObject> FakeCompanion::operations() const
{
    QList<QJsonObject> operations;
    for (const LocalHttpServer::Request &request : m_server.requests()) {
        QJsonObject operation = QJsonDocument::fromJson(request.body).object();
        operation.insert(u"op"_qs, QString::fromUtf8(request.path.mid(1)));
        operations.append(operation);
    }
    return operations;
}

QStringList FakeCompanion::commands() const
{
    QStringList commands;
    for (const QJsonObject &operation : operations()) {
        if (operation.value(u"op") == u"exec"_qs)
            commands.append(operation.value(u"cmd").toString());
    }
    return commands;
}

QStringList FakeCompanion::pipArguments() const
{
    QString text = readText(m_tools.path() + u"/pip-args"_qs);
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void FakeCompanion::setPipExitStatus(int status) const
{
    writeText(m_tools.path() + u"/pip-status"_qs, QByteArray::number(status));
}

void FakeCompanion::setPipOutput(const QString &text) const
{
    writeText(m_tools.path() + u"/pip-output"_qs, text.toUtf8());
}

} // namespace vantle::test
