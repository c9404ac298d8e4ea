#include "settings/AIModelPage.h"

#include "chrome/DisclosureSection.h"
#include "chrome/SecretField.h"
#include "chrome/SettingsFormSection.h"
#include "config/AccountScope.h"
#include "config/SettingsPageActions.h"
#include "config/SettingsStore.h"
#include "platform/SecretServiceKeychain.h"
#include "platform/UserDefaults.h"
#include "secrets/SecretStore.h"
#include "support/LocalHttpServer.h"
#include "support/TestTheme.h"
#include "support/Wait.h"
#include "theme/ThemeStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUuid>

#include <gtest/gtest.h>

using vantle::test::LocalHttpServer;
using vantle::test::waitUntil;

namespace {

class AIModelPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setActiveAccountScope(theme.scope(),
                              QStringLiteral("page-") + QUuid::createUuid().toString(QUuid::Id128).left(12));
        settings.selectProvider(Provider::claude);
    }
    void TearDown() override
    {
        page.reset();
        setModelsListServerForTesting({});
        for (Provider p : allProviders())
            deleteSecret(scopedSecretName(rawValue(p)));
        deleteSecret(scopedSecretName(QString::fromLatin1(SettingsStore::kUxoKey)));
    }

    AIModelPage &open()
    {
        page = std::make_unique<AIModelPage>(settings, actions, theme);
        page->resize(720, 1400);
        page->show();
        settle();
        return *page;
    }
    // The keychain answers on a worker: until the keys read last are in.
    void settle()
    {
        EXPECT_TRUE(waitUntil([&] { return settings.keys().isKnown() && !settings.keys().isReading(); }, 15000));
    }
    // Clicks a Save or Remove button and waits for its answer and the keys read after it.
    void clickAndSettle(QPushButton *button)
    {
        QSignalSpy answered(&settings, &SettingsStore::keysChanged);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(answered.wait(15000));
        settle();
    }
    template<typename T>
    T *find(const QString &name) const
    {
        T *found = page->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    bool shown(const QString &name) const { return find<QWidget>(name)->isVisibleTo(page.get()); }

    // Picks the entry with `data` the way the keyboard does, one step at a time.
    static void choose(QComboBox *picker, const QString &data)
    {
        const int target = picker->findData(data);
        ASSERT_GE(target, 0) << data.toStdString();
        picker->setFocus();
        while (picker->currentIndex() != target)
            QTest::keyClick(picker, picker->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }
    static void retype(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    QString headerOfSection(const QWidget *inside) const
    {
        for (const QObject *o = inside; o; o = o->parent()) {
            if (auto *section = qobject_cast<const SettingsFormSection *>(o))
                return section->header();
        }
        return {};
    }

    UserDefaults settingsDefaults;
    SettingsStore settings{settingsDefaults};
    SettingsPageActions actions;
    vantle::test::TestTheme theme;
    std::unique_ptr<AIModelPage> page;
};

TEST_F(AIModelPageTest, switching_provider_shows_its_model_and_masked_key_and_clears_the_fetch_status)
{
    settings.selectProvider(Provider::openai);
    settings.setModel(QStringLiteral("gpt-5.4"));
    settings.selectProvider(Provider::claude);
    settings.setAPIKey(QStringLiteral("sk-openai-1"), Provider::openai);
    settings.setAPIKey(QStringLiteral("sk-ant-1"), Provider::claude);
    open();
    auto *key = find<SecretField>("apiKeyField");
    EXPECT_EQ(key->lineEdit()->text(), QStringLiteral("sk-ant-1"));
    QTest::mouseClick(key->eyeButton(), Qt::LeftButton);
    EXPECT_EQ(key->lineEdit()->echoMode(), QLineEdit::Normal);

    choose(find<QComboBox>("providerPicker"), QStringLiteral("openai"));

    EXPECT_EQ(settings.provider(), Provider::openai);
    EXPECT_EQ(settings.model(), QStringLiteral("gpt-5.4")) << "the model last stored for it";
    EXPECT_EQ(find<QComboBox>("modelPicker")->currentData().toString(), QStringLiteral("gpt-5.4"));
    EXPECT_EQ(key->lineEdit()->text(), QStringLiteral("sk-openai-1"));
    EXPECT_EQ(key->lineEdit()->echoMode(), QLineEdit::Password) << "masked again";
    EXPECT_EQ(headerOfSection(key), QStringLiteral("OpenAI API Key"));
    EXPECT_EQ(find<QLabel>("modelPrice")->text(), QStringLiteral("$2.5 / $15"));

    choose(find<QComboBox>("providerPicker"), QStringLiteral("deepseek"));
    EXPECT_EQ(settings.model(), QStringLiteral("deepseek-chat")) << "nothing stored: the first preset";
    EXPECT_EQ(key->lineEdit()->text(), QString());
    EXPECT_FALSE(shown("removeKey"));
}

TEST_F(AIModelPageTest, the_on_device_provider_offers_the_downloaded_models_and_takes_the_hugging_face_token)
{
    QStringList installed;
    setInstalledEdgeModelsSource([&installed] { return installed; });
    // The hook reads a local: it is cleared however the test ends.
    const auto restoreSource = qScopeGuard([] { setInstalledEdgeModelsSource({}); });
    UserDefaults::standard().remove(QStringLiteral("settings.model.edge"));
    open();
    auto *providers = find<QComboBox>("providerPicker");
    ASSERT_EQ(providers->count(), 16);
    EXPECT_EQ(providers->itemText(15), QStringLiteral("On-device (Edge)"));
    EXPECT_FALSE(shown("onDeviceModelsLink"));

    // Nothing downloaded yet: no model to pick, and the way to download one.
    choose(providers, QStringLiteral("edge"));
    EXPECT_EQ(settings.provider(), Provider::edge);
    EXPECT_EQ(settings.model(), QString());
    EXPECT_EQ(find<QComboBox>("modelPicker")->count(), 0) << "no empty row for the missing model";
    auto *link = find<QPushButton>("onDeviceModelsLink");
    EXPECT_TRUE(shown("onDeviceModelsLink"));
    const SettingsFormSection *footer = nullptr;
    for (const QObject *o = providers; o && !footer; o = o->parent())
        footer = qobject_cast<const SettingsFormSection *>(o);
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->footer().startsWith(QStringLiteral("No on-device model is on this computer yet")));
    int requests = 0;
    QObject counting; // the fixture's page outlives the test body
    QObject::connect(page.get(), &AIModelPage::onDeviceModelsRequested, &counting, [&requests] { ++requests; });
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(requests, 1);

    // The key of this provider is the Hugging Face token.
    auto *key = find<SecretField>("apiKeyField")->lineEdit();
    EXPECT_EQ(key->placeholderText(), keyHint(Provider::edge));
    EXPECT_EQ(find<QPushButton>("keyPageLink")->text(), QStringLiteral("Get access token →"));
    retype(key, QStringLiteral("hf_example_token"));
    clickAndSettle(find<QPushButton>("saveKey"));
    EXPECT_EQ(readSecret(QStringLiteral("%1__edge").arg(activeAccountScope())), QStringLiteral("hf_example_token"));
    EXPECT_EQ(find<QLabel>("keyCount")->text(), QStringLiteral("0 of 15")) << "the count is of the cloud providers";
    EXPECT_FALSE(find<QPushButton>("fetchModels")->isEnabled());

    // Downloaded models are the choices; the first one is taken.
    installed = {QStringLiteral("gemma-small"), QStringLiteral("qwen-tiny")};
    choose(providers, QStringLiteral("claude"));
    choose(providers, QStringLiteral("edge"));
    EXPECT_EQ(settings.model(), QStringLiteral("gemma-small"));
    auto *models = find<QComboBox>("modelPicker");
    ASSERT_EQ(models->count(), 2);
    EXPECT_TRUE(footer->footer().startsWith(QStringLiteral("The Model list holds the models downloaded")));
    choose(models, QStringLiteral("qwen-tiny"));
    ASSERT_TRUE(waitUntil([&] { return settings.model() == QStringLiteral("qwen-tiny"); }));
    EXPECT_EQ(UserDefaults::standard().value(QStringLiteral("settings.model.edge")).toString(),
              QStringLiteral("qwen-tiny"));
    EXPECT_EQ(key->text(), QStringLiteral("hf_example_token")) << "the stored token comes back with the provider";
}

// The on-device models are files on this computer: nothing to fetch or type
// in, and no thinking level or output compaction for them.
TEST_F(AIModelPageTest, options_of_the_hosted_models_are_hidden_for_the_on_device_provider)
{
    const QStringList installed{QStringLiteral("gemma-small")};
    setInstalledEdgeModelsSource([&installed] { return installed; });
    const auto restoreSource = qScopeGuard([] { setInstalledEdgeModelsSource({}); });
    settings.setAPIKey(QStringLiteral("sk-openai-1"), Provider::openai);
    open();
    const QStringList cloudOnly{QStringLiteral("thinkingRow"), QStringLiteral("tokenSaverRow"),
                                QStringLiteral("fetchRow"), QStringLiteral("customModelSection")};
    const std::pair<const char *, bool> rows[] = {{"openai", true}, {"edge", false}, {"claude", true}};
    for (const auto &[provider, offered] : rows) {
        choose(find<QComboBox>("providerPicker"), QString::fromLatin1(provider));
        for (const QString &name : cloudOnly)
            EXPECT_EQ(shown(name), offered) << provider << " " << name.toStdString();
        EXPECT_EQ(shown("onDeviceModelsLink"), !offered) << provider;
    }
    EXPECT_TRUE(shown("thinkingPicker"));
    EXPECT_TRUE(shown("fetchModels"));
    EXPECT_EQ(find<QLineEdit>("customModel")->placeholderText(), QStringLiteral("e.g. claude-opus-4-9"));
}

// A model downloaded while the page is open joins its Model list at once.
TEST_F(AIModelPageTest, the_on_device_model_list_follows_the_installed_models_while_the_page_is_open)
{
    QStringList installed;
    setInstalledEdgeModelsSource([&installed] { return installed; });
    const auto restoreSource = qScopeGuard([] { setInstalledEdgeModelsSource({}); });
    UserDefaults::standard().remove(QStringLiteral("settings.model.edge"));
    open();
    choose(find<QComboBox>("providerPicker"), QStringLiteral("edge"));
    auto *models = find<QComboBox>("modelPicker");
    ASSERT_EQ(models->count(), 0);
    const SettingsFormSection *section = nullptr;
    for (const QObject *o = models; o && !section; o = o->parent())
        section = qobject_cast<const SettingsFormSection *>(o);
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->footer().startsWith(QStringLiteral("No on-device model is on this computer yet")));

    installed = {QStringLiteral("qwen-tiny")};
    page->refreshInstalledModels();
    ASSERT_EQ(models->count(), 1);
    EXPECT_EQ(models->itemData(0).toString(), QStringLiteral("qwen-tiny"));
    EXPECT_TRUE(section->footer().startsWith(QStringLiteral("The Model list holds the models downloaded")));

    installed.clear();
    page->refreshInstalledModels();
    EXPECT_EQ(models->count(), 0) << "a removed model leaves the list";
}

