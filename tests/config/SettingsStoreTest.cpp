/*
 * Exercises the settings store against the defaults, the settings files and the secret store: what
 * a launch loads, what an assignment writes, when change signals fire, and how keys and tokens
 * follow the active account. To stand for a restart, tests reopen the defaults and build a second
 * store on a fresh UserDefaults. Ordinary settings are app-wide and the fixture does not clear
 * them, whereas secrets sit under names prefixed with a random account scope and are deleted after
 * each test. Tests that swap the scope, the message handler, the keychains or the source of
 * installed models put them back before they end.
 */
#include "config/AccountScope.h"
#include "config/SettingsStore.h"
#include "platform/AppPaths.h"
#include "platform/SecretServiceKeychain.h"
#include "platform/UserDefaults.h"
#include "secrets/SecretStore.h"
#include "support/QtPrinters.h"

#include <QDirIterator>
#include <QFile>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

UserDefaults &standard()
{
    return UserDefaults::standard();
}

// Writes past the store's setters, so a test can plant values of the wrong type or outside the
// accepted set.
void storeRaw(const char *key, const QVariant &value)
{
    standard().setValue(QString::fromLatin1(key), value);
}

QVariant stored(const QString &key)
{
    return standard().value(key);
}

// Every test runs in an account scope of its own: one keyring serves the whole run.
class SettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Twelve hex digits of a fresh UUID keep this test's secrets apart from those of other
        // tests in the same keyring.
        scope = QStringLiteral("acct-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        setActiveAccountScope(accountScope, scope);
    }
    // scopedSecretName() builds the name from the scope active at this moment. A test that
    // switches accounts must switch back before it ends, or its secrets stay in the keyring.
    void TearDown() override
    {
        for (const QString &base : {QStringLiteral("openai"), QStringLiteral("claude"), QStringLiteral("github_token"),
                                    QStringLiteral("orvane_uxo_key")})
            deleteSecret(scopedSecretName(base));
    }

    AccountScope accountScope;
    QString scope;
};

TEST_F(SettingsStoreTest, fresh_profile_loads_the_defaults_and_writes_nothing)
{
    // Taken before the store is built, so that a key written by the constructor would show up in
    // the comparison at the end.
    const QStringList keysBefore = standard().keys();
    UserDefaults storeDefaults;
    SettingsStore store{storeDefaults};
    EXPECT_EQ(store.provider(), Provider::claude);
    EXPECT_EQ(store.model(), QStringLiteral("claude-sonnet-4-6"));
    EXPECT_EQ(store.thinking(), QStringLiteral("off"));
    EXPECT_EQ(store.replyStyle(), QStringLiteral("detail"));
    EXPECT_EQ(store.avatarStyle(), QStringLiteral("robot"));
    EXPECT_EQ(store.idleChatMinutes(), 5);
    EXPECT_EQ(store.idleChatDailyCap(), 10);
    EXPECT_EQ(store.alwaysListeningIdleMinutes(), 5);
    EXPECT_EQ(store.azureAPIVersion(), QStringLiteral("2024-05-01-preview"));
    EXPECT_EQ(store.githubAPIBase(), QStringLiteral("https://api.github.com"));
    EXPECT_FALSE(store.isFetching());
    // property() returns an invalid QVariant for an unknown name, which is not equal to
    // QVariant(false). The loop therefore also fails when a property is renamed or no longer
    // published.
    for (const char *name : {"permissionAsk", "tokenSaver", "voiceOnlyOutput", "alwaysListening", "idleChat",
                             "idleChatAI", "speakReplies", "voiceInput", "autocompleteEnabled", "uiWebOnDevice"})
        EXPECT_EQ(store.property(name), QVariant(false)) << name;
    for (const char *name : {"voiceSendCode", "speechVoiceID", "autocompleteModelName", "azureEndpoint", "ibmProjectID",
                             "ollamaBaseURL", "mlxBaseURL", "airllmBaseURL"})
        EXPECT_EQ(store.property(name), QVariant(QString())) << name;
    EXPECT_TRUE(store.gitName().isEmpty());
    EXPECT_TRUE(store.githubToken().isEmpty());
    EXPECT_TRUE(store.uxoKey().isEmpty());
    EXPECT_FALSE(store.hasAPIKey());
    EXPECT_EQ(standard().keys(), keysBefore) << "loading writes nothing back";
}

