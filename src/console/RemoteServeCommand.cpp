/*
 * Starts and stops a Flask server on the laptop through shell commands, and points the Preview tab
 * at a web address. Serving checks the port, builds the command text, runs it through the client
 * on a worker thread and puts the log's last lines into the card. Previewing needs no client: it
 * only attaches effects to the reply. The start and stop commands share the wording of the
 * server's command line, by which a running server is found again.
 */
#include "console/RemoteServeCommand.h"

#include "accounts/ServerStore.h"
#include "console/RemoteRequest.h"
#include "runtime/CardPage.h"

#include <QRegularExpression>

namespace {

const QString ServeHeader = QStringLiteral("remote serve");
const QString PreviewHeader = QStringLiteral("remote preview");

ConsoleReply serveReplyCard(const QString &header, const QString &output)
{
    return ConsoleReply::card(commandCard(header, output));
}

// The port is in the name so that servers on different ports keep separate logs.
QString flaskLog(const QString &port)
{
    return u"/tmp/vantle_flask_"_qs + port + u".log"_qs;
}

QJsonObject serveExecArguments(const QString &command)
{
    return QJsonObject{{u"cmd"_qs, command}, {u"cwd"_qs, u"."_qs}};
}

// The request uses the client by pointer, which holds because this call returns only after the
// worker has finished.
LaptopCommandClient::Reply execOnLaptop(LaptopCommandClient &client, const QString &command)
{
    LaptopCommandClient *target = &client;
    return remoteRequestOnWorker(
        [target, command] { return target->call(u"exec"_qs, serveExecArguments(command), QByteArrayLiteral("POST")); });
}

const QString BadPort = QStringLiteral("Usage: remote serve [app.py] [port]   (the port is a number)");

} // namespace

// The port goes unquoted into both commands and the log path, so it has to pass here before either
// command is built.
bool RemoteServeCommand::isPort(const QString &word)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(word).hasMatch();
}

// A single quote cannot stand inside single quotes, so each one closes the quoting, adds an
// escaped quote and opens it again: it's.py becomes 'it'\''s.py'. An empty word becomes '' and so
// still counts as a word.
QString RemoteServeCommand::shellWord(const QString &word)
{
    static const QRegularExpression literal(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
    if (literal.match(word).hasMatch())
        return word;
    QString inner = word;
    inner.replace(u'\'', u"'\\''"_qs);
    return u'\'' + inner + u'\'';
}

// The server runs in the background, so the request can return while it keeps serving. The pause
// gives Flask time to write its first lines, and the redirect empties the log first, so the tail
// shows this start and not an earlier one.
QString RemoteServeCommand::startCommand(const QString &app, const QString &port)
{
    const QString log = flaskLog(port);
    return u"FLASK_APP="_qs + shellWord(app) + u" nohup python3 -m flask run --host 0.0.0.0 "_qs + u"--port "_qs + port
           + u" > "_qs + log + u" 2>&1 & sleep 1.5; tail -n 6 "_qs + log + u" || true"_qs;
}

// The pattern with a port repeats the arguments startCommand writes, so change both together.
// Without a port it matches any `flask run`. pkill fails when nothing matches, which `|| true`
// turns into success.
QString RemoteServeCommand::stopCommand(const std::optional<QString> &port)
{
    const QString pattern = port ? u"flask run --host 0.0.0.0 "_qs + u"--port "_qs + *port : u"flask run"_qs;
    return u"pkill -f '"_qs + pattern + u"' || true"_qs;
}

QString RemoteServeCommand::startedText(const QString &app, const QString &port, const QString &tail)
{
    // This computer, not a phone, is where the preview is looked at here.
    return u"Started "_qs + app + u" on the laptop at port "_qs + port + u".\n"_qs
           + (tail.isEmpty() ? QString() : tail + u'\n') + u"\nMake it reachable from this computer:\n"_qs
           + u"  1) Expose the port:   ngrok http "_qs + port + u"   → https://abc123.ngrok-free.app"_qs
           + u"\n     (or Tailscale:  tailscale serve https / "_qs + port
           + u")\n  2) View it here:      remote preview <that-https-url>\n\nStop it with:  remote serve stop "_qs
           + port + u"\nIf Flask is missing on the laptop:  remote run pip install flask"_qs;
}

ConsoleReply RemoteServeCommand::serve(const QStringList &words, LaptopCommandClient *client)
{
    if (!client)
        return serveReplyCard(ServeHeader, u"Not connected. Use:  remote connect <https-url> <token>"_qs);
    if (words.value(0) == u"stop") {
        const std::optional<QString> port = words.size() > 1 ? std::optional(words.at(1)) : std::nullopt;
        if (port && !isPort(*port))
            return serveReplyCard(ServeHeader, BadPort);
        // Whatever the laptop answers, the server is meant to be gone.
        execOnLaptop(*client, stopCommand(port));
        return serveReplyCard(ServeHeader, u"Stopped the remote Flask server."_qs);
    }
    // The words are taken by position, so a port can only follow an app name: `api.py 8080` sets
    // both, `api.py` alone keeps port 5000.
    const QString app = words.size() > 0 ? words.at(0) : QString::fromLatin1(DefaultApp);
    const QString port = words.size() > 1 ? words.at(1) : QString::fromLatin1(DefaultPort);
    if (!isPort(port))
        return serveReplyCard(ServeHeader, BadPort);
    const LaptopCommandClient::Reply reply = execOnLaptop(*client, startCommand(app, port));
    if (!reply.object)
        return serveReplyCard(ServeHeader, u"✗ "_qs + reply.error);
    // The exit code is not used, as `|| true` hides failures; a Flask that did not come up shows
    // only in the log lines.
    const LaptopCommandClient::ExecOutput output = LaptopCommandClient::execOutput(*reply.object);
    const QString tail = (output.stdoutText + output.stderrText).trimmed();
    return serveReplyCard(ServeHeader, startedText(app, port, tail));
}

ConsoleReply RemoteServeCommand::preview(const QStringList &words)
{
    const QString text = words.value(0);
    const std::optional<QUrl> url = ServerStore::webURL(text);
    if (!url)
        return serveReplyCard(PreviewHeader, u"Usage: remote preview <https-url-of-your-app>\n"_qs
                                        u"(the public URL of the Flask app's port, e.g. ngrok)"_qs);
    ConsoleReply reply = serveReplyCard(PreviewHeader, u"Showing "_qs + text + u" in the Preview tab."_qs);
    reply.effects.append(ConsoleEffects::SetPreviewAddress{url, true});
    reply.effects.append(ConsoleEffects::ShowTab{ConsoleEffects::ShowTab::Tab::preview});
    return reply;
}