TEST_F(AIModelPageTest, a_custom_model_id_is_stored_per_keystroke_and_joins_the_picker_and_price_table)
{
    open();
    auto *field = find<QLineEdit>("customModel");
    EXPECT_EQ(field->text(), QStringLiteral("claude-sonnet-4-6"));
    EXPECT_FALSE(shown("customModelMark"));
    EXPECT_FALSE(find<QPushButton>("resetModel")->isEnabled());
    EXPECT_EQ(find<QPushButton>("resetModel")->text(), QStringLiteral("Reset to default (claude-sonnet-4-6)"));

    retype(field, QStringLiteral("my-model-x"));

    EXPECT_EQ(settings.model(), QStringLiteral("my-model-x"));
    EXPECT_EQ(UserDefaults::standard().value(QStringLiteral("settings.model.claude")).toString(),
              QStringLiteral("my-model-x"));
    EXPECT_TRUE(shown("customModelMark"));
    auto *picker = find<QComboBox>("modelPicker");
    EXPECT_EQ(picker->itemData(picker->count() - 1).toString(), QStringLiteral("my-model-x"));
    const auto rows = page->findChildren<QPushButton *>("priceRow");
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.last()->property("modelID").toString(), QStringLiteral("my-model-x"));
    EXPECT_TRUE(rows.last()->property("chosen").toBool());
    auto *price = find<QLabel>("modelPrice");
    EXPECT_EQ(price->text(), QStringLiteral("—"));
    EXPECT_EQ(price->palette().color(QPalette::WindowText), QColor(Qt::gray));

    // Choosing a row of the price table selects it, and the reset brings the first preset back.
    const auto opus = std::find_if(rows.begin(), rows.end(), [](QPushButton *row) {
        return row->property("modelID") == QStringLiteral("claude-opus-4-8");
    });
    ASSERT_NE(opus, rows.end());
    QTest::mouseClick(*opus, Qt::LeftButton);
    EXPECT_EQ(settings.model(), QStringLiteral("claude-opus-4-8"));
    EXPECT_EQ(field->text(), QStringLiteral("claude-opus-4-8"));
    EXPECT_FALSE(shown("customModelMark")) << "a preset";
    ASSERT_TRUE(find<QPushButton>("resetModel")->isEnabled());
    QTest::mouseClick(find<QPushButton>("resetModel"), Qt::LeftButton);
    EXPECT_EQ(settings.model(), QStringLiteral("claude-sonnet-4-6"));
    EXPECT_FALSE(find<QPushButton>("resetModel")->isEnabled());
}