TEST_F(SettingsStoreTest, stored_values_outside_their_sets_load_as_defaults)
{
    struct Case
    {
        const char *key;
        QVariant value;
        // Null for a row that checks only that loading leaves the stored value alone.
        const char *property;
        QVariant loaded;
    };
    // Several settings appear with a value outside their set and one inside it: a daily cap of 7
    // loads as 10, while 25 loads as 25. The sets differ by setting, since 60 is refused for
    // idleChatMinutes but accepted for alwaysListeningIdleMinutes. Flags take "2" and " YES " as
    // true but "yes please" as false. An empty Azure version is kept as empty and not replaced by
    // the default version.
    const Case cases[] = {
        {SettingsStore::kProv, "edge", nullptr, {}},
        {SettingsStore::kIdleCap, 7, "idleChatDailyCap", 10},
        {SettingsStore::kIdleCap, "lots", "idleChatDailyCap", 10},
        {SettingsStore::kIdleCap, 25, "idleChatDailyCap", 25},
        {SettingsStore::kIdleMinutes, 60, "idleChatMinutes", 5},
        {SettingsStore::kIdleMinutes, 30, "idleChatMinutes", 30},
        {SettingsStore::kListenIdle, 30, "alwaysListeningIdleMinutes", 5},
        {SettingsStore::kListenIdle, 60, "alwaysListeningIdleMinutes", 60},
        {SettingsStore::kReplyStyle, "Plain", "replyStyle", "detail"},
        {SettingsStore::kReplyStyle, "technical", "replyStyle", "technical"},
        {SettingsStore::kAvatarStyle, "cat", "avatarStyle", "robot"},
        {SettingsStore::kAvatarStyle, "dragon", "avatarStyle", "dragon"},
        {SettingsStore::kThinking, "high", "thinking", "high"},
        {SettingsStore::kTokenSaver, "yes please", "tokenSaver", false},
        {SettingsStore::kPermission, " YES ", "permissionAsk", true},
        {SettingsStore::kIdleChat, "2", "idleChat", true},
        {SettingsStore::kVoiceInput, "0", "voiceInput", false},
        {SettingsStore::kListenIdle, "", "alwaysListeningIdleMinutes", 5},
        {SettingsStore::kAzureVersion, "", "azureAPIVersion", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value.toString().toStdString());
        storeRaw(c.key, c.value);
        // Makes the store load the value in its saved form, as a new launch would, and not the
        // QVariant that was just set.
        UserDefaults::reopenAllForTesting();
        UserDefaults storeDefaults;
        SettingsStore store{storeDefaults};
        if (c.property) {
            EXPECT_EQ(store.property(c.property), c.loaded);
        }
        // The correction happens in memory only. A stored cap of 7 is still 7 after a store has
        // loaded it as 10.
        EXPECT_EQ(stored(QString::fromLatin1(c.key)).toString(), c.value.toString()) << "the stored value stays";
    }

    // "edge" does name a provider, but a launch does not resume it; the other texts are not the
    // stored name of any provider. The model must fall back together with the provider, or the
    // store would pair claude with a model of another one.
    for (const char *raw : {"edge", "Claude", "nonsense", ""}) {
        storeRaw(SettingsStore::kProv, QString::fromLatin1(raw));
        UserDefaults storeDefaults;
        SettingsStore store{storeDefaults};
        EXPECT_EQ(store.provider(), Provider::claude) << raw;
        EXPECT_EQ(store.model(), QStringLiteral("claude-sonnet-4-6"));
    }
}

TEST_F(SettingsStoreTest, integers_are_stored_unchecked_and_checked_at_the_next_launch)
{
    {
        // The inner block ends the first store and its defaults before the reopening below, so the
        // second store can only learn the value from what was saved.
        UserDefaults storeDefaults;
        SettingsStore store{storeDefaults};
        // 7 is not an accepted cap, yet the setter takes it and the running store reports it. Only
        // loading checks the set, which turns the same 7 into 10 for the restarted store.
        store.setIdleChatDailyCap(7);
        EXPECT_EQ(store.idleChatDailyCap(), 7);
    }
    EXPECT_EQ(stored(QStringLiteral("settings.idleChatDailyCap")).toInt(), 7);
    UserDefaults::reopenAllForTesting();
    UserDefaults restartedDefaults;
    SettingsStore restarted{restartedDefaults};
    EXPECT_EQ(restarted.idleChatDailyCap(), 10);
}

