#pragma once

#include "config/Provider.h"
#include "config/ProviderKeys.h"
#include "config/Setting.h"
#include "secrets/SecretStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

class QNetworkAccessManager;
class UserDefaults;

// The app-wide settings: which back-end and model the agent uses, its
// behaviour switches, the voice, idle-companion and mascot options, the
// on-device options, the addresses of the self-hosted back-ends and where the
// Design tab's floating toolbar rests, and the support addresses. Every value
// lives in the standard defaults (under "settings.", the toolbar's under
// "design.toolbar.", the support addresses under "support.") and is shared by
// all accounts. The secrets that belong to the settings (provider
// API keys, the GitHub token, the decision-model key) live only in the secret
// store, under names of the active account scope looked up at every access.
//
// Each property is stored at once on every assignment, also when unchanged;
// its change signal comes only when the value changed. Stored values are
// checked only at load; a value outside its allowed set loads as its default.
// Main thread only.

// The published settings that are one value under one fixed key, each
// declared once: type, getter, setter, key constant, key, the value it loads
// as when missing or not allowed, then the allowed values (none: any). A row
// gives the Q_PROPERTY, the getter, the setter, the change signal (getter +
// "Changed") and the key constant.
#define VANTLE_PLAIN_SETTINGS(X)                                                                                       \
    X(QString, thinking, setThinking, kThinking, "settings.thinking", "off")                                           \
    X(bool, permissionAsk, setPermissionAsk, kPermission, "settings.permissionAsk", false)                             \
    X(bool, tokenSaver, setTokenSaver, kTokenSaver, "settings.tokenSaver", false)                                      \
    X(QString, voiceSendCode, setVoiceSendCode, kSendCode, "settings.voiceSendCode", QString())                        \
    X(QString, replyStyle, setReplyStyle, kReplyStyle, "settings.replyStyle", "detail",                                \
      {"plain", "detail", "technical"})                                                                                \
    X(bool, voiceOnlyOutput, setVoiceOnlyOutput, kVoiceOnly, "settings.voiceOnlyOutput", false)                        \
    X(QString, speechVoiceID, setSpeechVoiceID, kSpeechVoice, "settings.speechVoiceID", QString())                     \
    X(bool, alwaysListening, setAlwaysListening, kAlwaysListening, "settings.alwaysListening", false)                  \
    X(int, alwaysListeningIdleMinutes, setAlwaysListeningIdleMinutes, kListenIdle,                                     \
      "settings.alwaysListeningIdleMinutes", 5, {2, 5, 15, 60})                                                        \
    X(bool, idleChat, setIdleChat, kIdleChat, "settings.idleChat", false)                                              \
    X(int, idleChatMinutes, setIdleChatMinutes, kIdleMinutes, "settings.idleChatMinutes", 5, {2, 5, 15, 30})           \
    X(bool, idleChatAI, setIdleChatAI, kIdleAI, "settings.idleChatAI", false)                                          \
    X(int, idleChatDailyCap, setIdleChatDailyCap, kIdleCap, "settings.idleChatDailyCap", 10, {5, 10, 25, 50})          \
    X(QString, avatarStyle, setAvatarStyle, kAvatarStyle, "settings.avatarStyle", "robot",                             \
      {"robot", "owl", "penguin", "fox", "dragon", "droid"})                                                           \
    X(bool, speakReplies, setSpeakReplies, kSpeakReplies, "settings.speakReplies", false)                              \
    X(bool, voiceInput, setVoiceInput, kVoiceInput, "settings.voiceInput", false)                                      \
    X(bool, autocompleteEnabled, setAutocompleteEnabled, kAutocomplete, "settings.autocompleteEnabled", false)         \
    X(QString, autocompleteModelName, setAutocompleteModelName, kAutocompleteModel, "settings.edge.autocompleteModel", \
      QString())                                                                                                       \
    X(bool, uiWebOnDevice, setUiWebOnDevice, kUIWebOnDevice, "settings.edge.uiWebOnDevice", false)                     \
    X(QString, azureEndpoint, setAzureEndpoint, kAzureEndpoint, "settings.azure.endpoint", QString())                  \
    X(QString, azureAPIVersion, setAzureAPIVersion, kAzureVersion, "settings.azure.version", "2024-05-01-preview")     \
    X(QString, ibmProjectID, setIbmProjectID, kIBMProjectID, "settings.ibm.projectID", QString())                      \
    X(QString, ollamaBaseURL, setOllamaBaseURL, kOllamaBase, "settings.ollama.base", QString())                        \
    X(QString, mlxBaseURL, setMlxBaseURL, kMLXBase, "settings.mlx.base", QString())                                    \
    X(QString, airllmBaseURL, setAirllmBaseURL, kAirLLMBase, "settings.airllm.base", QString())                        \
    X(QString, githubAPIBase, setGithubAPIBase, kGitHubAPIBase, "settings.github.apiBase", "https://api.github.com")   \
    X(QString, githubRawBase, setGithubRawBase, kGitHubRawBase, "settings.github.rawBase",                             \
      "https://raw.githubusercontent.com")                                                                             \
    X(QString, githubWebHost, setGithubWebHost, kGitHubWebHost, "settings.github.webHost", "github.com")            \
    X(QString, supportEmail, setSupportEmail, kSupportEmail, "support.email", DefaultSupportEmail)                    \
    X(QString, helpCenterURL, setHelpCenterURL, kHelpCenterURL, "support.helpCenterURL", DefaultHelpCenterURL)        \
    X(double, designToolbarRelX, setDesignToolbarRelX, kToolbarRelX, "design.toolbar.relX", 0.95)                    \
    X(double, designToolbarRelY, setDesignToolbarRelY, kToolbarRelY, "design.toolbar.relY", 0.3)                     \
    X(QString, designToolbarOrient, setDesignToolbarOrient, kToolbarOrient, "design.toolbar.orient", "v")

