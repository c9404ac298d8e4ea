/*
 * Turns one laptop operation into one HTTP request and its answer into a plain reply value. The
 * static factories pick the transport from the stored settings, and the typed calls such as exec()
 * and writeText() build the arguments, go through call() to send(), and then read their members
 * out of the returned object. send() is where the address check, the abort, the size cap and the
 * error texts come together. Callers must look at `error` first, since the other members keep
 * their defaults on failure.
 */
#include "remote/RemoteClient.h"

#include "config/RelaySession.h"
#include "config/RemoteSetup.h"
#include "core/ReplySizeCap.h"
#include "secrets/SecretTransport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <algorithm>
#include <memory>

namespace {

RemoteClient::CallReply failed(const QString &error)
{
    RemoteClient::CallReply reply;
    reply.error = error;
    return reply;
}

QString unexpected()
{
    return QString::fromLatin1(RemoteClient::UnexpectedResponse);
}

QString httpError(int status, const QString &message)
{
    return QStringLiteral("remote error ") + QString::number(status) + QStringLiteral(": ") + message;
}

QJsonObject objectOrEmpty(const QByteArray &body)
{
    // Malformed JSON and a top-level array both become an empty object. A direct answer of that
    // kind then counts as a success without members, while a relayed one fails in
    // unwrapRelayResult() for want of "result".
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() ? document.object() : QJsonObject();
}

QUrl parsedUrl(const QString &text)
{
    // Strict mode makes a malformed address invalid instead of letting Qt repair it, and callers
    // test isValid().
    return text.isEmpty() ? QUrl() : QUrl(text, QUrl::StrictMode);
}

QUrl withPathComponent(QUrl url, const QString &component)
{
    // For "exec", the paths "/agent" and "/agent/" both give "/agent/exec", and an empty path
    // gives "/exec".
    const QString path = url.path();
    url.setPath(path.endsWith(u'/') ? path + component : path + u'/' + component);
    return url;
}

// Built outside the coroutines: g++ 12 rejects some initializer lists there.
QJsonObject execArgs(const QString &cmd, const QString &cwd)
{
    return QJsonObject{{u"cmd"_qs, cmd}, {u"cwd"_qs, cwd}};
}

QJsonObject writeArgs(const QString &path, const QString &text)
{
    return QJsonObject{{u"path"_qs, path}, {u"content"_qs, text}};
}

QJsonObject listArgs(const QString &subdir)
{
    return QJsonObject{{u"subdir"_qs, subdir}};
}

QJsonObject envelope(const QString &hostId, const QString &op, const QJsonObject &args)
{
    return QJsonObject{{u"host_id"_qs, hostId}, {u"op"_qs, op}, {u"args"_qs, args}};
}

RemoteClient::ExecReply execReply(const RemoteClient::CallReply &reply)
{
    RemoteClient::ExecReply result;
    // On failure `code` keeps its default 0, which looks like a successful exit, so `error` has to
    // be tested before it.
    if (reply.error) {
        result.error = reply.error;
        return result;
    }
    const LaptopCommandClient::ExecOutput output = LaptopCommandClient::execOutput(reply.object);
    result.stdoutText = output.stdoutText;
    result.stderrText = output.stderrText;
    result.code = output.code;
    return result;
}

QHash<QString, QDateTime> modificationTimes(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    QHash<QString, QDateTime> times;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One bad value drops the times already gathered, so a caller gets the whole map or an
        // empty one.
        if (!it.value().isDouble())
            return {};
        // The laptop's times are seconds with a fraction: 12.5 becomes 12500 ms. Multiplying
        // before the cast keeps the fraction.
        const qint64 ms = qint64(it.value().toDouble() * 1000.0);
        times.insert(it.key(), QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
    }
    return times;
}

} // namespace

