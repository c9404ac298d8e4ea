/*
 * Turns stored settings and the optional sources into Python code that configures the agent
 * runtime, and sends it only when the runtime does not already hold the same settings. snapshot()
 * and gatherInputs() collect the values, leaving provider keys and remote tokens to readKeys() and
 * readSecrets(). ensureConfigured() checks prerequisites, compares a signature of the values with
 * what was last sent, and has send() build, run and record the snippet. The secrets must be read
 * before ensureConfigured(), because the key check, the signature and the snippet all use their
 * values.
 */
#include "runtime/AgentConfiguration.h"

#include "runtime/PythonBridge.h"
#include "runtime/PythonLiteral.h"
#include "project/ProjectRoot.h"
#include "config/Provider.h"
#include "config/RelaySession.h"
#include "config/SettingsStore.h"
#include "secrets/SecretStore.h"
#include "secrets/SecretTransport.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <utility>

namespace {

QString boolWord(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Both values go in through one arg() call, which substitutes in a single pass, so a refused value
// that itself contains "%2" is shown as it is.
QString refusal(const QString &what, const QString &value)
{
    return QStringLiteral("Can't configure the agent: \"%1\" is not a %2 the agent runtime accepts.").arg(value, what);
}

} // namespace

// This list and the two below are the accepted words for their settings: configurationSnippet()
// refuses a value outside them, so a new level, permission or style has to be added here before it
// can be sent.
QStringList AgentConfiguration::thinkingLevels()
{
    return {QStringLiteral("off"), QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high")};
}

QStringList AgentConfiguration::permissionWords()
{
    return {QStringLiteral("ask"), QStringLiteral("auto")};
}

QStringList AgentConfiguration::replyStyles()
{
    return {QStringLiteral("plain"), QStringLiteral("detail"), QStringLiteral("technical")};
}

// Lets the signature notice a changed secret without containing it. The first 16 hex digits are 64
// bits of the SHA-256 hash, enough to tell settings apart. Empty input stays empty, so an unset
// value is distinct from a set one.
QString AgentConfiguration::shortDigest(const QString &secret)
{
    if (secret.isEmpty())
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

// The user and port appear only when needed: user "dev", host "box" and port 2222 give
// "dev@box:2222", while no user and port 22 give just "box".
QString AgentConfiguration::sshEndpoint(const AgentConfigSources::SshHost &host)
{
    QString endpoint = host.username.isEmpty() ? QString() : host.username + u'@';
    endpoint += host.host;
    if (host.port != 22)
        endpoint += u':' + QString::number(host.port);
    return endpoint;
}

// Takes the names of the secrets, not their values; readKeys() swaps the provider keys in later.
// The server URLs and the project ID are trimmed, so one made only of spaces counts as missing in
// prerequisiteMessage().
AgentSettingsSnapshot AgentConfiguration::snapshot(const SettingsStore &settings, const AgentConfigSources &sources)
{
    {
        AgentSettingsSnapshot cfg;
        cfg.provider = rawValue(settings.provider());
        cfg.model = settings.model();
        cfg.keyNames.key = apiKeySecretName(settings.provider());
        cfg.thinking = settings.thinking();
        cfg.permission = settings.permissionAsk() ? QStringLiteral("ask") : QStringLiteral("auto");
        cfg.azureEndpoint = settings.azureEndpoint();
        cfg.azureVersion = settings.azureAPIVersion();
        // A source that is not set leaves its fields at their defaults; gatherInputs() treats its
        // sources the same way.
        if (sources.mcp) {
            const AgentConfigSources::Mcp mcp = sources.mcp();
            cfg.mcpJSON = mcp.json;
            cfg.mcpSig = mcp.signature;
            cfg.keyNames.mcpTokens = mcp.tokenSecrets;
        }
        cfg.gitName = settings.gitName();
        cfg.gitEmail = settings.gitEmail();
        cfg.ollamaBase = settings.ollamaBaseURL().trimmed();
        cfg.mlxBase = settings.mlxBaseURL().trimmed();
        cfg.airllmBase = settings.airllmBaseURL().trimmed();
        cfg.tokenSaver = settings.tokenSaver();
        // These names are taken whichever provider is selected, because configurationSnippet()
        // passes the keys along beside the main one.
        cfg.keyNames.openaiKey = apiKeySecretName(Provider::openai);
        cfg.keyNames.xaiKey = apiKeySecretName(Provider::xai);
        cfg.ibmProjectID = settings.ibmProjectID().trimmed();
        cfg.keyNames.uxoKey = SettingsStore::uxoKeySecretName();
        cfg.agentName = SettingsStore::avatarStyleDisplayName(settings.avatarStyle());
        cfg.replyStyle = settings.replyStyle();
        return cfg;
    }
}

void AgentConfiguration::readKeys(AgentSettingsSnapshot &cfg)
{
    // The name is emptied as it is used, so a second readKeys() on the same snapshot finds nothing
    // to read and keeps the keys it has. A secret that cannot be read becomes an empty key, which
    // prerequisiteMessage() then reports for providers that need one.
    const auto read = [](QString &name, QString &into) {
        if (!name.isEmpty())
            into = readSecret(std::exchange(name, QString())).value_or(QString());
    };
    read(cfg.keyNames.key, cfg.key);
    read(cfg.keyNames.openaiKey, cfg.openaiKey);
    read(cfg.keyNames.xaiKey, cfg.xaiKey);
    read(cfg.keyNames.uxoKey, cfg.uxoKey);
}

// Collects what does not come from the settings store. The remote setup is only kept here; its
// tokens are read in readSecrets().
AgentConfigInputs AgentConfiguration::gatherInputs(const AgentConfigSources &sources)
{
    AgentConfigInputs inputs;
    inputs.projectRoot = currentProjectRootPath();
    if (sources.remote)
        inputs.remoteSetup = sources.remote();
    if (sources.databaseProfiles)
        inputs.databaseSetup = sources.databaseProfiles();
    if (sources.sshHosts) {
        const auto hosts = sources.sshHosts();
        QJsonArray array;
        QStringList signature;
        for (const AgentConfigSources::SshHost &host : hosts) {
            // A disabled host is left out of both the JSON and the signature, so switching one on
            // or off changes the signature and causes a new send.
            if (!host.enabled)
                continue;
            const QString endpoint = sshEndpoint(host);
            array.append(QJsonObject{{QStringLiteral("alias"), host.alias}, {QStringLiteral("endpoint"), endpoint}});
            // For alias "build" and endpoint "dev@box:2222" this adds "build@dev@box:2222". A
            // changed alias, user, host or port therefore shows in the signature.
            signature.append(host.alias + u'@' + endpoint);
        }
        inputs.sshHostsJSON = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
        inputs.sshSignature = signature.join(u',');
    }
    if (sources.harnessBase64)
        inputs.harnessText = sources.harnessBase64();
    if (sources.priceTableBase64)
        inputs.priceTable = sources.priceTableBase64();
    inputs.simulatorDevice = remoteSimulatorDevice();
    return inputs;
}

void AgentConfiguration::readSecrets(AgentConfigInputs &inputs)
{
    if (!inputs.remoteSetup)
        return;
    // Tokens first: remoteConnection() copies them out of the setup.
    inputs.remoteSetup->readTokens();
    const AgentConfigSources::Remote remote = remoteConnection(*inputs.remoteSetup);
    // When the connection is off or refused, the remote fields are left as they were.
    if (remote.on) {
        inputs.remoteURL = remote.url;
        inputs.remoteToken = remote.token;
        inputs.relayHostId = remote.relayHostId;
        inputs.remoteFlag = true;
    }
}

// Picks the URL and token of the chosen method, relay or direct, so the two are not mixed; the
// host ID goes only with relay. Without a method, or with agent mode off, the result is an empty
// Remote.
AgentConfigSources::Remote AgentConfiguration::remoteConnection(const RemoteSetup &setup)
{
    const std::optional<RemoteMethod> method = setup.method();
    if (!method || !setup.agentModeOn)
        return {};
    const bool relay = *method == RemoteMethod::relay;
    AgentConfigSources::Remote remote;
    remote.url = relay ? setup.relayUrl : setup.remoteUrl;
    remote.token = relay ? setup.relayToken : setup.remoteToken;
    remote.relayHostId = relay ? setup.relayHostId : QString();
    remote.on = true;
    // The token travels to this URL, so an address that may not carry a secret drops the whole
    // connection, not just the token. StrictMode keeps a malformed address from being repaired
    // before the check.
    if (!SecretTransport::mayCarrySecret(QUrl(remote.url, QUrl::StrictMode)))
        return {};
    return remote;
}

// Returns what the user must still set up, or nothing when the request can go ahead. The providers
// reached by a server URL return before the key check, since they need the URL and no key.
std::optional<QString> AgentConfiguration::prerequisiteMessage(const AgentSettingsSnapshot &cfg)
{
    if (cfg.provider == u"ollama") {
        if (cfg.ollamaBase.isEmpty())
            return QStringLiteral("No Ollama server URL. Open Settings → set the Ollama server URL (e.g. "
                                  "http://192.168.1.5:11434 — your computer's LAN IP).");
        return std::nullopt;
    }
    if (cfg.provider == u"mlx") {
        if (cfg.mlxBase.isEmpty())
            return QStringLiteral("No MLX-LM server URL. Run `mlx_lm.server` on your Mac, then open Settings → set the "
                                  "MLX server URL (e.g. http://192.168.1.5:8080 — your Mac's LAN IP).");
        return std::nullopt;
    }
    if (cfg.provider == u"airllm") {
        if (cfg.airllmBase.isEmpty())
            return QStringLiteral("No AirLLM server URL. Run `scripts/airllm_server.py` on the machine with the GPU, "
                                  "then open Settings → set the AirLLM server URL (e.g. http://192.168.1.5:8800 — that "
                                  "machine's LAN IP).");
        return std::nullopt;
    }
    // This provider needs neither a server URL nor a key.
    if (cfg.provider == u"edge")
        return std::nullopt;
    if (cfg.key.isEmpty())
        return QStringLiteral("No API key for ") + cfg.provider
               + QStringLiteral(". Open the Settings tab, pick a provider, and paste your key.");
    // Reached only with a key present, so a user missing both is told about the key first.
    if (cfg.provider == u"ibm" && cfg.ibmProjectID.isEmpty())
        return QStringLiteral("No IBM watsonx.ai Project ID. Open Settings → set the Project ID (from your watsonx.ai "
                              "project's Manage tab) alongside the API key.");
    return std::nullopt;
}

// Joins the settings into one string that is compared whole, so the order of the items must stay
// the same between calls. A setting whose change should cause a new send has to be in this list.
// Keys, tokens and long payloads go in as digests, which keeps them out of the recorded string.
QString AgentConfiguration::signature(const AgentSettingsSnapshot &cfg, const AgentConfigInputs &inputs)
{
    const QStringList items{
        cfg.provider,
        cfg.model,
        shortDigest(cfg.key),
        cfg.thinking,
        cfg.permission,
        inputs.projectRoot,
        shortDigest(inputs.remoteURL),
        inputs.relayHostId,
        boolWord(inputs.remoteFlag),
        cfg.azureEndpoint,
        cfg.azureVersion,
        cfg.mcpSig,
        // A replaced MCP token or a changed environment is not in mcpSig.
        shortDigest(cfg.mcpJSON),
        inputs.databaseSignature,
        inputs.databasePasswordDigest,
        cfg.gitName,
        cfg.gitEmail,
        cfg.ollamaBase,
        cfg.mlxBase,
        cfg.airllmBase,
        boolWord(cfg.tokenSaver),
        inputs.sshSignature,
        shortDigest(cfg.openaiKey),
        shortDigest(cfg.xaiKey),
        cfg.ibmProjectID,
        shortDigest(cfg.uxoKey),
        cfg.agentName,
        cfg.replyStyle,
        shortDigest(inputs.harnessText),
        inputs.simulatorDevice,
        // A new token for the same laptop must reach the runtime too.
        shortDigest(inputs.remoteToken),
    };
    return items.join(u'|');
}

// Builds the Python code, or an error and no code when a value is refused. Text gets into the code
// as a word from a fixed list, a checked token, an escaped literal or base64, so that quotes or
// line breaks in a setting cannot change the code around it.
AgentConfiguration::Snippet AgentConfiguration::configurationSnippet(const AgentSettingsSnapshot &cfg,
                                                                     const AgentConfigInputs &inputs)
{
    QStringList providers;
    for (const Provider provider : allProviders())
        providers.append(rawValue(provider));
    const auto provider = PythonLiteral::word(cfg.provider, providers);
    if (!provider)
        return {{}, refusal(QStringLiteral("provider"), cfg.provider)};
    // An empty model name is allowed and is written as an empty Python string; any other must pass
    // as a token.
    const auto model
        = cfg.model.isEmpty() ? std::optional<QString>(QStringLiteral("\"\"")) : PythonLiteral::token(cfg.model);
    if (!model)
        return {{}, refusal(QStringLiteral("model name"), cfg.model)};
    const auto thinking = PythonLiteral::word(cfg.thinking, thinkingLevels());
    if (!thinking)
        return {{}, refusal(QStringLiteral("thinking level"), cfg.thinking)};
    const auto permission = PythonLiteral::word(cfg.permission, permissionWords());
    if (!permission)
        return {{}, refusal(QStringLiteral("permission setting"), cfg.permission)};
    const auto replyStyle = PythonLiteral::word(cfg.replyStyle, replyStyles());
    if (!replyStyle)
        return {{}, refusal(QStringLiteral("reply style"), cfg.replyStyle)};
    // The price table and harness arrive as base64 already; anything else is
    // not sent rather than placed in the snippet.
    const QString priceTable = PythonLiteral::isBase64Payload(inputs.priceTable) ? inputs.priceTable : QString();
    const QString harness = PythonLiteral::isBase64Payload(inputs.harnessText) ? inputs.harnessText : QString();

    auto b64 = [](const QString &text) { return PythonLiteral::base64(text); };
    // These are positional arguments, so their order must match the parameters of
    // agent_ios.configure(). A value added in the middle would shift every later one.
    const QStringList arguments{
        *provider,
        *model,
        b64(cfg.key),
        PythonLiteral::escaped(inputs.projectRoot),
        *thinking,
        *permission,
        b64(inputs.remoteURL),
        b64(inputs.remoteToken),
        b64(inputs.relayHostId),
        b64(cfg.azureEndpoint),
        b64(cfg.azureVersion),
        b64(cfg.mcpJSON),
        b64(inputs.databaseJSON),
        b64(cfg.gitName),
        b64(cfg.gitEmail),
        b64(cfg.ollamaBase),
        u'"' + priceTable + u'"',
        b64(cfg.mlxBase),
        cfg.tokenSaver ? QStringLiteral("\"1\"") : QStringLiteral("\"0\""),
        b64(inputs.sshHostsJSON),
        b64(cfg.openaiKey),
        b64(cfg.xaiKey),
        b64(cfg.ibmProjectID),
        b64(inputs.simulatorDevice),
        b64(cfg.airllmBase),
        b64(cfg.agentName),
        *replyStyle,
    };
    // The environment is changed before the import, so code that runs while agent_ios loads
    // already sees it.
    const QStringList lines{
        QStringLiteral("import os as _os, base64 as _b64"),
        QStringLiteral("_os.environ[\"VANTLE_HARNESS_B64\"] = \"") + harness + u'"',
        QStringLiteral("_os.environ[\"ORVANE_API_KEY\"] = _b64.b64decode(") + b64(cfg.uxoKey)
            + QStringLiteral(").decode()"),
        QStringLiteral("# Deliberately NOT set: the way of working is a per-project choice,"),
        QStringLiteral("# asked once and recorded in the project folder. A value here would"),
        QStringLiteral("# answer that question for the user, and would re-answer it every"),
        QStringLiteral("# time they opened a different project."),
        QStringLiteral("_os.environ.pop(\"VANTLE_SDD\", None)"),
        QStringLiteral("import agent_ios"),
        QStringLiteral("agent_ios.configure(") + arguments.join(QStringLiteral(", ")) + u')',
    };
    return {lines.join(u'\n'), {}};
}

// Returns nothing when the runtime is ready, otherwise the message to show in place of running the
// request.
std::optional<QString> AgentConfiguration::ensureConfigured(PythonBridge &bridge, const AgentSettingsSnapshot &cfg,
                                                            const AgentConfigInputs &inputs)
{
    const QString settingsSignature = signature(cfg, inputs);
    if (const auto message = prerequisiteMessage(cfg)) {
        // The request does not run, but a runtime that holds other settings
        // (a key the user has just removed, say) must not go on using them
        // in the calls that need no agent request: it gets the current ones.
        const auto held = bridge.isChildRunning() ? bridge.heldConfiguration() : std::nullopt;
        // A runtime that holds nothing has nothing to replace and is left alone. The result of
        // this send is ignored, since the missing prerequisite is what the user has to hear about.
        if (held && *held != settingsSignature)
            send(bridge, cfg, inputs, settingsSignature);
        return message;
    }
    // The runtime holds what it was sent only while the same child runs: a
    // relaunched (or not yet started) runtime is configured again, and so is
    // one that another console has sent other settings since.
    if (bridge.isChildRunning() && m_configuredSignature
        && *m_configuredSignature == settingsSignature + u'|' + QString::number(bridge.generation())
        && bridge.heldConfiguration() == settingsSignature)
        return std::nullopt;
    return send(bridge, cfg, inputs, settingsSignature);
}

// Runs the snippet and records it only on success. A refused value returns before the bridge is
// touched, so the runtime keeps what it had; a failed run clears the signature, so the next
// ensureConfigured() sends again.
std::optional<QString> AgentConfiguration::send(PythonBridge &bridge, const AgentSettingsSnapshot &cfg,
                                                const AgentConfigInputs &inputs, const QString &settingsSignature)
{
    const Snippet snippet = configurationSnippet(cfg, inputs);
    if (!snippet.error.isEmpty())
        return snippet.error;
    const QString reply = bridge.run(snippet.code);
    if (reply.startsWith(QLatin1String(PythonBridge::FailurePrefix))) {
        // Not recorded as sent, and the request does not go to a runtime
        // that never received its settings: the failure is the answer.
        clearSignature();
        return reply;
    }
    // The generation is read after the run, so that it belongs to the child that took the settings
    // even if the run had to start one.
    m_configuredGeneration = bridge.generation();
    // Settings signature "S" sent to generation 3 is kept as "S|3"; after a relaunch as generation
    // 4 the comparison is with "S|4" and fails, so the new child is configured.
    m_configuredSignature = settingsSignature + u'|' + QString::number(*m_configuredGeneration);
    // The bridge gets the bare signature with the generation beside it, because ensureConfigured()
    // compares heldConfiguration() with the bare form. This is how a send by another console is
    // noticed.
    bridge.recordConfiguration(*m_configuredGeneration, settingsSignature);
    return std::nullopt;
}