TEST_F(AIModelPageTest, price_texts)
{
    const std::pair<const char *, const char *> cases[] = {
        {"gemini-2.5-pro", "$1.25 / $10"}, {"gemini-2.0-flash-lite", "$0.075 / $0.3"},
        {"gpt-4o-mini", "$0.15 / $0.6"},   {"claude-sonnet-4-6", "$3 / $15"},
        {"MAI-DS-R1", "$0 / $0"},          {"nobody-knows", "—"},
    };
    for (const auto &[id, text] : cases)
        EXPECT_EQ(AIModelPage::priceText(QString::fromLatin1(id)), QString::fromUtf8(text)) << id;
}

TEST_F(AIModelPageTest, fetch_is_offered_only_with_a_key_for_providers_that_list_models)
{
    open();
    auto *fetch = find<QPushButton>("fetchModels");
    struct Case
    {
        Provider provider;
        bool withKey;
        bool enabled;
    };
    const Case cases[] = {
        {Provider::openai, false, false},     {Provider::claude, false, false},  {Provider::openrouter, true, false},
        {Provider::huggingface, true, false}, {Provider::ibm, true, false},      {Provider::azure, true, false},
        {Provider::ollama, true, false},      {Provider::mlx, true, false},      {Provider::openai, true, true},
        {Provider::airllm, true, true},       {Provider::microsoft, true, true},
    };
    for (const Case &c : cases) {
        settings.setAPIKey(c.withKey ? QStringLiteral("k-1") : QString(), c.provider);
        settle();
        choose(find<QComboBox>("providerPicker"), rawValue(c.provider));
        EXPECT_EQ(fetch->isEnabled(), c.enabled) << rawValue(c.provider).toStdString() << " key " << c.withKey;
    }
}

