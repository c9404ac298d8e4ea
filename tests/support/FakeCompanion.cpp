#include "support/FakeCompanion.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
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
    if (m_override)
        return *m_override;
    if (request.headers.value("authorization") != "Bearer " + token().toUtf8())
        return json({{u"error"_qs, u"unauthorized"_qs}}, 401);
    const QString op = QString::fromUtf8(request.path.mid(request.path.lastIndexOf('/') + 1));
    if (op == u"ping" && request.method != "GET")
        return json({{u"error"_qs, u"ping is a GET"_qs}}, 405);
    return answerOperation(op, QJsonDocument::fromJson(request.body).object());
}

LocalHttpServer::Reply FakeCompanion::answerForRelay(const QString &op, const QJsonObject &args)
{
    QJsonObject operation = args;
    operation.insert(u"op"_qs, op);
    m_relayed.append(operation);
    return answerOperation(op, args);
}

QString FakeCompanion::insideWorkspace(const QString &relative) const
{
    const QString target = QDir::cleanPath(QDir(workspace()).filePath(relative));
    if (relative.startsWith(u'/') || (target != workspace() && !target.startsWith(workspace() + u'/')))
        return {};
    return target;
}

LocalHttpServer::Reply FakeCompanion::answerOperation(const QString &op, const QJsonObject &body)
{
    if (m_hook) {
        if (std::optional<LocalHttpServer::Reply> reply = m_hook(op, body))
            return *reply;
    }
    if (op == u"ping")
        return json({{u"host"_qs, hostName()}, {u"workspace"_qs, workspace()}, {u"version"_qs, u"1.4.2"_qs}});
    if (op == u"exec") {
        const QString command = body.value(u"cmd").toString();
        if (m_execAnswers.contains(command))
            return json(m_execAnswers.value(command));
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"PATH"_qs, m_tools.path() + u"/bin:"_qs + environment.value(u"PATH"_qs));
        shell.setProcessEnvironment(environment);
        shell.setWorkingDirectory(QDir(workspace()).filePath(body.value(u"cwd").toString()));
        shell.start(u"/bin/sh"_qs, {u"-c"_qs, command});
        shell.closeWriteChannel();
        shell.waitForFinished(60000);
        return json({{u"stdout"_qs, QString::fromUtf8(shell.readAllStandardOutput())},
                     {u"stderr"_qs, QString::fromUtf8(shell.readAllStandardError())},
                     {u"code"_qs, shell.exitCode()}});
    }
    const QString target = insideWorkspace(body.value(op == u"list" ? u"subdir" : u"path").toString());
    if (target.isEmpty())
        return json({{u"error"_qs, u"outside the workspace"_qs}}, 400);
    if (op == u"list") {
        QJsonArray files;
        QJsonObject mtimes;
        QDirIterator it(target, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(workspace()).relativeFilePath(path);
            files.append(relative);
            mtimes.insert(relative, double(it.fileInfo().lastModified().toMSecsSinceEpoch()) / 1000.0);
        }
        return json({{u"files"_qs, files}, {u"mtimes"_qs, mtimes}});
    }
    if (op == u"read") {
        QFile file(target);
        if (!file.open(QIODevice::ReadOnly))
            return json({{u"error"_qs, u"no such file"_qs}}, 404);
        return json({{u"b64"_qs, QString::fromLatin1(file.readAll().toBase64())}});
    }
    if (op == u"write") {
        QDir().mkpath(QFileInfo(target).path());
        const QByteArray bytes = body.contains(u"b64")
                                     ? QByteArray::fromBase64(body.value(u"b64").toString().toLatin1())
                                     : body.value(u"content").toString().toUtf8();
        writeText(target, bytes);
        return json({{u"ok"_qs, true}});
    }
    return json({{u"error"_qs, u"unknown operation"_qs}}, 404);
}

void FakeCompanion::writeFile(const QString &relative, const QByteArray &bytes,
                              const std::optional<QDateTime> &modified) const
{
    const QString path = QDir(workspace()).filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    writeText(path, bytes);
    if (modified)
        setModified(relative, *modified);
}

void FakeCompanion::setModified(const QString &relative, const QDateTime &modified) const
{
    QFile file(QDir(workspace()).filePath(relative));
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(modified, QFileDevice::FileModificationTime);
}

QByteArray FakeCompanion::fileBytes(const QString &relative) const
{
    QFile file(QDir(workspace()).filePath(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QJsonObject> FakeCompanion::operations() const
{
    QList<QJsonObject> operations;
    for (const LocalHttpServer::Request &request : m_server.requests()) {
        QJsonObject operation = QJsonDocument::fromJson(request.body).object();
        operation.insert(u"op"_qs, QString::fromUtf8(request.path.mid(request.path.lastIndexOf('/') + 1)));
        operations.append(operation);
    }
    return operations + m_relayed;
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
