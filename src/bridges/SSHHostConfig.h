#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One registered SSH host. Every field is set: the empty text means "none"
// (an empty knownHostKey means no host key is pinned). The port is kept as
// stored, even outside 1–65535, so that a wrong value is reported, never
// silently truncated.
struct SSHHostConfig
{
    static constexpr auto PasswordMethod = "password";
    static constexpr auto KeyMethod = "key";

    QString id;
    QString alias;
    QString host;
    qint64 port = 22;
    QString username;
    QString authMethod = QString::fromLatin1(PasswordMethod);
    QString defaultWorkspace;
    bool enabled = true;
    bool hasSecret = false;
    QString knownHostKey;

    // A new host with a fresh upper-case UUID.
    static SSHHostConfig newHost();
    static QString newId();

    // "user@host:port": the user only when set, the port only when not 22.
    QString endpoint() const;
    bool usesKey() const { return authMethod == QLatin1String(KeyMethod); }

    QJsonObject toJson() const;
    // Missing or null keys take their defaults; a key of another JSON type
    // makes the record unreadable (none).
    static std::optional<SSHHostConfig> fromJson(const QJsonObject &object);

    friend bool operator==(const SSHHostConfig &, const SSHHostConfig &) = default;
};