TEST_F(AIModelPageTest, fetching_shows_the_spinner_then_the_status_and_new_ids)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.listen());
    setModelsListServerForTesting(server.url());
    settings.setModelListTimeoutForTesting(1500);
    settings.setAPIKey(QStringLiteral("sk-openai-1"), Provider::openai);
    open();
    choose(find<QComboBox>("providerPicker"), QStringLiteral("openai"));
    auto *fetch = find<QPushButton>("fetchModels");
    ASSERT_TRUE(fetch->isEnabled());

    LocalHttpServer::Reply hang;
    hang.hang = true;
    server.setReply(hang);
    QTest::mouseClick(fetch, Qt::LeftButton);
    EXPECT_TRUE(shown("fetchSpinner"));
    EXPECT_FALSE(fetch->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return shown("fetchStatus"); }, 15000));
    EXPECT_EQ(find<QLabel>("fetchStatus")->text(), QStringLiteral("Fetch failed: The request timed out."));
    EXPECT_FALSE(shown("fetchSpinner"));
    EXPECT_TRUE(fetch->isEnabled());

    server.setReply({200, R"({"data": [{"id": "gpt-9-preview"}, {"id": "gpt-4o-mini"}]})"});
    QTest::mouseClick(fetch, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return find<QLabel>("fetchStatus")->text().startsWith("Loaded"); }, 15000));
    EXPECT_EQ(find<QLabel>("fetchStatus")->text(), QStringLiteral("Loaded 2 OpenAI models."));
    auto *picker = find<QComboBox>("modelPicker");
    EXPECT_GE(picker->findData(QStringLiteral("gpt-9-preview")), 0);
    EXPECT_EQ(server.requests().last().headers.value("authorization"), QByteArray("Bearer sk-openai-1"));

    choose(find<QComboBox>("providerPicker"), QStringLiteral("xai"));
    EXPECT_FALSE(shown("fetchStatus")) << "a provider change clears it";
}