TEST_F(SettingsStoreTest, every_change_persists_across_a_restart)
{
    {
        UserDefaults storeDefaults;
        SettingsStore store{storeDefaults};
        // The provider has to be chosen first, because setModel() files the model under the
        // current provider. Here that is settings.model.google; in the other order the name would
        // be stored for claude.
        store.selectProvider(Provider::google);
        store.setModel(QStringLiteral("gemini-2.5-pro"));
        store.setThinking(QStringLiteral("medium"));
        store.setPermissionAsk(true);
        store.setTokenSaver(true);
        store.setVoiceSendCode(QStringLiteral("over"));
        store.setReplyStyle(QStringLiteral("plain"));
        store.setVoiceOnlyOutput(true);
        store.setSpeechVoiceID(QStringLiteral("voice-2"));
        store.setAlwaysListening(true);
        store.setAlwaysListeningIdleMinutes(15);
        store.setIdleChat(true);
        store.setIdleChatMinutes(2);
        store.setIdleChatAI(true);
        store.setIdleChatDailyCap(50);
        store.setAvatarStyle(QStringLiteral("fox"));
        store.setSpeakReplies(true);
        store.setVoiceInput(true);
        store.setAutocompleteEnabled(true);
        store.setAutocompleteModelName(QStringLiteral("tiny.gguf"));
        store.setUiWebOnDevice(true);
        store.setAzureEndpoint(QStringLiteral("https://example.invalid/az"));
        store.setAzureAPIVersion(QStringLiteral("2025-01-01"));
        store.setIbmProjectID(QStringLiteral("proj-1"));
        store.setOllamaBaseURL(QStringLiteral("http://localhost:11434"));
        store.setMlxBaseURL(QStringLiteral("http://localhost:8080"));
        store.setAirllmBaseURL(QStringLiteral("http://localhost:8800"));
        store.setGitName(QStringLiteral("Ada Example"));
        store.setGitEmail(QStringLiteral("ada@example.invalid"));
        // Credit is kept per provider: after the restart google reads 12.5 while claude, which was
        // given none, reads 0.0.
        store.setProviderCredit(Provider::google, 12.5);
    }
    UserDefaults::reopenAllForTesting();
    UserDefaults sDefaults;
    SettingsStore s{sDefaults};
    EXPECT_EQ(s.provider(), Provider::google);
    EXPECT_EQ(s.model(), QStringLiteral("gemini-2.5-pro"));
    EXPECT_EQ(s.thinking(), QStringLiteral("medium"));
    EXPECT_TRUE(s.permissionAsk());
    EXPECT_TRUE(s.tokenSaver());
    EXPECT_EQ(s.voiceSendCode(), QStringLiteral("over"));
    EXPECT_EQ(s.replyStyle(), QStringLiteral("plain"));
    EXPECT_TRUE(s.voiceOnlyOutput());
    EXPECT_EQ(s.speechVoiceID(), QStringLiteral("voice-2"));
    EXPECT_TRUE(s.alwaysListening());
    EXPECT_EQ(s.alwaysListeningIdleMinutes(), 15);
    EXPECT_TRUE(s.idleChat());
    EXPECT_EQ(s.idleChatMinutes(), 2);
    EXPECT_TRUE(s.idleChatAI());
    EXPECT_EQ(s.idleChatDailyCap(), 50);
    EXPECT_EQ(s.avatarStyle(), QStringLiteral("fox"));
    EXPECT_TRUE(s.speakReplies());
    EXPECT_TRUE(s.voiceInput());
    EXPECT_TRUE(s.autocompleteEnabled());
    EXPECT_EQ(s.autocompleteModelName(), QStringLiteral("tiny.gguf"));
    EXPECT_TRUE(s.uiWebOnDevice());
    EXPECT_EQ(s.azureEndpoint(), QStringLiteral("https://example.invalid/az"));
    EXPECT_EQ(s.azureAPIVersion(), QStringLiteral("2025-01-01"));
    EXPECT_EQ(s.ibmProjectID(), QStringLiteral("proj-1"));
    EXPECT_EQ(s.ollamaBaseURL(), QStringLiteral("http://localhost:11434"));
    EXPECT_EQ(s.mlxBaseURL(), QStringLiteral("http://localhost:8080"));
    EXPECT_EQ(s.airllmBaseURL(), QStringLiteral("http://localhost:8800"));
    EXPECT_EQ(s.gitName(), QStringLiteral("Ada Example"));
    EXPECT_EQ(s.gitEmail(), QStringLiteral("ada@example.invalid"));
    EXPECT_DOUBLE_EQ(s.providerCredit(Provider::google), 12.5);
    EXPECT_DOUBLE_EQ(s.providerCredit(Provider::claude), 0.0);

    // All of it is app-wide: the account's own suite holds none of it.
    EXPECT_TRUE(scopedDefaults().keys().isEmpty());
    for (const QString &k : standard().keys())
        EXPECT_TRUE(k.startsWith(u"settings.") || k.startsWith(u"account.")) << k.toStdString();
    // The stored name does not always follow the property name: uiWebOnDevice lives in the edge
    // group, and a model is stored under its provider's name.
    EXPECT_EQ(stored(QStringLiteral("settings.edge.uiWebOnDevice")).toBool(), true);
    EXPECT_EQ(stored(QStringLiteral("settings.model.google")), QStringLiteral("gemini-2.5-pro"));
}