std::optional<RemoteClient> RemoteClient::current()
{
    // The tokens are read on the calling thread here, which may wait on the keychain; the window's
    // thread uses currentLater() instead.
    RemoteSetup setup = RemoteSetup::stored();
    setup.readConnectionTokens();
    return forSetup(setup);
}

QFuture<std::optional<RemoteClient>> RemoteClient::currentLater()
{
    return RemoteSetup::readLater().then([](const RemoteSetup &setup) { return forSetup(setup); });
}

std::optional<RemoteClient> RemoteClient::forSetup(const RemoteSetup &setup)
{
    const std::optional<RemoteMethod> method = setup.method();
    if (!method)
        return std::nullopt;
    if (*method == RemoteMethod::relay) {
        // Once the relay is the method, an unusable relay address ends in none; the tunnel is not
        // tried in its place.
        const QUrl url = parsedUrl(setup.relayUrl);
        if (!url.isValid() || !SecretTransport::mayCarrySecret(url))
            return std::nullopt;
        return relay(url, setup.relayToken, setup.relayHostId);
    }
    const QUrl url = parsedUrl(setup.remoteUrl);
    if (!url.isValid() || !SecretTransport::mayCarrySecret(url))
        return std::nullopt;
    return direct(url, setup.remoteToken);
}

qint64 RemoteClient::answerCap(const QString &op)
{
    // Adding 2 before dividing rounds up to whole groups of three: 16777216 bytes make 5592406
    // groups, so 22369624 base64 characters, and with the 65536 on top the cap is 22435160.
    if (op == u"read") {
        // Base64 takes four bytes for three; the JSON around it and the
        // relay's envelope fit in the rest.
        return (MaxReadFileBytes + 2) / 3 * 4 + MaxShortAnswerBytes;
    }
    if (op == u"ping" || op == u"write")
        return MaxShortAnswerBytes;
    return MaxAnswerBytes;
}

QString RemoteClient::answerTooLarge(const QString &op)
{
    // Names the limit on the file itself, not the larger cap on its base64 form, because the
    // file's size is what the user can compare.
    if (op == u"read")
        return ReplySizeCap::exceededText(u"The laptop's file"_qs, MaxReadFileBytes);
    return ReplySizeCap::exceededText(u"The laptop's answer"_qs, answerCap(op));
}

RemoteClient::CallReply RemoteClient::unwrapRelayResult(const QJsonObject &reply)
{
    const QJsonValue result = reply.value(u"result");
    if (!result.isObject())
        return failed(unexpected());
    const QJsonObject object = result.toObject();
    const QJsonValue error = object.value(u"error");
    static const char *const dataMembers[] = {"ok", "content", "b64", "files", "stdout"};
    // An "error" text fails the call only when it stands alone. Beside a data member, as in a
    // result with both "stdout" and "error", the object is passed on whole. The 400 is assigned
    // here, as the relay's own HTTP status was a success.
    const bool hasData = std::any_of(std::begin(dataMembers), std::end(dataMembers),
                                     [&](const char *member) { return object.contains(QLatin1String(member)); });
    if (error.isString() && !hasData)
        return failed(httpError(400, error.toString()));
    CallReply ok;
    ok.object = object;
    return ok;
}

