#pragma once

#include "core/Provider.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

class QNetworkAccessManager;

// The app-wide settings: which back-end and model the agent uses, its
// behaviour switches, the voice, idle-companion and mascot options, the
// on-device options and the addresses of the self-hosted back-ends. Every
// value lives in the standard defaults under "settings." and is shared by all
// accounts. The secrets that belong to the settings (provider API keys, the
// GitHub token, the decision-model key) live only in the secret store, under
// names of the active account scope looked up at every access.
//
// Each property is stored at once on every assignment, also when unchanged.
// Stored values are checked only at load; a value outside its allowed set
// loads as its default. Main thread only.
class SettingsStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Provider provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString thinking READ thinking WRITE setThinking NOTIFY thinkingChanged)
    Q_PROPERTY(bool permissionAsk READ permissionAsk WRITE setPermissionAsk NOTIFY permissionAskChanged)
    Q_PROPERTY(bool tokenSaver READ tokenSaver WRITE setTokenSaver NOTIFY tokenSaverChanged)
    Q_PROPERTY(QString voiceSendCode READ voiceSendCode WRITE setVoiceSendCode NOTIFY voiceSendCodeChanged)
    Q_PROPERTY(QString replyStyle READ replyStyle WRITE setReplyStyle NOTIFY replyStyleChanged)
    Q_PROPERTY(bool voiceOnlyOutput READ voiceOnlyOutput WRITE setVoiceOnlyOutput NOTIFY voiceOnlyOutputChanged)
    Q_PROPERTY(QString speechVoiceID READ speechVoiceID WRITE setSpeechVoiceID NOTIFY speechVoiceIDChanged)
    Q_PROPERTY(bool alwaysListening READ alwaysListening WRITE setAlwaysListening NOTIFY alwaysListeningChanged)
    Q_PROPERTY(int alwaysListeningIdleMinutes READ alwaysListeningIdleMinutes WRITE setAlwaysListeningIdleMinutes
                   NOTIFY alwaysListeningIdleMinutesChanged)
    Q_PROPERTY(bool idleChat READ idleChat WRITE setIdleChat NOTIFY idleChatChanged)
    Q_PROPERTY(int idleChatMinutes READ idleChatMinutes WRITE setIdleChatMinutes NOTIFY idleChatMinutesChanged)
    Q_PROPERTY(bool idleChatAI READ idleChatAI WRITE setIdleChatAI NOTIFY idleChatAIChanged)
    Q_PROPERTY(int idleChatDailyCap READ idleChatDailyCap WRITE setIdleChatDailyCap NOTIFY idleChatDailyCapChanged)
    Q_PROPERTY(QString avatarStyle READ avatarStyle WRITE setAvatarStyle NOTIFY avatarStyleChanged)
    Q_PROPERTY(bool speakReplies READ speakReplies WRITE setSpeakReplies NOTIFY speakRepliesChanged)
    Q_PROPERTY(bool voiceInput READ voiceInput WRITE setVoiceInput NOTIFY voiceInputChanged)
    Q_PROPERTY(bool autocompleteEnabled READ autocompleteEnabled WRITE setAutocompleteEnabled
                   NOTIFY autocompleteEnabledChanged)
    Q_PROPERTY(QString autocompleteModelName READ autocompleteModelName WRITE setAutocompleteModelName
                   NOTIFY autocompleteModelNameChanged)
    Q_PROPERTY(bool uiWebOnDevice READ uiWebOnDevice WRITE setUiWebOnDevice NOTIFY uiWebOnDeviceChanged)
    Q_PROPERTY(QString azureEndpoint READ azureEndpoint WRITE setAzureEndpoint NOTIFY azureEndpointChanged)
    Q_PROPERTY(QString azureAPIVersion READ azureAPIVersion WRITE setAzureAPIVersion NOTIFY azureAPIVersionChanged)
    Q_PROPERTY(QString ibmProjectID READ ibmProjectID WRITE setIbmProjectID NOTIFY ibmProjectIDChanged)
    Q_PROPERTY(QString ollamaBaseURL READ ollamaBaseURL WRITE setOllamaBaseURL NOTIFY ollamaBaseURLChanged)
    Q_PROPERTY(QString mlxBaseURL READ mlxBaseURL WRITE setMlxBaseURL NOTIFY mlxBaseURLChanged)
    Q_PROPERTY(QString airllmBaseURL READ airllmBaseURL WRITE setAirllmBaseURL NOTIFY airllmBaseURLChanged)
    Q_PROPERTY(bool isFetching READ isFetching NOTIFY isFetchingChanged)

