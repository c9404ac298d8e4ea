#pragma once

#include "config/SettingsTable.h"
#include "config/Provider.h"
#include "secrets/SecretStore.h"

#include <QScrollArea>
#include <QStringList>

#include <optional>

class DisclosureSection;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SecretField;
class SettingsFormSection;
class SettingsPageActions;
class SettingsStore;
class ThemeStore;

// The "AI Model" settings page: provider and model, prices, the agent's
// thinking level, approvals and token saver, the live model list, a custom
// model id, the provider's key and connection fields, the decision-model key
// and which providers have a stored key. For the on-device provider the
// Model list is the models downloaded here, followed while the page is open,
// and the options only the hosted models have are left out. Every choice is
// written to the settings store the moment it changes; keys are written only
// by their Save and Remove buttons and never leave the secret store otherwise.
// Keys are read and written on workers (SettingsStore::keys()): the page
// shows what the keychain answered when the answer arrives.
class AIModelPage : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr auto ShowPricingKey = SettingsTable::pricingShown.key();
    static constexpr auto ShowStatusKey = SettingsTable::statusShown.key();

    AIModelPage(SettingsStore &settings, SettingsPageActions &actions, ThemeStore &theme, QWidget *parent = nullptr);

    // The providers the picker offers: the cloud and server ones in case
    // order, then the on-device one, whose models are the downloaded files
    // and whose key is the Hugging Face token.
    static const QList<Provider> &pickerProviders();
    // The provider section's footer: the live list for the others, where the
    // models come from for the on-device provider.
    static QString providerFooter(Provider provider, bool anyModelInstalled);

    // The ids the model picker and the price table offer: the provider's
    // choices, then the current model when it is none of them.
    static QStringList pickerModelIDs(const SettingsStore &settings);
    // "$in / $out" per million tokens, or "—" when the model has no price.
    static QString priceText(const QString &modelID);
    // The word in the key page link: "Get <what> →".
    static QString keyPageWhat(Provider provider);
    static bool canFetch(Provider provider);

    std::optional<QString> fetchStatus() const { return m_fetchStatus; }

    // The on-device models were downloaded or removed: the Model list and
    // the footer follow while the page is open.
    void refreshInstalledModels();

signals:
    // The on-device provider's link to the page that downloads its models.
    void onDeviceModelsRequested();

private:
    void buildProviderSection(QVBoxLayout *page);
    void buildCustomModelSection(QVBoxLayout *page);
    void buildKeySection(QVBoxLayout *page);
    void buildPricingSection(QVBoxLayout *page);
    void buildUxoSection(QVBoxLayout *page);
    void buildStatusSection(QVBoxLayout *page);
    QWidget *connectionGroup(Provider provider, const QString &caption, QLineEdit *field, const QString &note,
                             QPushButton *help = nullptr);
    QLineEdit *connectionField(const QString &objectName, const QString &placeholder, const QString &value,
                               void (SettingsStore::*setter)(const QString &));

    void chooseProvider(Provider provider);
    void startFetch();
    void saveKey();
    void removeKey();
    void saveUxoKey();
    void removeUxoKey();
    // Puts the stored keys into fields that have not been filled or typed in.
    void fillKeyFields();

    // Redraws from the stores; each part reads only what it shows.
    void updateProviderRows();
    void updateModelRows();
    void updateFetchRow();
    void updateKeyRows();
    void updateSaveLabels();
    void updatePricing();
    void updateStatus();
    void updateColours();

    QColor accent() const;
    void setPriceLabel(QLabel *label, const QString &modelID) const;

    SettingsStore &m_settings;
    SettingsPageActions &m_actions;
    ThemeStore &m_theme;

    std::optional<QString> m_fetchStatus;
    bool m_hasStoredKey = false;
    // Whether each key field holds the stored key or what the user typed,
    // which an answer of the keychain arriving later must not overwrite.
    bool m_keyFieldFilled = false;
    bool m_uxoFieldFilled = false;
    // Where the last save put each key, for the confirmation's wording.
    SecretWrite m_keySavedTo = SecretWrite::keychain;
    SecretWrite m_uxoSavedTo = SecretWrite::keychain;

    SettingsFormSection *m_providerSection = nullptr;
    QComboBox *m_providerPicker = nullptr;
    QComboBox *m_modelPicker = nullptr;
    QLabel *m_price = nullptr;
    QComboBox *m_thinking = nullptr;
    QWidget *m_thinkingRow = nullptr;
    QWidget *m_tokenSaverRow = nullptr;
    QWidget *m_fetchRow = nullptr;
    QWidget *m_customModelSection = nullptr;
    QCheckBox *m_permissionAsk = nullptr;
    QCheckBox *m_tokenSaver = nullptr;
    QPushButton *m_fetch = nullptr;
    QProgressBar *m_spinner = nullptr;
    QLabel *m_fetchStatusLabel = nullptr;
    QPushButton *m_onDeviceModels = nullptr;

    QLineEdit *m_customModel = nullptr;
    QLabel *m_pencil = nullptr;
    QPushButton *m_reset = nullptr;

    SettingsFormSection *m_keySection = nullptr;
    QList<QPair<Provider, QWidget *>> m_connectionGroups;
    SecretField *m_keyField = nullptr;
    QPushButton *m_keyPageLink = nullptr;
    QPushButton *m_saveKey = nullptr;
    QPushButton *m_removeKey = nullptr;
    QLabel *m_keyFailure = nullptr;
    QList<QPushButton *> m_helpButtons;

    SettingsFormSection *m_pricingSection = nullptr;
    DisclosureSection *m_pricing = nullptr;
    QLabel *m_pricingModel = nullptr;
    QLabel *m_pricingPrice = nullptr;
    QWidget *m_pricingRows = nullptr;
    QStringList m_pricingIDs;
    QList<QPushButton *> m_priceRows;

    SecretField *m_uxoField = nullptr;
    QPushButton *m_saveUxo = nullptr;
    QPushButton *m_removeUxo = nullptr;
    QLabel *m_uxoFailure = nullptr;

    DisclosureSection *m_status = nullptr;
    QLabel *m_statusCount = nullptr;
    QList<QPair<Provider, QLabel *>> m_statusMarks;
};
