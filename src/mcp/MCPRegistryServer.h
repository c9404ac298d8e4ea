#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One server of the public MCP registry, as a search returns it. Decoding is
// strict member by member: a required member that is missing, null or of the
// wrong type, or an optional one of the wrong type, fails the whole record;
// members not named here are ignored.
struct MCPRegistryServer
{
    struct Remote
    {
        QString type;
        QString url;
        friend bool operator==(const Remote &, const Remote &) = default;
    };
    struct EnvVar
    {
        QString name;
        std::optional<QString> description;
        std::optional<bool> isRequired;
        std::optional<bool> isSecret;
        friend bool operator==(const EnvVar &, const EnvVar &) = default;
    };
    struct Package
    {
        QString registryType;
        QString identifier;
        std::optional<QString> runtimeHint;
        std::optional<QList<EnvVar>> environmentVariables;
        friend bool operator==(const Package &, const Package &) = default;
    };
    struct Repository
    {
        QString url;
        std::optional<QString> source;
        friend bool operator==(const Repository &, const Repository &) = default;
    };

    // What one entry keeps of the texts and lists shown or built from it;
    // longer texts are cut where the answer is decoded.
    static constexpr qsizetype MaxTitleChars = 200;
    static constexpr qsizetype MaxDescriptionChars = 1000;
    static constexpr int MaxEnvironmentVariables = 64;

    QString name;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> version;
    std::optional<QList<Remote>> remotes;
    std::optional<QList<Package>> packages;
    std::optional<Repository> repository;
    std::optional<QString> registryStatus;

    // The title when present and not empty, else the name.
    QString displayName() const;

    // None, with `error` set to what failed, when the object does not decode.
    static std::optional<MCPRegistryServer> fromJson(const QJsonObject &object, QString *error = nullptr);

    friend bool operator==(const MCPRegistryServer &, const MCPRegistryServer &) = default;
};