TEST_F(SettingsStoreTest, assignments_store_even_unchanged_values_and_notify_only_on_change)
{
    UserDefaults storeDefaults;
    SettingsStore store{storeDefaults};
    QSignalSpy thinking(&store, &SettingsStore::thinkingChanged);
    QSignalSpy cap(&store, &SettingsStore::idleChatDailyCapChanged);
    // These three values equal the loaded defaults. They must still be written, so that the choice
    // is on record, but must not be signalled.
    store.setThinking(QStringLiteral("off"));
    store.setIdleChatDailyCap(10);
    store.setPermissionAsk(false);
    EXPECT_EQ(stored(QStringLiteral("settings.thinking")), QStringLiteral("off"));
    EXPECT_EQ(stored(QStringLiteral("settings.idleChatDailyCap")).toInt(), 10);
    EXPECT_TRUE(standard().contains(QStringLiteral("settings.permissionAsk")));
    EXPECT_EQ(thinking.count(), 0);
    store.setThinking(QStringLiteral("low"));
    store.setIdleChatDailyCap(25);
    EXPECT_EQ(thinking.count(), 1);
    // The spy has watched since before the assignment of 10, so a total of 1 shows that only the
    // step from 10 to 25 was announced.
    EXPECT_EQ(cap.count(), 1);
}

// Every published setting under the key earlier versions used, with a value
// of the shape they stored and another to assign.
struct StoredSetting
{
    // Passed to property(), setProperty() and indexOfProperty(), so it must match the published
    // property name exactly.
    const char *property;
    const char *key;
    // Must be a value that loading accepts, since a test expects it back unaltered: 60 works for
    // alwaysListeningIdleMinutes but would load as 5 for idleChatMinutes.
    QVariant stored;
    // Must differ from the stored value, or the test that counts announcements would have no
    // change to make. Its type matters as well, because the type that gets stored is compared with
    // it.
    QVariant assigned;
};

// Three tests walk this table. A new writable property of the store needs a row here, or
// the_key_table_covers_every_published_setting fails. Changing a key in a row means that values
// already saved under the old key are no longer found. Whole-number doubles are spelled 0.0 and
// 1.0 so that the QVariant holds a double and not an int.
const StoredSetting storedSettings[] = {
    {"thinking", "settings.thinking", QStringLiteral("high"), QStringLiteral("low")},
    {"permissionAsk", "settings.permissionAsk", true, false},
    {"tokenSaver", "settings.tokenSaver", true, false},
    {"voiceSendCode", "settings.voiceSendCode", QStringLiteral("over"), QStringLiteral("send it")},
    {"replyStyle", "settings.replyStyle", QStringLiteral("technical"), QStringLiteral("plain")},
    {"voiceOnlyOutput", "settings.voiceOnlyOutput", true, false},
    {"speechVoiceID", "settings.speechVoiceID", QStringLiteral("voice-1"), QStringLiteral("voice-2")},
    {"alwaysListening", "settings.alwaysListening", true, false},
    {"alwaysListeningIdleMinutes", "settings.alwaysListeningIdleMinutes", 60, 2},
    {"idleChat", "settings.idleChat", true, false},
    {"idleChatMinutes", "settings.idleChatMinutes", 30, 15},
    {"idleChatAI", "settings.idleChatAI", true, false},
    {"idleChatDailyCap", "settings.idleChatDailyCap", 50, 5},
    {"avatarStyle", "settings.avatarStyle", QStringLiteral("droid"), QStringLiteral("owl")},
    {"speakReplies", "settings.speakReplies", true, false},
    {"voiceInput", "settings.voiceInput", true, false},
    {"autocompleteEnabled", "settings.autocompleteEnabled", true, false},
    {"autocompleteModelName", "settings.edge.autocompleteModel", QStringLiteral("a.gguf"), QStringLiteral("b.gguf")},
    {"uiWebOnDevice", "settings.edge.uiWebOnDevice", true, false},
    {"azureEndpoint", "settings.azure.endpoint", QStringLiteral("https://a.invalid"),
     QStringLiteral("https://b.invalid")},
    {"azureAPIVersion", "settings.azure.version", QStringLiteral("2024-10-21"), QStringLiteral("2025-01-01")},
    {"ibmProjectID", "settings.ibm.projectID", QStringLiteral("proj-1"), QStringLiteral("proj-2")},
    {"ollamaBaseURL", "settings.ollama.base", QStringLiteral("http://localhost:11434"), QString()},
    {"mlxBaseURL", "settings.mlx.base", QStringLiteral("http://localhost:8080"), QString()},
    {"airllmBaseURL", "settings.airllm.base", QStringLiteral("http://localhost:8800"), QString()},
    {"githubAPIBase", "settings.github.apiBase", QStringLiteral("https://ghe.example.com/api/v3"),
     QStringLiteral("http://127.0.0.1:8080")},
    {"githubRawBase", "settings.github.rawBase", QStringLiteral("https://raw.ghe.example.com"),
     QStringLiteral("http://127.0.0.1:8080/raw")},
    {"githubWebHost", "settings.github.webHost", QStringLiteral("ghe.example.com"), QStringLiteral("127.0.0.1:8080")},
    {"supportEmail", "support.email", QStringLiteral("help@example.org"), QStringLiteral("desk@example.org")},
    {"helpCenterURL", "support.helpCenterURL", QStringLiteral("https://help.example.org"),
     QStringLiteral("http://127.0.0.1:8080/help")},
    {"designToolbarRelX", "design.toolbar.relX", 0.0, 0.5},
    {"designToolbarRelY", "design.toolbar.relY", 1.0, 0.25},
    {"designToolbarOrient", "design.toolbar.orient", QStringLiteral("h"), QStringLiteral("v")},
};

