#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

// The connection to the user's laptop (or cloud host) running the companion:
// each operation is one HTTP request to the companion's address + "/" + the
// operation's name with a JSON body and the bearer token. Only the direct
// transport is here; the relay transport and the choice of the configured
// host belong to the laptop connection settings.
//
// Failures are values: `error` holds the text the user sees.
class RemoteClient
{
public:
    struct Transport
    {
        QUrl url;
        QString token;
    };
    struct ExecReply
    {
        QString stdoutText;
        QString stderrText;
        int code = 0;
        // Set when the request failed; the other members are then empty.
        std::optional<QString> error;
    };
    struct CallReply
    {
        QJsonObject object;
        std::optional<QString> error;
    };

    static constexpr int TimeoutMs = 600 * 1000;
    static constexpr auto UnexpectedResponse = "unexpected response from remote";
    static constexpr auto InsecureAddress
        = "The laptop's address must use https (plain http only to this computer), so the token is not sent.";

    explicit RemoteClient(Transport transport)
        : m_transport(std::move(transport))
    {
    }
    const Transport &transport() const { return m_transport; }

    // Sends one operation; the reply must be a JSON object.
    QCoro::Task<CallReply> call(QString op, QJsonObject args) const;
    // Runs a shell command on the host in `cwd` (relative to its workspace).
    // A missing or mistyped member gives empty text or exit status 0.
    QCoro::Task<ExecReply> exec(QString cmd, QString cwd) const;
    // Writes a text file on the host; true when the reply's "ok" is true.
    QCoro::Task<CallReply> writeText(QString path, QString text) const;

    // Whether the token may travel to this address.
    static bool isSafeAddress(const QUrl &url);

private:
    Transport m_transport;
};