// One declaration per line reads better here than the split form.
// clang-format off
#define VANTLE_DECLARE_SETTING(Type, getter, setter, keyConstant, keyText, ...)                                        \
    Q_PROPERTY(Type getter READ getter WRITE setter NOTIFY getter##Changed)                                            \
public:                                                                                                                \
    static constexpr auto keyConstant = keyText;                                                                       \
    Type getter() const { return m_##getter.value(); }                                                                 \
    void setter(Setting<Type>::Arg value) { update(m_##getter, value, &SettingsStore::getter##Changed); }              \
    Q_SIGNAL void getter##Changed();                                                                                   \
                                                                                                                       \
private:                                                                                                               \
    Setting<Type> m_##getter{m_defaults, keyConstant, __VA_ARGS__};
// clang-format on

class SettingsStore : public QObject
{
    Q_OBJECT
    // Made before the settings below, which load from it.
    UserDefaults &m_defaults;
    Q_PROPERTY(Provider provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY modelChanged)
    VANTLE_PLAIN_SETTINGS(VANTLE_DECLARE_SETTING)
    Q_PROPERTY(bool isFetching READ isFetching NOTIFY isFetchingChanged)

public:
    // Keys in the standard defaults besides those of the table above.
    static constexpr auto kProv = "settings.provider";
    static constexpr auto kModelPrefix = "settings.model.";
    static constexpr auto kFetchedPrefix = "settings.fetched.";
    static constexpr auto kCreditPrefix = "settings.credit.";
    static constexpr auto kGitName = "settings.git.name";
    static constexpr auto kGitEmail = "settings.git.email";
    static constexpr auto kAgentName = "settings.agent.name";
    // Base names of secrets; the active scope and "__" go in front.
    static constexpr auto kGitToken = "github_token";
    static constexpr auto kUxoKey = "orvane_uxo_key";
    // Where support mail goes and the help centre's page, also when the
    // stored value is no plain address or web page.
    static constexpr auto DefaultSupportEmail = "support@vantleagent.app";
    static constexpr auto DefaultHelpCenterURL = "https://vantle.dev/help";

    static constexpr int ModelListTimeoutMs = 20000;

    // Loads from `defaults` (the standard suite, which outlives the store)
    // and writes nothing back.
    explicit SettingsStore(UserDefaults &defaults, QObject *parent = nullptr);

    // The defaults the settings live in.
    UserDefaults &defaults() const { return m_defaults; }

    // The back-end, and its model: the model is stored under the back-end's
    // own key, and choosing the on-device one asks its host to reload.
    Provider provider() const { return m_provider; }
    void setProvider(Provider provider);
    QString model() const { return m_model; }
    void setModel(const QString &model);
    bool isFetching() const { return m_isFetching; }

    // Commit identity, read from storage at every call.
    static QString storedGitName();
    static QString storedGitEmail();
    QString gitName() const;
    void setGitName(const QString &name);
    QString gitEmail() const;
    void setGitEmail(const QString &email);

    // The name on the agent's cards as stored, untrimmed; empty when missing.
    // Read from storage at every call, so it is safe on any thread.
    static QString agentName();

    // Secrets of the active scope; empty when none is stored or readable.
    QString githubToken() const;
    QString uxoKey() const;
    // Their names in the active scope, for a reader on another thread.
    static QString githubTokenSecretName();
    static QString uxoKeySecretName();

    // Switches back-end and model together: each provider remembers its model.
    void selectProvider(Provider provider);
    // Trimmed; empty input removes the stored secret. Each returns where the
    // secret store put the value (for a removal: keychain when the keychain
    // answered, failed when it did not), so a confirmation never claims more.
    SecretWrite setAPIKey(const QString &key, Provider provider);
    SecretWrite setGithubToken(const QString &token);
    SecretWrite setUxoKey(const QString &key);
    // The same, without waiting: the write runs on the secret store's writer
    // and the answer arrives on this store's thread, after changed() and
    // keysChanged(). The window's thread saves and removes keys only so.
    QFuture<SecretWrite> setAPIKeyLater(const QString &key, Provider provider);
    QFuture<SecretWrite> setUxoKeyLater(const QString &key);
    // setGithubToken() without waiting, its read-back and log line included.
    QFuture<SecretWrite> setGithubTokenLater(const QString &token);
    // The keys as the window shows them, read again after every save and removal.
    ProviderKeys &keys() { return m_keys; }
    const ProviderKeys &keys() const { return m_keys; }
    // Whether the current provider can be used as far as the last answer of
    // keys() tells, without waiting on the keychain (false before it).
    bool hasAPIKeyKnown() const;
    // Whether the current provider can be used: a key for the hosted ones, a
    // base address for the self-hosted ones, always for the on-device one.
    bool hasAPIKey() const;
    // hasAPIKey() when it can be told without the keychain; none when the
    // stored key decides (its name: apiKeySecretName(provider())).
    std::optional<bool> hasAPIKeyWithoutKeychain() const;

    double providerCredit(Provider provider) const;
    void setProviderCredit(Provider provider, double value);
    QStringList fetchedModels(Provider provider) const;
    // The model picker's list: presets, then fetched ids not already offered.
    QStringList modelChoices(Provider provider) const;

    // Fetches the current provider's model list and stores the chat models;
    // the result is the status line for the settings page. Never throws.
    QCoro::Task<QString> fetchModels();

    static QString avatarStyleDisplayName(const QString &style);

    // Tests shorten the 20-second wait for a model list.
    void setModelListTimeoutForTesting(int ms) { m_modelListTimeoutMs = ms; }

signals:
    void providerChanged();
    void modelChanged();
    void isFetchingChanged();
    // Something not published as a property changed (keys, commit identity,
    // credit, fetched lists): views showing it read again.
    void changed();
    // A key or token was saved or removed (after changed()): a runtime that
    // holds the old one is to be given the current keys.
    void keysChanged();
    // The on-device model host reloads when the chosen on-device model may
    // have changed; it reads "settings.model.edge" itself.
    void edgeModelReloadRequested();

private:
    template<typename T>
    void update(Setting<T> &setting, typename Setting<T>::Arg value, void (SettingsStore::*changedSignal)())
    {
        if (setting.assign(value))
            emit(this->*changedSignal)();
    }
    void setFetching(bool fetching);
    void requestEdgeReloadIfCurrent();
    SecretWrite storeSecret(const QString &baseName, const QString &value);
    QFuture<SecretWrite> storeSecretLater(const QString &baseName, const QString &value);
    static QNetworkAccessManager &network();

    Provider m_provider = Provider::claude;
    QString m_model;
    bool m_isFetching = false;

    int m_modelListTimeoutMs = ModelListTimeoutMs;
    ProviderKeys m_keys;
};

#undef VANTLE_DECLARE_SETTING
#undef VANTLE_PLAIN_SETTINGS