QCoro::Task<RemoteClient::CallReply> RemoteClient::send(QString op, QJsonObject args, QByteArray method) const
{
    // Both members are copied before the first suspension, so the rest of the coroutine does not
    // reach through `this` and the client may go away while the request runs.
    const Transport transport = m_transport;
    const QPointer<RequestAbort> abort = m_abort;
    // Checked here as well as in forSetup(), since the constructor, direct() and relay() take an
    // address unchecked. It must come before the token enters a header.
    if (!SecretTransport::mayCarrySecret(transport.url))
        co_return failed(QString::fromLatin1(InsecureAddress));
    // The connection made further down would miss an abort that fired before it.
    if (abort && abort->isAborted())
        co_return failed(QStringLiteral("cancelled"));
    // A relayed request always goes to "cmd", with the operation's name inside the envelope; a
    // direct one has the name in its path.
    const bool relayed = transport.relayHostId.has_value();
    QNetworkRequest request(withPathComponent(transport.url, relayed ? u"cmd"_qs : op));
    // Qt counts the time without any data moving, not the whole duration, so a command whose
    // answer stays silent for ten minutes is ended.
    request.setTransferTimeout(TimeoutMs);
    // A redirect elsewhere would carry the token along.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Authorization", "Bearer " + transport.token.toUtf8());
    std::optional<QByteArray> body;
    if (relayed)
        body = QJsonDocument(envelope(*transport.relayHostId, op, args)).toJson(QJsonDocument::Compact);
    else if (op != u"ping")
        body = QJsonDocument(args).toJson(QJsonDocument::Compact);
    if (body)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray verb = relayed ? QByteArrayLiteral("POST") : method;
    // A manager of the request's own, on the calling thread: the console's
    // requests run on short-lived threads.
    QNetworkAccessManager network;
    // Declared after the manager, so released before it: the manager is the parent of its replies,
    // and in the other order the deleter would get a reply already destroyed.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        body ? network.sendCustomRequest(request, verb, *body) : network.sendCustomRequest(request, verb),
        [](QNetworkReply *r) { r->deleteLater(); });
    // Set before the wait, so that the cap works while data is still arriving.
    ReplySizeCap::apply(reply.get(), answerCap(op));
    if (abort)
        QObject::connect(abort, &RequestAbort::aborted, reply.get(), &QNetworkReply::abort);
    // A reply that is already finished will not emit the signal again, and waiting for it would
    // never end.
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    // Comes before the status check: a reply cut short can still carry status 200, and its broken
    // JSON would otherwise pass as an empty success.
    if (ReplySizeCap::wasExceeded(reply.get()))
        co_return failed(answerTooLarge(op));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer arrived, as with a refused connection, a TLS error or a
    // timeout, so the network's description is used.
    if (!status.isValid())
        co_return failed(reply->errorString());
    const int code = status.toInt();
    const QJsonObject object = objectOrEmpty(ReplySizeCap::body(reply.get()));
    // With no "error" text in the body, a 404 reads "remote error 404: HTTP 404".
    if (code < 200 || code > 299) {
        const QJsonValue message = object.value(u"error");
        co_return failed(
            httpError(code, message.isString() ? message.toString() : u"HTTP "_qs + QString::number(code)));
    }
    // A 2xx from the relay covers only the relay's part; the laptop's own failure is still inside
    // "result".
    if (relayed)
        co_return unwrapRelayResult(object);
    CallReply ok;
    ok.object = object;
    co_return ok;
}

QCoro::Task<RemoteClient::CallReply> RemoteClient::call(QString op, QJsonObject args) const
{
    return send(std::move(op), std::move(args), QByteArrayLiteral("POST"));
}

QCoro::Task<LaptopCommandClient::Reply> RemoteClient::call(QString operation, QJsonObject arguments, QByteArray method)
{
    QCoro::Task<CallReply> sending = send(std::move(operation), std::move(arguments), std::move(method));
    const CallReply reply = co_await std::move(sending);
    // A failure leaves the object unset and a success leaves the text empty, so the object's
    // presence tells the two apart.
    if (reply.error)
        co_return Reply{std::nullopt, *reply.error};
    co_return Reply{reply.object, {}};
}

QCoro::Task<RemoteClient::ExecReply> RemoteClient::exec(QString cmd, QString cwd) const
{
    QCoro::Task<CallReply> calling = call(QStringLiteral("exec"), execArgs(cmd, cwd));
    const CallReply reply = co_await std::move(calling);
    // A command that ran and exited non-zero has no `error`; only `code` shows it.
    co_return execReply(reply);
}