TEST_F(AIModelPageTest, saving_a_key_confirms_for_a_while_and_updates_the_status_list)
{
    settings.selectProvider(Provider::openai);
    open();
    auto *save = find<QPushButton>("saveKey");
    auto *count = find<QLabel>("keyCount");
    EXPECT_EQ(count->text(), QStringLiteral("0 of 15"));
    auto *field = find<SecretField>("apiKeyField")->lineEdit();
    EXPECT_FALSE(save->isEnabled());
    retype(field, QStringLiteral("   "));
    EXPECT_FALSE(save->isEnabled()) << "spaces only";

    retype(field, QStringLiteral(" sk-new-key "));
    ASSERT_TRUE(save->isEnabled());
    QElapsedTimer sinceSave;
    sinceSave.start();
    clickAndSettle(save);

    EXPECT_EQ(save->text(), QStringLiteral("Saved to Keychain"));
    EXPECT_EQ(find<QPushButton>("saveUxoKey")->text(), QStringLiteral("Save Orvane Key")) << "the other label stays";
    EXPECT_EQ(storedAPIKey(Provider::openai), QStringLiteral("sk-new-key"));
    EXPECT_EQ(readSecret(QStringLiteral("%1__openai").arg(activeAccountScope())), QStringLiteral("sk-new-key"));
    EXPECT_EQ(field->text(), QStringLiteral(" sk-new-key ")) << "the field keeps its text";
    EXPECT_EQ(count->text(), QStringLiteral("1 of 15"));
    EXPECT_TRUE(find<QLabel>("keyMark.openai")->property("stored").toBool());
    EXPECT_FALSE(find<QLabel>("keyMark.claude")->property("stored").toBool());
    EXPECT_TRUE(shown("removeKey"));
    EXPECT_TRUE(find<QPushButton>("fetchModels")->isEnabled());

    ASSERT_TRUE(waitUntil([&] { return save->text() == QStringLiteral("Save Key"); }, 10000));
    EXPECT_GE(sinceSave.elapsed(), SettingsPageActions::KeyConfirmationMs - 50);

    clickAndSettle(find<QPushButton>("removeKey"));
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(shown("removeKey"));
    EXPECT_EQ(count->text(), QStringLiteral("0 of 15"));
    EXPECT_EQ(storedAPIKey(Provider::openai), std::nullopt);
}

TEST_F(AIModelPageTest, a_key_kept_only_in_the_private_file_says_so)
{
    settings.selectProvider(Provider::openai);
    open();
    // The real Secret Service given no time to answer: the key goes to the private file.
    SecretStore::setKeychainsForTesting(
        std::make_shared<SecretServiceKeychain>(SecretStore::serviceName(), std::chrono::milliseconds(0)), nullptr);
    retype(find<SecretField>("apiKeyField")->lineEdit(), QStringLiteral("sk-file-key"));
    clickAndSettle(find<QPushButton>("saveKey"));
    SecretStore::setKeychainsForTesting(nullptr, nullptr);

    EXPECT_EQ(find<QPushButton>("saveKey")->text(), QStringLiteral("Saved to a local file"));
    EXPECT_FALSE(shown("keyFailure"));
}