TEST_F(SettingsStoreTest, every_setting_keeps_its_key_and_stored_shape)
{
    for (const StoredSetting &row : storedSettings) {
        SCOPED_TRACE(row.property);
        const QString key = QString::fromLatin1(row.key);
        standard().setValue(key, row.stored);
        UserDefaults::reopenAllForTesting(); // read back from the file, as after an update

        UserDefaults storeDefaults;
        SettingsStore store{storeDefaults};
        EXPECT_EQ(store.property(row.property), row.stored) << "a value stored before reads the same";

        EXPECT_TRUE(store.setProperty(row.property, row.assigned));
        EXPECT_EQ(stored(key), row.assigned);
        // Equality alone is not enough: QVariant compares numbers by value, so an int 2 equals a
        // double 2.0. The type check catches a setter that starts to store another kind of value.
        EXPECT_EQ(stored(key).typeId(), row.assigned.typeId()) << "stored as the same kind of value";
        UserDefaults::reopenAllForTesting();
        UserDefaults restartedDefaults;
        // A third store on freshly opened defaults shows that the assigned value, and not only the
        // planted one, survives a restart.
        EXPECT_EQ(SettingsStore(restartedDefaults).property(row.property), row.assigned);
    }
}

TEST_F(SettingsStoreTest, the_key_table_covers_every_published_setting)
{
    QStringList published;
    const QMetaObject &meta = SettingsStore::staticMetaObject;
    // Starting at propertyOffset() skips what the base class publishes, such as QObject's
    // objectName, which is writable but is no setting.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        if (meta.property(i).isWritable())
            published.append(QString::fromLatin1(meta.property(i).name()));
    }
    // These two have no row because the key of a model depends on the current provider, which a
    // fixed property and key pair cannot express.
    QStringList tabled = {QStringLiteral("provider"), QStringLiteral("model")}; // tested on their own
    for (const StoredSetting &row : storedSettings)
        tabled.append(QString::fromLatin1(row.property));
    // Properties come in declaration order and rows in table order, so both lists are sorted
    // before they are compared. A duplicate row would still show up as a difference.
    published.sort();
    tabled.sort();
    EXPECT_EQ(published, tabled);
}

TEST_F(SettingsStoreTest, an_unchanged_assignment_is_stored_but_announces_nothing)
{
    UserDefaults storeDefaults;
    SettingsStore store{storeDefaults};
    for (const StoredSetting &row : storedSettings) {
        SCOPED_TRACE(row.property);
        const QMetaProperty property = store.metaObject()->property(store.metaObject()->indexOfProperty(row.property));
        // The spy takes the notify signal from the property's meta data, so one loop can watch a
        // different signal for each row.
        QSignalSpy changed(&store, property.notifySignal());
        const QString key = QString::fromLatin1(row.key);

        // The store has already loaded its value, so removing the key does not change what it
        // reports. If the key exists after the next write, that write put it there.
        standard().remove(key);
        ASSERT_TRUE(property.write(&store, property.read(&store)));
        EXPECT_TRUE(standard().contains(key)) << "written although unchanged";
        EXPECT_EQ(changed.count(), 0);

        // Picks whichever of the two values the store does not hold now, so the test does not
        // depend on what was loaded. If thinking is "off" it writes "high"; if it is already
        // "high" it writes "low". The first write is then a real change and the second a repeat.
        const QVariant other = property.read(&store) == row.stored ? row.assigned : row.stored;
        ASSERT_TRUE(property.write(&store, other));
        ASSERT_TRUE(property.write(&store, other));
        EXPECT_EQ(changed.count(), 1) << "one announcement for one change";
    }

    QSignalSpy provider(&store, &SettingsStore::providerChanged);
    QSignalSpy model(&store, &SettingsStore::modelChanged);
    standard().remove(QStringLiteral("settings.provider"));
    // Provider and model are assigned the values they already have: both keys must be written and
    // neither signal may fire.
    store.setProvider(store.provider());
    store.setModel(store.model());
    EXPECT_EQ(stored(QStringLiteral("settings.provider")), QStringLiteral("claude"));
    EXPECT_EQ(stored(QStringLiteral("settings.model.claude")), QStringLiteral("claude-sonnet-4-6"));
    EXPECT_EQ(provider.count(), 0);
    EXPECT_EQ(model.count(), 0);
}