public:
    // Keys in the standard defaults.
    static constexpr auto kProv = "settings.provider";
    static constexpr auto kModelPrefix = "settings.model.";
    static constexpr auto kFetchedPrefix = "settings.fetched.";
    static constexpr auto kCreditPrefix = "settings.credit.";
    static constexpr auto kThinking = "settings.thinking";
    static constexpr auto kPermission = "settings.permissionAsk";
    static constexpr auto kTokenSaver = "settings.tokenSaver";
    static constexpr auto kSendCode = "settings.voiceSendCode";
    static constexpr auto kReplyStyle = "settings.replyStyle";
    static constexpr auto kVoiceOnly = "settings.voiceOnlyOutput";
    static constexpr auto kSpeechVoice = "settings.speechVoiceID";
    static constexpr auto kAlwaysListening = "settings.alwaysListening";
    static constexpr auto kListenIdle = "settings.alwaysListeningIdleMinutes";
    static constexpr auto kIdleChat = "settings.idleChat";
    static constexpr auto kIdleMinutes = "settings.idleChatMinutes";
    static constexpr auto kIdleAI = "settings.idleChatAI";
    static constexpr auto kIdleCap = "settings.idleChatDailyCap";
    static constexpr auto kAvatarStyle = "settings.avatarStyle";
    static constexpr auto kSpeakReplies = "settings.speakReplies";
    static constexpr auto kVoiceInput = "settings.voiceInput";
    static constexpr auto kAutocomplete = "settings.autocompleteEnabled";
    static constexpr auto kAutocompleteModel = "settings.edge.autocompleteModel";
    static constexpr auto kUIWebOnDevice = "settings.edge.uiWebOnDevice";
    static constexpr auto kAzureEndpoint = "settings.azure.endpoint";
    static constexpr auto kAzureVersion = "settings.azure.version";
    static constexpr auto kIBMProjectID = "settings.ibm.projectID";
    static constexpr auto kOllamaBase = "settings.ollama.base";
    static constexpr auto kMLXBase = "settings.mlx.base";
    static constexpr auto kAirLLMBase = "settings.airllm.base";
    static constexpr auto kGitName = "settings.git.name";
    static constexpr auto kGitEmail = "settings.git.email";
    // Base names of secrets; the active scope and "__" go in front.
    static constexpr auto kGitToken = "github_token";
    static constexpr auto kUxoKey = "orvane_uxo_key";

    static constexpr int ModelListTimeoutMs = 20000;

    static SettingsStore &shared();

    // Loads from the standard defaults and writes nothing back. Code uses
    // shared(); a separate instance is for tests that restart the store.
    explicit SettingsStore(QObject *parent = nullptr);

    Provider provider() const { return m_provider; }
    void setProvider(Provider provider);
    QString model() const { return m_model; }
    void setModel(const QString &model);
    QString thinking() const { return m_thinking; }
    void setThinking(const QString &value);
    bool permissionAsk() const { return m_permissionAsk; }
    void setPermissionAsk(bool value);
    bool tokenSaver() const { return m_tokenSaver; }
    void setTokenSaver(bool value);
    QString voiceSendCode() const { return m_voiceSendCode; }
    void setVoiceSendCode(const QString &value);
    QString replyStyle() const { return m_replyStyle; }
    void setReplyStyle(const QString &value);
    bool voiceOnlyOutput() const { return m_voiceOnlyOutput; }
    void setVoiceOnlyOutput(bool value);
    QString speechVoiceID() const { return m_speechVoiceID; }
    void setSpeechVoiceID(const QString &value);
    bool alwaysListening() const { return m_alwaysListening; }
    void setAlwaysListening(bool value);
    int alwaysListeningIdleMinutes() const { return m_alwaysListeningIdleMinutes; }
    void setAlwaysListeningIdleMinutes(int value);
    bool idleChat() const { return m_idleChat; }
    void setIdleChat(bool value);
    int idleChatMinutes() const { return m_idleChatMinutes; }
    void setIdleChatMinutes(int value);
    bool idleChatAI() const { return m_idleChatAI; }
    void setIdleChatAI(bool value);
    int idleChatDailyCap() const { return m_idleChatDailyCap; }
    void setIdleChatDailyCap(int value);
    QString avatarStyle() const { return m_avatarStyle; }
    void setAvatarStyle(const QString &value);
    bool speakReplies() const { return m_speakReplies; }
    void setSpeakReplies(bool value);
    bool voiceInput() const { return m_voiceInput; }
    void setVoiceInput(bool value);
    bool autocompleteEnabled() const { return m_autocompleteEnabled; }
    void setAutocompleteEnabled(bool value);
    QString autocompleteModelName() const { return m_autocompleteModelName; }
    void setAutocompleteModelName(const QString &value);
    bool uiWebOnDevice() const { return m_uiWebOnDevice; }
    void setUiWebOnDevice(bool value);
    QString azureEndpoint() const { return m_azureEndpoint; }
    void setAzureEndpoint(const QString &value);
    QString azureAPIVersion() const { return m_azureAPIVersion; }
    void setAzureAPIVersion(const QString &value);
    QString ibmProjectID() const { return m_ibmProjectID; }
    void setIbmProjectID(const QString &value);
    QString ollamaBaseURL() const { return m_ollamaBaseURL; }
    void setOllamaBaseURL(const QString &value);
    QString mlxBaseURL() const { return m_mlxBaseURL; }
    void setMlxBaseURL(const QString &value);
    QString airllmBaseURL() const { return m_airllmBaseURL; }
    void setAirllmBaseURL(const QString &value);
    bool isFetching() const { return m_isFetching; }

    // Commit identity, read from storage at every call.
    QString gitName() const;
    void setGitName(const QString &name);
    QString gitEmail() const;
    void setGitEmail(const QString &email);

    // Secrets of the active scope; empty when none is stored or readable.
    QString githubToken() const;
    QString uxoKey() const;

    // Switches back-end and model together: each provider remembers its model.
    void selectProvider(Provider provider);
    // Trimmed; empty input removes the stored secret.
    void setAPIKey(const QString &key, Provider provider);
    // The secret store's write result (false when only the private file took
    // it); after a removal true, or false when the keychain did not answer.
    bool setGithubToken(const QString &token);
    void setUxoKey(const QString &key);
    // Whether the current provider can be used: a key for the hosted ones, a
    // base address for the self-hosted ones, always for the on-device one.
    bool hasAPIKey() const;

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
    void thinkingChanged();
    void permissionAskChanged();
    void tokenSaverChanged();
    void voiceSendCodeChanged();
    void replyStyleChanged();
    void voiceOnlyOutputChanged();
    void speechVoiceIDChanged();
    void alwaysListeningChanged();
    void alwaysListeningIdleMinutesChanged();
    void idleChatChanged();
    void idleChatMinutesChanged();
    void idleChatAIChanged();
    void idleChatDailyCapChanged();
    void avatarStyleChanged();
    void speakRepliesChanged();
    void voiceInputChanged();
    void autocompleteEnabledChanged();
    void autocompleteModelNameChanged();
    void uiWebOnDeviceChanged();
    void azureEndpointChanged();
    void azureAPIVersionChanged();
    void ibmProjectIDChanged();
    void ollamaBaseURLChanged();
    void mlxBaseURLChanged();
    void airllmBaseURLChanged();
    void isFetchingChanged();
    // Something not published as a property changed (keys, commit identity,
    // credit, fetched lists): views showing it read again.
    void changed();
    // The on-device model host reloads when the chosen on-device model may
    // have changed; it reads "settings.model.edge" itself.
    void edgeModelReloadRequested();