TEST_F(AIModelPageTest, the_decision_model_key_may_be_saved_empty_which_removes_it)
{
    settings.setUxoKey(QStringLiteral("ov_old"));
    open();
    auto *field = find<SecretField>("uxoKeyField")->lineEdit();
    EXPECT_EQ(field->text(), QStringLiteral("ov_old"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("ov_…"));
    EXPECT_TRUE(shown("removeUxoKey"));

    retype(field, QString());
    clickAndSettle(find<QPushButton>("saveUxoKey"));

    EXPECT_EQ(settings.uxoKey(), QString());
    EXPECT_EQ(find<QPushButton>("saveUxoKey")->text(), QStringLiteral("Saved to Keychain"));
    EXPECT_EQ(find<QPushButton>("saveKey")->text(), QStringLiteral("Save Key"));
    EXPECT_FALSE(shown("removeUxoKey"));
}

TEST_F(AIModelPageTest, each_provider_shows_its_own_fields_notes_and_links)
{
    open();
    struct Case
    {
        Provider provider;
        const char *group; // connection group shown, or none
        const char *link; // key page link label, or none
    };
    const Case cases[] = {
        {Provider::azure, "connection.azure", "Get API key →"},
        {Provider::ibm, "connection.ibm", "Get IBM Cloud API key →"},
        {Provider::ollama, "connection.ollama", nullptr},
        {Provider::airllm, "connection.airllm", "Get API key →"},
        {Provider::mlx, "connection.mlx", nullptr},
        {Provider::microsoft, nullptr, "Get GitHub token →"},
        {Provider::huggingface, nullptr, "Get access token →"},
        {Provider::claude, nullptr, "Get API key →"},
    };
    const QStringList groups{"connection.azure", "connection.ibm", "connection.ollama", "connection.airllm",
                             "connection.mlx"};
    for (const Case &c : cases) {
        const std::string name = rawValue(c.provider).toStdString();
        choose(find<QComboBox>("providerPicker"), rawValue(c.provider));
        for (const QString &group : groups)
            EXPECT_EQ(shown(group), c.group && group == QLatin1String(c.group)) << name << " " << group.toStdString();
        EXPECT_EQ(shown("keyPageLink"), c.link != nullptr) << name;
        if (c.link) {
            EXPECT_EQ(find<QPushButton>("keyPageLink")->text(), QString::fromUtf8(c.link)) << name;
        }
        EXPECT_EQ(find<SecretField>("apiKeyField")->lineEdit()->placeholderText(), keyHint(c.provider)) << name;
    }

    choose(find<QComboBox>("providerPicker"), QStringLiteral("azure"));
    EXPECT_EQ(find<QLineEdit>("azureAPIVersion")->text(), QStringLiteral("2024-05-01-preview"));
    EXPECT_EQ(find<QLineEdit>("azureEndpoint")->text(), QString());
    retype(find<QLineEdit>("azureEndpoint"), QStringLiteral("https://r.example/models "));
    EXPECT_EQ(settings.azureEndpoint(), QStringLiteral("https://r.example/models ")) << "stored untrimmed";

    choose(find<QComboBox>("providerPicker"), QStringLiteral("ollama"));
    QTest::mouseClick(find<QPushButton>("ollamaHelp"), Qt::LeftButton);
    EXPECT_TRUE(actions.showOllamaHelp());
    EXPECT_FALSE(actions.showMLXHelp());
    choose(find<QComboBox>("providerPicker"), QStringLiteral("mlx"));
    QTest::mouseClick(find<QPushButton>("mlxHelp"), Qt::LeftButton);
    EXPECT_TRUE(actions.showMLXHelp());

    // The AirLLM note keeps its blank line between two paragraphs.
    bool airllmNote = false;
    for (auto *label : find<QWidget>("connection.airllm")->findChildren<QLabel *>())
        airllmNote = airllmNote || label->text().contains("No API key needed.\n\nThe server serves");
    EXPECT_TRUE(airllmNote);
}

TEST_F(AIModelPageTest, choices_are_stored_at_once_and_the_disclosures_are_remembered)
{
    open();
    choose(find<QComboBox>("thinkingPicker"), QStringLiteral("medium"));
    EXPECT_EQ(find<QComboBox>("thinkingPicker")->currentText(), QStringLiteral("Medium"));
    EXPECT_EQ(settings.thinking(), QStringLiteral("medium"));
    auto *approve = find<QCheckBox>("permissionAsk");
    QTest::mouseClick(approve, Qt::LeftButton, {}, QPoint(8, approve->height() / 2)); // on the box itself
    EXPECT_TRUE(settings.permissionAsk());

    auto *pricing = find<DisclosureSection>("pricingTable");
    EXPECT_FALSE(pricing->isExpanded());
    QTest::mouseClick(pricing->toggleButton(), Qt::LeftButton);
    EXPECT_TRUE(pricing->isExpanded());
    EXPECT_TRUE(page->findChildren<QPushButton *>("priceRow").constFirst()->isVisibleTo(page.get()));

    open(); // the page built again, as when the window opens anew
    EXPECT_TRUE(find<DisclosureSection>("pricingTable")->isExpanded());
    EXPECT_FALSE(find<DisclosureSection>("keyStatus")->isExpanded());
    EXPECT_TRUE(UserDefaults::standard().value(QString::fromLatin1(AIModelPage::ShowPricingKey)).toBool());
}

} // namespace