TEST_F(SettingsStoreTest, agent_name_is_read_as_stored_at_every_call)
{
    standard().remove(QStringLiteral("settings.agent.name"));
    EXPECT_EQ(SettingsStore::agentName(), QString());
    // agentName() is static and asks the defaults at each call, so a raw write shows up without a
    // store being built. The space and the newline come back too, which leaves any trimming to the
    // caller.
    storeRaw("settings.agent.name", QStringLiteral(" Nova\n"));
    EXPECT_EQ(SettingsStore::agentName(), QStringLiteral(" Nova\n"));
    standard().remove(QStringLiteral("settings.agent.name"));
}

TEST_F(SettingsStoreTest, each_provider_remembers_its_model)
{
    UserDefaults storeDefaults;
    SettingsStore store{storeDefaults};
    store.selectProvider(Provider::openai);
    // Nothing is remembered for openai yet, so the switch picks the first of its presets.
    EXPECT_EQ(store.model(), QStringLiteral("gpt-4o-mini"));
    store.setModel(QStringLiteral("gpt-5.4"));
    store.selectProvider(Provider::claude);
    EXPECT_EQ(store.model(), QStringLiteral("claude-sonnet-4-6"));
    store.setModel(QStringLiteral("claude-opus-4-8"));
    // Going back must bring up gpt-5.4, the model chosen before the detour, and neither the preset
    // nor claude's model. Each provider has a model key of its own, so the claude choice made in
    // between overwrites nothing.
    store.selectProvider(Provider::openai);
    EXPECT_EQ(store.model(), QStringLiteral("gpt-5.4"));
    EXPECT_EQ(stored(QStringLiteral("settings.model.claude")), QStringLiteral("claude-opus-4-8"));
    EXPECT_EQ(stored(QStringLiteral("settings.provider")), QStringLiteral("openai"));

    UserDefaults::reopenAllForTesting();
    UserDefaults restartedDefaults;
    SettingsStore restarted{restartedDefaults};
    EXPECT_EQ(restarted.provider(), Provider::openai);
    EXPECT_EQ(restarted.model(), QStringLiteral("gpt-5.4"));
}

TEST_F(SettingsStoreTest, on_device_choices_ask_the_host_to_reload_after_the_write)
{
    // The source is a function set for the whole process, and the test replaces it several times
    // to act out models being deleted and downloaded.
    setInstalledEdgeModelsSource([] { return QStringList{"large.gguf", "small.gguf"}; });
    UserDefaults storeDefaults;
    SettingsStore store{storeDefaults};
    QString modelSeenByHost;
    int reloads = 0;
    QObject::connect(&store, &SettingsStore::edgeModelReloadRequested, &store, [&] {
        ++reloads;
        // Reads the defaults from inside the signal. If the reload were requested before the
        // write, the host would see the old model here.
        modelSeenByHost = stored(QStringLiteral("settings.model.edge")).toString();
    });
    store.setModel(QStringLiteral("x"));
    EXPECT_EQ(reloads, 0) << "not while a hosted provider is current";

    store.selectProvider(Provider::edge);
    // Nothing is remembered for edge, so the first installed file is taken. Selecting the provider
    // requests one reload and adopting that model requests another.
    EXPECT_EQ(store.model(), QStringLiteral("large.gguf"));
    EXPECT_EQ(reloads, 2) << "one for the provider, one for the model";
    EXPECT_EQ(modelSeenByHost, QStringLiteral("large.gguf"));
    EXPECT_EQ(store.modelChoices(Provider::edge), (QStringList{"large.gguf", "small.gguf"}));
    // The on-device provider counts as ready although no key was ever stored for it.
    EXPECT_TRUE(store.hasAPIKey());

    setInstalledEdgeModelsSource([] { return QStringList(); });
    store.selectProvider(Provider::ollama);
    store.selectProvider(Provider::edge);
    // The remembered name wins even though the source now lists no files: selecting a provider
    // does not check that its model is still installed.
    EXPECT_EQ(store.model(), QStringLiteral("large.gguf")) << "remembered";
    standard().remove(QStringLiteral("settings.model.edge"));
    // Edge is already the current provider, yet selecting it again looks the model up afresh. With
    // the key removed and no file installed, the result is an empty name.
    store.selectProvider(Provider::edge);
    EXPECT_EQ(store.model(), QString()) << "no remembered model and none installed";
    setInstalledEdgeModelsSource([] { return QStringList{"small.gguf"}; });
    store.selectProvider(Provider::ollama);
    store.selectProvider(Provider::edge);
    // The earlier empty result must not count as a remembered choice, or edge would stay without a
    // model after a download.
    EXPECT_EQ(store.model(), QStringLiteral("small.gguf")) << "an empty choice is none: the first one downloaded since";

    UserDefaults::reopenAllForTesting();
    UserDefaults restartedDefaults;
    // Edge was the last provider selected, and the new store still starts on claude. A hosted
    // provider such as openai does come back after a restart.
    EXPECT_EQ(SettingsStore(restartedDefaults).provider(), Provider::claude) << "the app never starts on the on-device model";
    // Clears the process-wide source, so that later tests do not see small.gguf as installed.
    setInstalledEdgeModelsSource({});
}

