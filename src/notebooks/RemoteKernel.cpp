/*
 * Runs notebook cells on another machine through shell commands sent with RemoteClient. A run
 * first makes sure the server for that kernel id is up, copying the scripts and starting it when
 * needed, then sends the code as a JSON request and turns the printed reply into a CellResult.
 * Reset sends its request without that check, and install calls pip directly. Kernel ids go into
 * the commands unquoted, so they have to be validated before a command is built.
 */
#include "notebooks/RemoteKernel.h"

#include "platform/AppPaths.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

#include <QCoro/QCoroTimer>

namespace {

// Relative to the workspace that execOn runs in; it has to match the path ensureServer writes
// nb_remote to.
const QString kScripts = QStringLiteral(".vantle/nb_remote.py");
// The server script and the magics it imports, copied in this order.
const QStringList kScriptNames = {QStringLiteral("nb_remote"), QStringLiteral("nb_magics")};

// Gives nullopt for a file that cannot be opened or is not valid UTF-8.
std::optional<QString> scriptResource(const QString &name)
{
    QFile file(AppPaths::resourcesDir() + QStringLiteral("/PythonHome/lib/python3.12/") + name + QStringLiteral(".py"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    // The decoding happens on conversion to QString, so hasError() means something only after this
    // line.
    QString text = decoder(file.readAll());
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Every command runs in the companion's workspace. The command is built by
// the caller as a named value: g++ 12 mishandles temporaries inside a
// co_await expression.
QCoro::Task<RemoteClient::ExecReply> execOn(const RemoteClient &remote, const QString &command)
{
    return remote.exec(command, QStringLiteral("."));
}

// Marks a failure of the connection, as opposed to an error raised by the cell's code.
QString unreachable(const QString &description)
{
    return QString::fromLatin1(RemoteKernel::Unreachable) + description;
}

} // namespace

// Refuses an empty id, and also spaces, slashes, dots and shell signs, since the id becomes part
// of a path and of a command. \z is used because $ would also accept a line break at the end.
bool RemoteKernel::isValidKernelId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9_-]+\\z"));
    return pattern.match(id).hasMatch();
}

// Prints a word in both cases, so a stopped server is an ordinary answer and not a failed command.
QString RemoteKernel::healthCommand(const QString &id)
{
    return QStringLiteral("test -f .vantle/nb/") + id + QStringLiteral("/alive && echo up || echo down");
}

// nohup, the redirections and & detach the server, so the command can return while the server
// keeps running.
QString RemoteKernel::startCommand(const QString &id)
{
    return QStringLiteral("nohup python3 ") + kScripts + QStringLiteral(" serve ") + id
           + QStringLiteral(" >/dev/null 2>&1 & echo started");
}

// The quoted marker stops the shell from expanding $ or backticks in the request. The request must
// not contain a line equal to the marker; the one-line JSON built here does not.
QString RemoteKernel::requestCommand(const QString &id, const QString &request)
{
    return QStringLiteral("python3 ") + kScripts + QStringLiteral(" run ") + id
           + QStringLiteral(" <<'VANTLE_CELL_EOF'\n") + request + QStringLiteral("\nVANTLE_CELL_EOF");
}

// Base64 keeps the code's quotes and line breaks out of the command: print(1) travels as
// cHJpbnQoMSk=.
QString RemoteKernel::runRequest(const QString &code)
{
    const QJsonObject request{{u"op"_qs, u"run"_qs}, {u"code"_qs, QString::fromLatin1(code.toUtf8().toBase64())}};
    return QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
}

QString RemoteKernel::resetRequest()
{
    return QStringLiteral("{\"op\":\"reset\"}");
}

// A single quote cannot be escaped inside single quotes, so each one closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
QString RemoteKernel::shellQuoted(const QString &word)
{
    QString inner = word;
    inner.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + inner + u'\'';
}

// Unquoted, the shell would read the > in numpy>=2 as a redirection.
QString RemoteKernel::installCommand(const QStringList &packages)
{
    QStringList quoted;
    for (const QString &spec : packages)
        quoted.append(shellQuoted(spec));
    return QStringLiteral("python3 -m pip install ") + quoted.join(u' ');
}

// Tries a JSON object first, then takes other printed text as the error, then stderr, and last the
// NoReply text.
CellResult RemoteKernel::parseReply(const QString &stdoutText, const QString &stderrText)
{
    const QString t = stdoutText.trimmed();
    const QJsonDocument document = QJsonDocument::fromJson(t.toUtf8());
    if (document.isObject()) {
        const QJsonObject reply = document.object();
        // An absent or non-string field gives nullopt, so a null error in the reply counts as no
        // error.
        const auto text = [&](const char *key) -> std::optional<QString> {
            const QJsonValue v = reply.value(QLatin1StringView(key));
            return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
        };
        return CellResult{text("stdout").value_or(QString()), text("stderr").value_or(QString()), text("value"),
                          text("error")};
    }
    if (!t.isEmpty())
        return CellResult::failure(t);
    return CellResult::failure(stderrText.isEmpty() ? QString::fromLatin1(NoReply) : stderrText);
}

// Returns nullopt when the server is up or has just been started, otherwise the error text. The
// arguments are taken by value because the caller's objects may be gone when the coroutine
// resumes.
QCoro::Task<std::optional<QString>> RemoteKernel::ensureServer(RemoteClient remote, QString id)
{
    const QString command = healthCommand(id);
    QCoro::Task<RemoteClient::ExecReply> exchange = execOn(remote, command);
    const RemoteClient::ExecReply health = co_await std::move(exchange);
    if (health.error)
        co_return health.error;
    if (health.stdoutText.trimmed() == u"up")
        co_return std::nullopt;
    for (const QString &name : kScriptNames) {
        const std::optional<QString> text = scriptResource(name);
        // A script that cannot be read is skipped, which leaves the companion's copy as it is.
        if (!text)
            continue;
        QCoro::Task<RemoteClient::WriteReply> writing
            = remote.writeText(QStringLiteral(".vantle/") + name + QStringLiteral(".py"), *text);
        const RemoteClient::WriteReply written = co_await std::move(writing);
        if (written.error)
            co_return written.error;
    }
    const QString start = startCommand(id);
    QCoro::Task<RemoteClient::ExecReply> starting = execOn(remote, start);
    const RemoteClient::ExecReply started = co_await std::move(starting);
    if (started.error)
        co_return started.error;
    // The server needs a moment to write its alive file before the first request.
    QTimer pause;
    // The wait is a fixed time; the server's health is not asked again after it.
    pause.setSingleShot(true);
    pause.start(StartPauseMs);
    co_await pause;
    co_return std::nullopt;
}

QCoro::Task<CellResult> RemoteKernel::run(QString code, QString id)
{
    if (!isValidKernelId(id))
        co_return CellResult::failure(QString::fromLatin1(BadKernelId));
    // A local copy, so the steps after each wait use the same client.
    const RemoteClient remote = m_remote;
    QCoro::Task<std::optional<QString>> starting = ensureServer(remote, id);
    const std::optional<QString> failure = co_await std::move(starting);
    if (failure)
        co_return CellResult::failure(unreachable(*failure));
    const QString command = requestCommand(id, runRequest(code));
    QCoro::Task<RemoteClient::ExecReply> exchange = execOn(remote, command);
    const RemoteClient::ExecReply reply = co_await std::move(exchange);
    // Only a failed exchange ends here; an error inside the cell arrives through parseReply.
    if (reply.error)
        co_return CellResult::failure(unreachable(*reply.error));
    co_return parseReply(reply.stdoutText, reply.stderrText);
}

// Starts no server and drops the reply, so the caller does not learn whether the reset worked.
QCoro::Task<void> RemoteKernel::reset(QString id)
{
    if (!isValidKernelId(id))
        co_return;
    const RemoteClient remote = m_remote;
    const QString command = requestCommand(id, resetRequest());
    QCoro::Task<RemoteClient::ExecReply> exchange = execOn(remote, command);
    co_await std::move(exchange);
}

// Needs no running server and ignores the id, since the packages go to the companion's python3 and
// not to one kernel.
QCoro::Task<QString> RemoteKernel::install(QStringList packages, QString id)
{
    Q_UNUSED(id);
    const RemoteClient remote = m_remote;
    const QString command = installCommand(packages);
    QCoro::Task<RemoteClient::ExecReply> exchange = execOn(remote, command);
    const RemoteClient::ExecReply reply = co_await std::move(exchange);
    if (reply.error)
        co_return unreachable(*reply.error);
    QString text = (reply.stdoutText + u'\n' + reply.stderrText).trimmed();
    // The restart note is added only when pip reports success.
    if (reply.code == 0)
        text += QString::fromLatin1(RestartNote);
    co_return text;
}
