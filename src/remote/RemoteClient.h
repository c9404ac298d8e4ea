#pragma once

#include "console/LaptopCommandClient.h"
#include "remote/RequestAbort.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

struct RemoteSetup;

// Sends operations to the laptop companion and returns its JSON answers.
// Two transports: straight to the companion's own server behind a tunnel
// (the address + "/" + the operation, with that server's token), or through
// the relay service's "cmd" envelope addressed by the laptop's host id (the
// relay's token). Each operation is one request and one answer; nothing is
// retried or kept.
//
// The token travels only over https or plain http to this computer; TLS
// errors are never ignored and redirects stay on the same origin. Neither
// headers nor bodies are logged. Failures are values: `error` holds the text
// the user sees ("remote error <code>: <message>", "unexpected response from
// remote", or the network's own description).
class RemoteClient : public LaptopCommandClient
{
public:
    struct Transport
    {
        QUrl url;
        QString token;
        // Set for the relay transport: the laptop's relay host id.
        std::optional<QString> relayHostId = std::nullopt;
    };
    struct CallReply
    {
        QJsonObject object;
        std::optional<QString> error;
    };
    struct ExecReply
    {
        QString stdoutText;
        QString stderrText;
        int code = 0;
        // Set when the request failed; the other members are then empty.
        std::optional<QString> error;
    };
    struct WriteReply
    {
        bool ok = false;
        std::optional<QString> error;
    };
    struct ListReply
    {
        QStringList files;
        std::optional<QString> error;
    };
    struct TimesReply
    {
        QHash<QString, QDateTime> times;
        std::optional<QString> error;
    };
    struct SimulatorsReply
    {
        QStringList names;
        std::optional<QString> error;
    };

    static constexpr int TimeoutMs = 600 * 1000;
    // The largest answers read, by operation: a file fetched with "read"
    // (its base64 in the answer), a listing or a command's output, and the
    // short answers of "ping" and "write". A longer answer is cut off as it
    // comes and fails with a text that says so.
    static constexpr qint64 MaxReadFileBytes = 16 * 1024 * 1024;
    static constexpr qint64 MaxAnswerBytes = 16 * 1024 * 1024;
    static constexpr qint64 MaxShortAnswerBytes = 64 * 1024;
    static constexpr auto UnexpectedResponse = "unexpected response from remote";
    static constexpr auto InsecureAddress
        = "The laptop's address must use https (plain http only to this computer), so the token is not sent.";
    static constexpr auto SimulatorListCommand = "xcrun simctl list devices available -j";

    explicit RemoteClient(Transport transport)
        : m_transport(std::move(transport))
    {
    }
    static RemoteClient direct(QUrl url, QString token) { return RemoteClient({std::move(url), std::move(token)}); }
    static RemoteClient relay(QUrl url, QString token, QString hostId)
    {
        return RemoteClient({std::move(url), std::move(token), std::move(hostId)});
    }

    // The client for the stored connection settings, read afresh at every
    // call: the chosen relay laptop first, else the tunnel; none when neither
    // is complete or its address may not carry the token.
    static std::optional<RemoteClient> current();
    // current() with the tokens read on a worker: what the window's thread
    // asks, for it never waits on the keychain.
    static QFuture<std::optional<RemoteClient>> currentLater();
    // The client for a setup whose connection tokens were read.
    static std::optional<RemoteClient> forSetup(const RemoteSetup &setup);

    const Transport &transport() const { return m_transport; }
    // Requests of this client end early once `abort` fires.
    void setAbort(RequestAbort *abort) { m_abort = abort; }
    bool isRelay() const { return m_transport.relayHostId.has_value(); }

    // One operation with `method` ("GET" or "POST"; the relay always POSTs
    // its envelope). A direct "ping" sends no body.
    QCoro::Task<CallReply> send(QString op, QJsonObject args, QByteArray method) const;
    // The same with POST.
    QCoro::Task<CallReply> call(QString op, QJsonObject args) const;
    // What the console's commands use.
    QCoro::Task<Reply> call(QString operation, QJsonObject arguments, QByteArray method) override;

    // Runs a shell command on the laptop in `cwd` (relative to its workspace).
    // A missing or mistyped member gives empty text or exit status 0.
    QCoro::Task<ExecReply> exec(QString cmd, QString cwd) const;
    // The laptop's "files" of `subdir`; empty unless every entry is text.
    QCoro::Task<ListReply> list(QString subdir) const;
    // The laptop's "mtimes" of `subdir`; empty unless every value is a number.
    QCoro::Task<TimesReply> listModificationTimes(QString subdir) const;
    // Writes a text file on the laptop; `ok` is the laptop's "ok".
    QCoro::Task<WriteReply> writeText(QString path, QString text) const;

    // The current laptop's "ping" reply (GET); none when no connection is
    // configured or the laptop did not answer with an object.
    static QCoro::Task<std::optional<QJsonObject>> pingCurrent();

    // The names of the current laptop's available simulators, sorted and
    // without duplicates.
    static QCoro::Task<SimulatorsReply> remoteSimulatorDevices();

    // The cap on the answer to `op`, and the failure text when it is passed.
    static qint64 answerCap(const QString &op);
    static QString answerTooLarge(const QString &op);

    // The reply object of one relay "cmd" answer, or its error text.
    static CallReply unwrapRelayResult(const QJsonObject &reply);
    // The names in the simulator list's JSON, or none when it is not that list.
    static std::optional<QStringList> simulatorNames(const QByteArray &json);

private:
    Transport m_transport;
    QPointer<RequestAbort> m_abort;
};