TEST_F(SettingsStoreTest, keys_are_trimmed_kept_only_in_the_secret_store_and_per_account)
{
    UserDefaults storeDefaults;
    SettingsStore store{storeDefaults};
    store.selectProvider(Provider::openai);
    QSignalSpy changed(&store, &SettingsStore::changed);
    // A random key cannot occur in a settings file by chance, so a match in the scan below means
    // that the store wrote it.
    const QString key = QStringLiteral("sk-test-") + QUuid::createUuid().toString(QUuid::Id128);
    store.setAPIKey(QStringLiteral("  \t") + key + QStringLiteral("\n"), Provider::openai);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(store.hasAPIKey());
    // Compared inside EXPECT_TRUE, a mismatch prints only the expression and not the key itself.
    // The full name is spelled out as scope, two underscores and provider, which pins the form
    // under which keys are stored.
    EXPECT_TRUE(readSecret(scope + QStringLiteral("__openai")) == key) << "stored trimmed under the scoped name";
    EXPECT_TRUE(storedAPIKey(Provider::openai) == key);

    // No settings file holds the key.
    UserDefaults::standard().sync();
    // Both the app-wide and the account's defaults are flushed before the scan; a value still
    // waiting in memory would not be found in the files.
    scopedDefaults().sync();
    QDirIterator files(AppPaths::configDir(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(key.toUtf8())) << file.fileName().toStdString();
    }

    // Another account does not see it; provider and model stay.
    setActiveAccountScope(accountScope, QStringLiteral("other-") + scope);
    // hasAPIKey() looks under the scope active at the time of the call, so the same store object
    // answers false here and true again after the switch back, without being rebuilt.
    EXPECT_FALSE(store.hasAPIKey());
    EXPECT_EQ(store.provider(), Provider::openai);
    EXPECT_EQ(store.model(), QStringLiteral("gpt-4o-mini"));
    setActiveAccountScope(accountScope, scope);
    EXPECT_TRUE(store.hasAPIKey());

    // Only white space is left with nothing after trimming, and an empty key means removal: the
    // secret is gone afterwards, not stored as an empty text.
    store.setAPIKey(QStringLiteral(" \n\t "), Provider::openai);
    EXPECT_FALSE(store.hasAPIKey());
    EXPECT_EQ(readSecret(scope + QStringLiteral("__openai")), std::nullopt);
    // One signal for storing and one for removing. The two account switches in between add none,
    // so whoever shows key state must learn of a switch some other way.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(SettingsStoreTest, self_hosted_back_ends_need_an_address_not_a_key)
{
    UserDefaults storeDefaults;
    SettingsStore store{storeDefaults};
    const struct
    {
        Provider provider;
        void (SettingsStore::*setter)(const QString &);
    } rows[] = {{Provider::ollama, &SettingsStore::setOllamaBaseURL},
                {Provider::mlx, &SettingsStore::setMlxBaseURL},
                {Provider::airllm, &SettingsStore::setAirllmBaseURL}};
    for (const auto &row : rows) {
        // hasAPIKey() answers for the current provider, so each row has to select its own before
        // setting an address.
        store.selectProvider(row.provider);
        (store.*row.setter)(QStringLiteral("  \t "));
        // An address of spaces and tabs counts as none; otherwise a blank field would make the
        // provider look ready.
        EXPECT_FALSE(store.hasAPIKey()) << rawValue(row.provider).toStdString();
        (store.*row.setter)(QStringLiteral("http://localhost:11434"));
        EXPECT_TRUE(store.hasAPIKey()) << rawValue(row.provider).toStdString();
    }
}

TEST_F(SettingsStoreTest, github_token_and_decision_key_follow_the_scope)
{
    UserDefaults storeDefaults;
    SettingsStore store{storeDefaults};
    const QString token = QStringLiteral("ghp_") + QUuid::createUuid().toString(QUuid::Id128);
    QStringList logLines;
    // A Qt message handler is a plain function pointer, so the lambda cannot capture the list and
    // reaches it through this static pointer. The earlier handler must be back before logLines
    // goes out of scope, or a later message would be appended to a dead list.
    static QStringList *sink = nullptr;
    sink = &logLines;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { sink->append(message); });
    // Where the token ends up depends on the machine running the test, so the result is recorded
    // and compared with the log line instead of being required.
    const bool written
        = store.setGithubToken(QStringLiteral(" ") + token + QStringLiteral("\n")) == SecretWrite::keychain;
    qInstallMessageHandler(previous);

    EXPECT_TRUE(store.githubToken() == token);
    ASSERT_EQ(logLines.size(), 1);
    // The length is that of the trimmed token: 4 characters of prefix and 32 hex digits make 36,
    // although 38 characters were passed in.
    EXPECT_EQ(logLines[0], QStringLiteral("🔑 setGithubToken: len=%1 keychain=%2 readback=match store=%3")
                               .arg(token.size())
                               .arg(written ? "true" : "false", secretStorageLabel()));
    // Skips the fixed prefix, which is no secret, and looks for the first eight random digits.
    EXPECT_FALSE(logLines[0].contains(token.mid(4, 8))) << "no character of the token is logged";

    store.setUxoKey(QStringLiteral("uxo-1 "));
    EXPECT_TRUE(store.uxoKey() == QStringLiteral("uxo-1"));
    EXPECT_TRUE(readSecret(scope + QStringLiteral("__orvane_uxo_key")).has_value());

    setActiveAccountScope(accountScope, QStringLiteral("other-") + scope);
    EXPECT_TRUE(store.githubToken().isEmpty());
    EXPECT_TRUE(store.uxoKey().isEmpty());
    // Returns to the test's own account, both for the removal below and so that TearDown deletes
    // the right names.
    setActiveAccountScope(accountScope, scope);

    logLines.clear();
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { sink->append(m); });
    // Blank text removes the token. The caller gets the same result as for a successful write to
    // the keychain, so it can tell this from a failed removal.
    EXPECT_EQ(store.setGithubToken(QStringLiteral("   ")), SecretWrite::keychain);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(logLines.isEmpty()) << "a removal logs nothing";
    EXPECT_TRUE(store.githubToken().isEmpty());
}