QCoro::Task<RemoteClient::ListReply> RemoteClient::list(QString subdir) const
{
    QCoro::Task<CallReply> calling = call(QStringLiteral("list"), listArgs(subdir));
    const CallReply reply = co_await std::move(calling);
    co_return ListReply{reply.error ? QStringList() : listedFiles(reply.object), reply.error};
}

QCoro::Task<RemoteClient::TimesReply> RemoteClient::listModificationTimes(QString subdir) const
{
    // Sends the same "list" operation as list() and reads another member of the answer, so wanting
    // both names and times takes two requests.
    QCoro::Task<CallReply> calling = call(QStringLiteral("list"), listArgs(subdir));
    const CallReply reply = co_await std::move(calling);
    if (reply.error)
        co_return TimesReply{{}, reply.error};
    co_return TimesReply{modificationTimes(reply.object.value(u"mtimes")), std::nullopt};
}

QCoro::Task<RemoteClient::WriteReply> RemoteClient::writeText(QString path, QString text) const
{
    QCoro::Task<CallReply> calling = call(QStringLiteral("write"), writeArgs(path, text));
    const CallReply reply = co_await std::move(calling);
    if (reply.error)
        co_return WriteReply{false, reply.error};
    // A missing or non-boolean "ok" counts as false without an error, so callers need to check
    // both members.
    co_return WriteReply{reply.object.value(u"ok").toBool(false), std::nullopt};
}

std::optional<QStringList> RemoteClient::simulatorNames(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const QJsonValue devices = document.object().value(u"devices");
    if (!document.isObject() || !devices.isObject())
        return std::nullopt;
    QStringList names;
    const QJsonObject runtimes = devices.toObject();
    for (auto runtime = runtimes.begin(); runtime != runtimes.end(); ++runtime) {
        // A wrong shape at any level rejects the whole list, whereas a well-formed device that is
        // unavailable or has no name is just left out.
        if (!runtime.value().isArray())
            return std::nullopt;
        for (const QJsonValue &device : runtime.value().toArray()) {
            if (!device.isObject())
                return std::nullopt;
            const QJsonObject object = device.toObject();
            const QJsonValue name = object.value(u"name");
            if (object.value(u"isAvailable").isBool() && object.value(u"isAvailable").toBool() && name.isString())
                names.append(name.toString());
        }
    }
    // The same name can appear under several runtimes, and the runtimes' order says nothing about
    // names, hence both steps.
    names.removeDuplicates();
    std::sort(names.begin(), names.end());
    return names;
}

QCoro::Task<RemoteClient::SimulatorsReply> RemoteClient::remoteSimulatorDevices()
{
    const std::optional<RemoteClient> client = co_await currentLater();
    if (!client)
        co_return SimulatorsReply{{}, unexpected()};
    const QString command = QString::fromLatin1(SimulatorListCommand);
    QCoro::Task<ExecReply> running = client->exec(command, QStringLiteral("."));
    const ExecReply reply = co_await std::move(running);
    if (reply.error)
        co_return SimulatorsReply{{}, reply.error};
    // A failed command brings no `error`, so its exit status is tested before its output is
    // parsed.
    if (reply.code != 0)
        co_return SimulatorsReply{{}, unexpected()};
    const std::optional<QStringList> names = simulatorNames(reply.stdoutText.toUtf8());
    if (!names)
        co_return SimulatorsReply{{}, unexpected()};
    co_return SimulatorsReply{*names, std::nullopt};
}

// No connection, a network failure and an error answer all come back as none, so the caller cannot
// tell the reason.
QCoro::Task<std::optional<QJsonObject>> RemoteClient::pingCurrent()
{
    const std::optional<RemoteClient> client = co_await currentLater();
    if (!client)
        co_return std::nullopt;
    QCoro::Task<CallReply> asking = client->send(QStringLiteral("ping"), QJsonObject(), QByteArrayLiteral("GET"));
    const CallReply reply = co_await std::move(asking);
    if (reply.error)
        co_return std::nullopt;
    co_return reply.object;
}
