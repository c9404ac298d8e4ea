#pragma once

#include "config/RemoteSetup.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class PythonBridge;
class SettingsStore;

// The settings snapshot handed to the runtime: taken fresh on the main thread
// for every request, never stored. The keys are not read there: a keyring
// that is slow to answer would hold up the window at every send.
struct AgentSettingsSnapshot
{
    // The secrets to read into the key fields below, on the console's thread
    // (AgentConfiguration::readKeys); an empty name leaves its field as it is.
    struct KeyNames
    {
        QString key;
        QString openaiKey;
        QString xaiKey;
        QString uxoKey;
        // For each server in mcpJSON, in order, the secret of its bearer
        // token (empty: none); read into mcpJSON by the console's dispatcher.
        QStringList mcpTokens;
    };
    KeyNames keyNames;

    QString provider;
    QString model;
    QString key;
    QString thinking;
    QString permission;
    QString azureEndpoint;
    QString azureVersion;
    QString mcpJSON;
    QString mcpSig;
    QString gitName;
    QString gitEmail;
    QString ollamaBase;
    QString mlxBase;
    QString airllmBase;
    bool tokenSaver = false;
    QString openaiKey;
    QString xaiKey;
    QString ibmProjectID;
    QString uxoKey;
    QString agentName;
    QString replyStyle;
};

// Everything else the configuration carries, gathered per request.
struct AgentConfigInputs
{
    // A project's database profiles as its file holds them, each stored
    // password named only: the secret it is kept under, by profile, for the
    // passwords still bound to their profile.
    struct DatabaseSetup
    {
        // None when the file is missing, unreadable or not an object of objects.
        std::optional<QJsonObject> profiles;
        QMap<QString, QString> passwordSecrets;
    };
    // Taken on the window's thread with their secrets named only; the
    // console's thread reads them into the laptop and database fields below
    // (AgentConfiguration::readSecrets, DatabaseProfiles::readPasswords).
    std::optional<RemoteSetup> remoteSetup;
    std::optional<DatabaseSetup> databaseSetup;

    QString projectRoot;
    QString remoteURL;
    QString remoteToken;
    QString relayHostId;
    bool remoteFlag = false;
    QString databaseJSON;
    QString databaseSignature;
    // A keyed digest of the profiles' passwords: a changed one configures again.
    QString databasePasswordDigest;
    QString sshHostsJSON = QStringLiteral("[]");
    QString sshSignature;
    QString harnessText;
    QString priceTable;
    QString simulatorDevice;
};

// Where the inputs that other parts of the program own come from. Each one is
// unset until its owner is built; unset, it contributes nothing (no MCP
// servers, no database profiles, no SSH hosts, no harness, no price table, no
// laptop connection).
struct AgentConfigSources
{
    struct Mcp
    {
        QString json;
        QString signature;
        // Each server's token secret, when `json` leaves the tokens out.
        QStringList tokenSecrets = {};
    };
    struct Remote
    {
        QString url;
        QString token;
        QString relayHostId;
        bool on = false;
    };
    struct SshHost
    {
        QString alias;
        QString username;
        QString host;
        // As stored: a port outside 1–65535 is shown as it is, never truncated.
        qint64 port = 22;
        bool enabled = true;
    };
    // All of these are called on the window's thread.
    std::function<Mcp()> mcp;
    // The SSH hosts as stored, in order.
    std::function<QList<SshHost>()> sshHosts;
    // These two name their secrets only: no keyring read at a send.
    std::function<RemoteSetup()> remote;
    std::function<AgentConfigInputs::DatabaseSetup()> databaseProfiles;
    std::function<QString()> harnessBase64;
    std::function<QString()> priceTableBase64;
};

// Hands the user's model settings, keys and connections to the agent runtime
// (agent_ios.configure), only when they differ from what this dispatcher
// sent last or from what the runtime holds, or the runtime was relaunched
// since.
class AgentConfiguration
{
public:
    static constexpr auto TrustedPromptMarker = "@@TRUSTED_APP_PROMPT@@";

    // The settings and inputs as they are now; window's thread only.
    static AgentSettingsSnapshot snapshot(const SettingsStore &settings, const AgentConfigSources &sources);
    // Reads the keys the snapshot names, once; any thread.
    static void readKeys(AgentSettingsSnapshot &cfg);
    static AgentConfigInputs gatherInputs(const AgentConfigSources &sources);
    // Reads the laptop's token the inputs name and fills in the laptop
    // connection, once; any thread.
    static void readSecrets(AgentConfigInputs &inputs);
    // The laptop the agent works on: the chosen relay laptop, else the
    // tunnel, only while agent remote mode is on. An address that may not
    // carry the token (not https, plain http elsewhere than this computer)
    // sends nothing. `setup` has its tokens read.
    static AgentConfigSources::Remote remoteConnection(const RemoteSetup &setup);

    // The user-facing message when the selected provider lacks what it needs.
    static std::optional<QString> prerequisiteMessage(const AgentSettingsSnapshot &cfg);

    // What decides whether the runtime must be configured again. Keys, tokens
    // and the harness enter only as short SHA-256 digests.
    static QString signature(const AgentSettingsSnapshot &cfg, const AgentConfigInputs &inputs);

    // The configuration snippet, or the reason a value cannot be sent.
    struct Snippet
    {
        QString code;
        QString error;
    };
    static Snippet configurationSnippet(const AgentSettingsSnapshot &cfg, const AgentConfigInputs &inputs);

    // Nothing when the runtime holds the current configuration now (or
    // already did); otherwise the message to show instead of running. A
    // runtime holding other settings is sent the current ones even when
    // they lack what a request needs, so a removed key leaves it at once.
    std::optional<QString> ensureConfigured(PythonBridge &bridge, const AgentSettingsSnapshot &cfg,
                                            const AgentConfigInputs &inputs);

    // The remote command calls this when the laptop connection changes.
    void clearSignature()
    {
        m_configuredSignature.reset();
        m_configuredGeneration.reset();
    }
    std::optional<QString> configuredSignature() const { return m_configuredSignature; }
    // The runtime child (the bridge's generation) that holds the configuration.
    std::optional<qint64> configuredGeneration() const { return m_configuredGeneration; }

    // "user@host:port", the user only when set and the port only when not 22.
    static QString sshEndpoint(const AgentConfigSources::SshHost &host);

    // The first 16 hex digits of the SHA-256 of `secret`; empty for empty.
    static QString shortDigest(const QString &secret);
    static QStringList thinkingLevels();
    static QStringList permissionWords();
    static QStringList replyStyles();

private:
    // Sends the configuration and records it as this dispatcher's and as
    // what the runtime holds; the failure, if any.
    std::optional<QString> send(PythonBridge &bridge, const AgentSettingsSnapshot &cfg,
                                const AgentConfigInputs &inputs, const QString &settingsSignature);

    std::optional<QString> m_configuredSignature;
    std::optional<qint64> m_configuredGeneration;
};