TEST_F(SettingsStoreTest, removing_the_github_token_while_the_keychain_does_not_answer_is_a_failure)
{
    UserDefaults storeDefaults;
    SettingsStore store{storeDefaults};
    // The real service (or none) given no time to answer.
    SecretStore::setKeychainsForTesting(
        std::make_shared<SecretServiceKeychain>(SecretStore::serviceName(), std::chrono::milliseconds(0)), nullptr);
    // With no time to answer, the service cannot confirm that the token is gone. Reporting success
    // would let the user believe it was removed while it may still be stored.
    EXPECT_EQ(store.setGithubToken(QStringLiteral("  ")), SecretWrite::failed);
    // Done before TearDown, whose deletions would otherwise go through the keychain that has no
    // time to answer.
    SecretStore::setKeychainsForTesting(nullptr, nullptr);
}

TEST_F(SettingsStoreTest, model_choices_are_presets_then_new_fetched_ids)
{
    UserDefaults storeDefaults;
    SettingsStore store{storeDefaults};
    // Written after the store was built, and still seen below: fetched ids are read from the
    // defaults when the choices are asked for.
    storeRaw("settings.fetched.openai", QStringList{"o3-mini", "gpt-4o-mini", "gpt-5.4", "gpt-4o"});
    // The three presets keep their order and come first. Of the fetched ids, gpt-4o-mini and
    // gpt-5.4 are already there and are dropped, so only o3-mini and gpt-4o are added, in the
    // order they were fetched.
    EXPECT_EQ(store.modelChoices(Provider::openai),
              (QStringList{"gpt-4o-mini", "gpt-5.4-mini", "gpt-5.4", "o3-mini", "gpt-4o"}));
    EXPECT_EQ(store.modelChoices(Provider::deepseek), (QStringList{"deepseek-chat", "deepseek-reasoner"}));
    EXPECT_TRUE(store.fetchedModels(Provider::deepseek).isEmpty());
}

TEST(SettingsStoreNames, avatar_display_names)
{
    // The match is exact: "Owl" with a capital is unknown and gets "Robot", the same as an empty
    // style.
    const std::pair<const char *, const char *> names[]
        = {{"owl", "Owl"},     {"penguin", "Penguin"}, {"fox", "Fox"},   {"dragon", "Dragon"},
           {"droid", "Droid"}, {"robot", "Robot"},     {"Owl", "Robot"}, {"", "Robot"}};
    for (const auto &[style, shown] : names)
        EXPECT_EQ(SettingsStore::avatarStyleDisplayName(QString::fromLatin1(style)), QString::fromLatin1(shown));
}

} // namespace