private:
    void setFetching(bool fetching);
    void requestEdgeReloadIfCurrent();
    void storeSecret(const QString &baseName, const QString &value, bool *writeResult);
    static QNetworkAccessManager &network();

    Provider m_provider = Provider::claude;
    QString m_model;
    QString m_thinking;
    bool m_permissionAsk = false;
    bool m_tokenSaver = false;
    QString m_voiceSendCode;
    QString m_replyStyle;
    bool m_voiceOnlyOutput = false;
    QString m_speechVoiceID;
    bool m_alwaysListening = false;
    int m_alwaysListeningIdleMinutes = 5;
    bool m_idleChat = false;
    int m_idleChatMinutes = 5;
    bool m_idleChatAI = false;
    int m_idleChatDailyCap = 10;
    QString m_avatarStyle;
    bool m_speakReplies = false;
    bool m_voiceInput = false;
    bool m_autocompleteEnabled = false;
    QString m_autocompleteModelName;
    bool m_uiWebOnDevice = false;
    QString m_azureEndpoint;
    QString m_azureAPIVersion;
    QString m_ibmProjectID;
    QString m_ollamaBaseURL;
    QString m_mlxBaseURL;
    QString m_airllmBaseURL;
    bool m_isFetching = false;

    int m_modelListTimeoutMs = ModelListTimeoutMs;
};
