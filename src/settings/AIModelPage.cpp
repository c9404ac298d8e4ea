/*
 * Builds a scrolling settings page on which the user picks a provider and a model, types
 * connection values and keys, and reads prices. A control calls a setter of the settings store,
 * the store's signals call the update methods, and these read the store again and redraw. Key
 * writes and the model fetch answer later, and their continuations leave the page alone once it is
 * gone. Two flags keep stored keys from replacing what the user typed. The build methods must all
 * have run before an update method is called.
 */
#include "settings/AIModelPage.h"

#include "accounts/Pricing.h"
#include "chrome/DisclosureSection.h"
#include "chrome/SecretField.h"
#include "chrome/SettingsFormSection.h"
#include "chrome/ShowText.h"
#include "chrome/SymbolIcons.h"
#include "config/SettingsPageActions.h"
#include "config/SettingsStore.h"
#include "core/TextBlanks.h"
#include "settings/ShowCentredColumn.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <algorithm>

namespace {

constexpr auto AzureEndpointExample = "https://<resource>.services.ai.azure.com/models";
constexpr auto WatsonxConsole = "https://dataplatform.cloud.ibm.com/wx/home";
constexpr auto OrvaneWebsite = "https://orvane.ai";

const QStringList &thinkingLevels()
{
    // The strings are the stored values, and their order is the picker's order.
    // updateProviderRows() shows index 0 for a level it does not find, so "off" has to stay first.
    static const QStringList levels{QStringLiteral("off"), QStringLiteral("low"), QStringLiteral("medium"),
                                    QStringLiteral("high")};
    return levels;
}

QFont monospaced(double scale)
{
    return SettingsFormSection::monospacedFont(scale);
}

QLabel *caption(const QString &text, QWidget *parent)
{
    return SettingsFormSection::secondaryLabel(text, 0.8, parent);
}

// A key's Save and Remove buttons, and under them the line that says why
// the last write failed (hidden until one does).
struct KeyControls
{
    QPushButton *save;
    QPushButton *remove;
    QLabel *failure;
};

struct KeyControlNames
{
    const char *save;
    const char *remove;
    const char *failure;
};

// Adds the controls in the order Save, Remove, failure line, and hands back pointers to widgets
// that the parent owns. The Save button has no text yet: updateSaveLabels() gives it one, as its
// wording changes with the state of the save.
KeyControls addKeyControls(QVBoxLayout *rows, const QString &removeText, KeyControlNames names, QWidget *parent)
{
    auto *save = new QPushButton(parent);
    save->setObjectName(QLatin1String(names.save));
    rows->addWidget(save);
    auto *remove = new QPushButton(removeText, parent);
    remove->setObjectName(QLatin1String(names.remove));
    rows->addWidget(remove);
    QLabel *failure = caption(QString(), parent);
    failure->setObjectName(QLatin1String(names.failure));
    failure->hide();
    rows->addWidget(failure);
    return {save, remove, failure};
}

// True when the key was saved; else the failure line says it was not.
bool showKeySaved(SecretWrite result, QLabel *failure)
{
    // Only a write that reached no store is an error here. The private file counts as saved, and
    // updateSaveLabels() tells the user that the key went there.
    if (result == SecretWrite::failed) {
        failure->setText(
            AIModelPage::tr("The key was not saved: neither the keychain nor the private file could take it."));
        failure->show();
        return false;
    }
    failure->hide();
    return true;
}

// A removal reports failed when the keychain did not answer. Setting the visibility from the
// result also takes away a line left by an earlier failure.
void showKeyRemoved(SecretWrite result, QLabel *failure)
{
    failure->setText(AIModelPage::tr("The keychain did not answer: a copy of the key may remain there."));
    failure->setVisible(result == SecretWrite::failed);
}

// A label that lets clicks through to the button it sits on.
QLabel *passiveLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

AIModelPage::AIModelPage(SettingsStore &settings, SettingsPageActions &actions, ThemeStore &theme, QWidget *parent)
    : QScrollArea(parent)
    , m_settings(settings)
    , m_actions(actions)
    , m_theme(theme)
{
    setObjectName(QStringLiteral("aiModelPage"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("aiModelPageContent"));
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(20, 16, 20, 24);
    page->setSpacing(22);
    // The sections are built before the store's signals are connected, because the update methods
    // reach across them: updateKeyRows(), for one, needs the Remove button of the decision-model
    // section. The order of the calls is also the order on the page.
    buildProviderSection(page);
    buildCustomModelSection(page);
    buildKeySection(page);
    buildPricingSection(page);
    buildUxoSection(page);
    buildStatusSection(page);
    page->addStretch(1);
    showCentredColumn(this, content);

    connect(&m_settings, &SettingsStore::providerChanged, this, [this] {
        updateProviderRows();
        updateModelRows();
        updateKeyRows();
    });
    connect(&m_settings, &SettingsStore::modelChanged, this, &AIModelPage::updateModelRows);
    // Keys, fetched lists and the rest that is not a property.
    connect(&m_settings, &SettingsStore::changed, this, [this] {
        updateModelRows();
        updateKeyRows();
    });
    connect(&m_settings, &SettingsStore::isFetchingChanged, this, &AIModelPage::updateFetchRow);
    connect(&m_settings, &SettingsStore::thinkingChanged, this, &AIModelPage::updateProviderRows);
    connect(&m_settings, &SettingsStore::permissionAskChanged, this, &AIModelPage::updateProviderRows);
    connect(&m_settings, &SettingsStore::tokenSaverChanged, this, &AIModelPage::updateProviderRows);
    connect(&m_actions, &SettingsPageActions::savedChanged, this, &AIModelPage::updateSaveLabels);
    connect(&m_actions, &SettingsPageActions::uxoSavedChanged, this, &AIModelPage::updateSaveLabels);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &AIModelPage::updateColours);
    connect(&m_settings.keys(), &ProviderKeys::changed, this, [this] {
        fillKeyFields();
        updateKeyRows();
    });
    // A field the user typed in keeps what was typed when the keys arrive.
    connect(m_keyField->lineEdit(), &QLineEdit::textEdited, this, [this] { m_keyFieldFilled = true; });
    // textEdited comes from the user's typing alone. The setText() in fillKeyFields() does not
    // raise it, so the flag set here tells of real input.
    connect(m_uxoField->lineEdit(), &QLineEdit::textEdited, this, [this] { m_uxoFieldFilled = true; });

    // The key fields start from the stored keys each time the page is built:
    // they are read again, and the fields are filled when the answer is in.
    m_settings.keys().refresh();
    // Signals tell of changes only, so the first state is drawn by hand. The keys may still be on
    // their way; the key rows are drawn again when ProviderKeys reports them.
    updateProviderRows();
    updateModelRows();
    updateKeyRows();
    updateColours();
}

// MARK: Section 1, the provider and model

void AIModelPage::buildProviderSection(QVBoxLayout *page)
{
    m_providerSection = new SettingsFormSection(tr("AI Provider"), this);
    QVBoxLayout *rows = m_providerSection->contentLayout();

    const auto pickerRow = [&](const QString &title, QWidget *control) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(title, m_providerSection));
        row->addStretch(1);
        row->addWidget(control);
        rows->addLayout(row);
    };

    m_providerPicker = new QComboBox(m_providerSection);
    m_providerPicker->setObjectName(QStringLiteral("providerPicker"));
    for (Provider p : pickerProviders())
        m_providerPicker->addItem(displayName(p), rawValue(p));
    // activated is raised by a choice of the user and not by setCurrentIndex(), so
    // updateProviderRows() can set the picker without starting chooseProvider() again. The item
    // data holds the raw value, from which the provider is found whatever name is shown.
    connect(m_providerPicker, &QComboBox::activated, this, [this](int index) {
        if (const auto p = providerFromRawValue(m_providerPicker->itemData(index).toString()))
            chooseProvider(*p);
    });
    pickerRow(tr("Provider"), m_providerPicker);

    m_modelPicker = new QComboBox(m_providerSection);
    m_modelPicker->setObjectName(QStringLiteral("modelPicker"));
    m_modelPicker->setFont(monospaced(0.95));
    m_modelPicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Queued: the choice may drop a custom id from the list, which is rebuilt
    // after the picker's own event has ended.
    connect(
        m_modelPicker, &QComboBox::activated, this,
        [this](int index) { m_settings.setModel(m_modelPicker->itemData(index).toString()); }, Qt::QueuedConnection);
    pickerRow(tr("Model"), m_modelPicker);

    m_onDeviceModels = new QPushButton(tr("Download on-device models →"), m_providerSection);
    m_onDeviceModels->setObjectName(QStringLiteral("onDeviceModelsLink"));
    m_onDeviceModels->setFlat(true);
    m_onDeviceModels->setCursor(Qt::PointingHandCursor);
    {
        QFont font = m_onDeviceModels->font();
        font.setWeight(QFont::DemiBold);
        m_onDeviceModels->setFont(font);
    }
    connect(m_onDeviceModels, &QPushButton::clicked, this, &AIModelPage::onDeviceModelsRequested);
    rows->addWidget(m_onDeviceModels, 0, Qt::AlignLeft);

    auto *priceRow = new QHBoxLayout;
    QLabel *priceTitle = SettingsFormSection::secondaryLabel(tr("Price (in / out · 1M)"), 1.0, m_providerSection);
    priceTitle->setWordWrap(false);
    priceRow->addWidget(priceTitle);
    priceRow->addStretch(1);
    m_price = new QLabel(m_providerSection);
    m_price->setObjectName(QStringLiteral("modelPrice"));
    m_price->setFont(monospaced(0.85));
    priceRow->addWidget(m_price);
    rows->addLayout(priceRow);

    // The rows below mean something to the hosted models only: each is one
    // widget, so the on-device provider can go without them.
    const auto optionRow = [&](const QString &name, QLayout *layout) {
        auto *row = new QWidget(m_providerSection);
        row->setObjectName(name);
        layout->setContentsMargins(0, 0, 0, 0);
        // setLayout() makes the row widget the parent of the widgets the layout holds, so hiding
        // the row hides its label and control together.
        row->setLayout(layout);
        rows->addWidget(row);
        return row;
    };

    m_thinking = new QComboBox(m_providerSection);
    m_thinking->setObjectName(QStringLiteral("thinkingPicker"));
    // Shows "medium" as "Medium" by raising the first letter, and keeps the lower-case value as
    // item data, which is what setThinking() is given and findData() looks for.
    for (const QString &level : thinkingLevels())
        m_thinking->addItem(level.left(1).toUpper() + level.mid(1), level);
    connect(m_thinking, &QComboBox::activated, this,
            [this](int index) { m_settings.setThinking(m_thinking->itemData(index).toString()); });
    {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(tr("Extended thinking"), m_providerSection));
        row->addStretch(1);
        row->addWidget(m_thinking);
        m_thinkingRow = optionRow(QStringLiteral("thinkingRow"), row);
    }

    m_permissionAsk = new QCheckBox(tr("Approve file changes"), m_providerSection);
    m_permissionAsk->setObjectName(QStringLiteral("permissionAsk"));
    // toggled is raised by setChecked() as well as by a click, unlike a combo box's activated.
    // updateProviderRows() therefore blocks the signals of both check boxes while it sets them.
    connect(m_permissionAsk, &QCheckBox::toggled, &m_settings, &SettingsStore::setPermissionAsk);
    rows->addWidget(m_permissionAsk);

    auto *saver = new QVBoxLayout;
    saver->setSpacing(2);
    m_tokenSaver = new QCheckBox(tr("Token saver"), m_providerSection);
    m_tokenSaver->setObjectName(QStringLiteral("tokenSaver"));
    connect(m_tokenSaver, &QCheckBox::toggled, &m_settings, &SettingsStore::setTokenSaver);
    saver->addWidget(m_tokenSaver);
    saver->addWidget(caption(tr("Compress noisy command output (grep, find, git, python, db…) before it's sent to the "
                                "model, to cut tokens. Lossy — turn off if the agent needs full output. On a connected "
                                "laptop, also enable ZEZ in the companion for smarter compression."),
                             m_providerSection));
    m_tokenSaverRow = optionRow(QStringLiteral("tokenSaverRow"), saver);

    auto *fetchRow = new QHBoxLayout;
    fetchRow->addStretch(1);
    m_fetch = new QPushButton(tr("Fetch latest models"), m_providerSection);
    m_fetch->setObjectName(QStringLiteral("fetchModels"));
    connect(m_fetch, &QPushButton::clicked, this, &AIModelPage::startFetch);
    fetchRow->addWidget(m_fetch);
    m_spinner = new QProgressBar(m_providerSection);
    m_spinner->setObjectName(QStringLiteral("fetchSpinner"));
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedWidth(48);
    m_spinner->hide();
    fetchRow->addWidget(m_spinner);
    fetchRow->addStretch(1);
    m_fetchRow = optionRow(QStringLiteral("fetchRow"), fetchRow);

    m_fetchStatusLabel = caption(QString(), m_providerSection);
    m_fetchStatusLabel->setObjectName(QStringLiteral("fetchStatus"));
    m_fetchStatusLabel->hide();
    rows->addWidget(m_fetchStatusLabel);
    page->addWidget(m_providerSection);
}

// Runs for a choice in this page's picker. The store is switched first, because fillKeyFields()
// asks it for the current provider and would otherwise put the former provider's key into the
// field.
void AIModelPage::chooseProvider(Provider provider)
{
    m_settings.selectProvider(provider);
    // With the flag down, the stored key may go in again. If the keys are not known yet, the
    // cleared field stays empty until ProviderKeys reports them, instead of showing the former
    // provider's key.
    m_keyFieldFilled = false;
    m_keyField->lineEdit()->clear();
    fillKeyFields();
    // The user chose to reveal the former provider's key, which is no consent to show the new one.
    // The failure line and the fetch status spoke of the former provider as well, so they go too.
    m_keyField->setRevealed(false);
    m_keyFailure->hide();
    m_fetchStatus.reset();
    updateFetchRow();
}

void AIModelPage::startFetch()
{
    QPointer<AIModelPage> self(this);
    // The pointer is passed as a parameter and not captured: a coroutine copies its parameters
    // into its own frame, while captures live in the lambda object, which is gone after this
    // statement. The task is not kept, and the coroutine runs on without it.
    [](QPointer<AIModelPage> self) -> QCoro::Task<> {
        const QString status = co_await self->m_settings.fetchModels();
        // The page may have been closed during the wait. The QPointer is null then, and no member
        // of the page may be touched.
        if (!self)
            co_return;
        self->m_fetchStatus = status;
        self->updateFetchRow();
    }(self);
}

// MARK: Section 2, the custom model id

void AIModelPage::buildCustomModelSection(QVBoxLayout *page)
{
    auto *section = new SettingsFormSection(tr("Custom Model ID"), this);
    section->setObjectName(QStringLiteral("customModelSection"));
    m_customModelSection = section;
    auto *row = new QHBoxLayout;
    m_customModel = new QLineEdit(section);
    m_customModel->setObjectName(QStringLiteral("customModel"));
    m_customModel->setPlaceholderText(tr("e.g. claude-opus-4-9"));
    m_customModel->setFont(monospaced(1.0));
    m_customModel->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // Each keystroke sets the model. textEdited stays silent when the program sets the text, so
    // the redraw in updateModelRows() does not send the id back to the store.
    connect(m_customModel, &QLineEdit::textEdited, &m_settings, &SettingsStore::setModel);
    row->addWidget(m_customModel, 1);
    m_pencil = new QLabel(section);
    m_pencil->setObjectName(QStringLiteral("customModelMark"));
    m_pencil->setToolTip(tr("Custom model"));
    row->addWidget(m_pencil);
    m_reset = new QPushButton(section);
    m_reset->setObjectName(QStringLiteral("resetModel"));
    connect(m_reset, &QPushButton::clicked, this, [this] {
        const QStringList presets = presetModels(m_settings.provider());
        if (!presets.isEmpty())
            m_settings.setModel(presets.first());
    });
    row->addWidget(m_reset);
    section->contentLayout()->addLayout(row);
    page->addWidget(section);
}

// MARK: Section 3, the provider's key and connection fields

QLineEdit *AIModelPage::connectionField(const QString &objectName, const QString &placeholder, const QString &value,
                                        void (SettingsStore::*setter)(const QString &))
{
    // The stored value goes in once, when the field is built. No update method writes to the field
    // afterwards, so a redraw cannot move the cursor or undo the typing.
    auto *field = new QLineEdit(value, this);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    field->setFont(monospaced(0.85));
    field->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhUrlCharactersOnly);
    // Every edit is stored as typed, untrimmed.
    connect(field, &QLineEdit::textEdited, &m_settings, setter);
    return field;
}

// Stacks a caption, the field, a note and a help button into one widget, and enters it in
// m_connectionGroups under its provider, by which updateKeyRows() later shows or hides it. The
// note may be empty and the help button null; each is then left out. The group takes over the
// field and the button as its children.
QWidget *AIModelPage::connectionGroup(Provider provider, const QString &captionText, QLineEdit *field,
                                      const QString &note, QPushButton *help)
{
    auto *group = new QWidget(this);
    group->setObjectName(QStringLiteral("connection.") + rawValue(provider));
    auto *stack = new QVBoxLayout(group);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addWidget(caption(captionText, group));
    field->setParent(group);
    stack->addWidget(field);
    if (!note.isEmpty())
        stack->addWidget(caption(note, group));
    if (help) {
        help->setParent(group);
        stack->addSpacing(2);
        stack->addWidget(help, 0, Qt::AlignLeft);
    }
    m_connectionGroups.append({provider, group});
    return group;
}

// Puts the connection fields of the providers that have them into one section, followed by the key
// field and its buttons. The groups are all built at once and shown by provider later; the header
// stays empty until updateProviderRows() names the provider.
void AIModelPage::buildKeySection(QVBoxLayout *page)
{
    m_keySection = new SettingsFormSection(QString(), this);
    m_keySection->setFooter(
        tr("Keys are stored in the system keychain (encrypted, this computer only) — or, when no keychain answers, in "
           "a private file only you can read. The agent uses the selected provider automatically.\n\nYou pay the "
           "provider directly for what you use. VantleAgent never sees your key and never bills for tokens — the "
           "per-model prices below are the provider's own."));
    QVBoxLayout *rows = m_keySection->contentLayout();

    // The button is made without a parent, which connectionGroup() gives it. A click sets a flag
    // in m_actions through the member pointer, and the button joins m_helpButtons so that
    // updateColours() can redraw its icon.
    const auto helpButton = [this](const QString &text, const QString &name, void (SettingsPageActions::*set)(bool)) {
        auto *button = new QPushButton(SymbolIcons::icon(QStringLiteral("questionmark.circle"), accent(), 14), text);
        button->setObjectName(name);
        button->setFlat(true);
        QFont font = button->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        font.setWeight(QFont::DemiBold);
        button->setFont(font);
        connect(button, &QPushButton::clicked, this, [this, set] { (m_actions.*set)(true); });
        m_helpButtons.append(button);
        return button;
    };

    auto *azure = new QWidget(this);
    {
        auto *both = new QVBoxLayout(azure);
        both->setContentsMargins(0, 0, 0, 0);
        both->addWidget(
            connectionGroup(Provider::azure, tr("Azure endpoint"),
                            connectionField(QStringLiteral("azureEndpoint"), QString::fromLatin1(AzureEndpointExample),
                                            m_settings.azureEndpoint(), &SettingsStore::setAzureEndpoint),
                            QString()));
        both->addWidget(
            connectionGroup(Provider::azure, tr("API version"),
                            connectionField(QStringLiteral("azureAPIVersion"), QStringLiteral("2024-05-01-preview"),
                                            m_settings.azureAPIVersion(), &SettingsStore::setAzureAPIVersion),
                            QString()));
    }
    // Both Azure fields show and hide as one.
    m_connectionGroups.removeLast();
    // connectionGroup() has entered each Azure field on its own, and those two entries are the
    // last in the list. They must be taken out before the next group is added, for removeLast()
    // would then hit another provider's. The enclosing widget takes their place, so a single entry
    // shows both.
    m_connectionGroups.removeLast();
    m_connectionGroups.append({Provider::azure, azure});
    rows->addWidget(azure);

    rows->addWidget(connectionGroup(
        Provider::ibm, tr("Project ID"),
        connectionField(QStringLiteral("ibmProjectID"), tr("e.g. 12ab34cd-5678-90ef-…"), m_settings.ibmProjectID(),
                        &SettingsStore::setIbmProjectID),
        tr("Required alongside the API key — find it in your watsonx.ai project's Manage tab (%1). Unlike other "
           "providers, an IBM Cloud API key isn't tied to one project.")
            .arg(QString::fromLatin1(WatsonxConsole))));

    rows->addWidget(connectionGroup(
        Provider::ollama, tr("Ollama server URL"),
        connectionField(QStringLiteral("ollamaBaseURL"), QStringLiteral("http://192.168.1.5:11434"),
                        m_settings.ollamaBaseURL(), &SettingsStore::setOllamaBaseURL),
        tr("Run Ollama on your computer (`ollama serve`). On this computer use http://localhost:11434; for another "
           "machine use the host's LAN IP, and set OLLAMA_HOST=0.0.0.0 so it accepts LAN connections. No API key "
           "needed."),
        helpButton(tr("How to connect Ollama →"), QStringLiteral("ollamaHelp"),
                   &SettingsPageActions::setShowOllamaHelp)));

    rows->addWidget(connectionGroup(
        Provider::airllm, tr("AirLLM server URL"),
        connectionField(QStringLiteral("airllmBaseURL"), QStringLiteral("http://192.168.1.5:8800"),
                        m_settings.airllmBaseURL(), &SettingsStore::setAirllmBaseURL),
        tr("AirLLM runs a very large model on a small GPU by keeping one layer on it at a time. It is a Python library "
           "with no server, so run `scripts/airllm_server.py` from the repo on the machine with the GPU — CUDA, or "
           "Apple Silicon with MLX. Use that machine's LAN IP (default port 8800). Expect it to be slow: the trade is "
           "memory for time. Measured on an M4, a reply runs about 1.6 seconds PER TOKEN, so even a short answer "
           "takes a minute or two. Start the server with --max-tokens 64 to keep replies finishable. No API key "
           "needed.\n\nThe server serves whatever model you started it with — the Model picker above is a label, not "
           "a switch. On Apple Silicon only Llama-architecture models load.")));

    rows->addWidget(connectionGroup(
        Provider::mlx, tr("MLX-LM server URL"),
        connectionField(QStringLiteral("mlxBaseURL"), QStringLiteral("http://192.168.1.5:8080"),
                        m_settings.mlxBaseURL(), &SettingsStore::setMlxBaseURL),
        tr("Run Apple MLX-LM on your Mac: `pip install mlx-lm`, then `mlx_lm.server --model <hf-repo> --host "
           "0.0.0.0`. It runs on the Mac, not on this computer — use the Mac's LAN IP (default port 8080). Apple "
           "Silicon only. No API key needed."),
        helpButton(tr("How to connect MLX-LM →"), QStringLiteral("mlxHelp"), &SettingsPageActions::setShowMLXHelp)));

    m_keyField = new SecretField(m_keySection);
    m_keyField->setObjectName(QStringLiteral("apiKeyField"));
    // textChanged and not textEdited: filling or clearing the field from code has to redraw the
    // Save button too, which is disabled when the text is nothing but spaces and tabs.
    connect(m_keyField->lineEdit(), &QLineEdit::textChanged, this, &AIModelPage::updateSaveLabels);
    rows->addWidget(m_keyField);

    m_keyPageLink = new QPushButton(m_keySection);
    m_keyPageLink->setObjectName(QStringLiteral("keyPageLink"));
    m_keyPageLink->setFlat(true);
    {
        QFont font = m_keyPageLink->font();
        font.setWeight(QFont::DemiBold);
        m_keyPageLink->setFont(font);
    }
    connect(m_keyPageLink, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(keyPageURL(m_settings.provider())); });
    rows->addWidget(m_keyPageLink, 0, Qt::AlignLeft);

    const KeyControls key
        = addKeyControls(rows, tr("Remove Saved Key"), {"saveKey", "removeKey", "keyFailure"}, m_keySection);
    m_saveKey = key.save;
    m_removeKey = key.remove;
    m_keyFailure = key.failure;
    connect(m_saveKey, &QPushButton::clicked, this, &AIModelPage::saveKey);
    connect(m_removeKey, &QPushButton::clicked, this, &AIModelPage::removeKey);
    page->addWidget(m_keySection);
}

void AIModelPage::saveKey()
{
    // Keeps the typed text in place: with the flag unset, a later change of the keys would let
    // fillKeyFields() put a stored value over it.
    m_keyFieldFilled = true;
    // The provider is read now, so a switch made during the write does not redirect the key. With
    // the page as context the continuation runs on the page's thread and is dropped if the page is
    // destroyed first, so it may use the members.
    m_settings.setAPIKeyLater(m_keyField->lineEdit()->text(), m_settings.provider())
        .then(this, [this](SecretWrite result) {
            // Set before confirmKeySaved(), since a change of the saved state leads to
            // updateSaveLabels(), which words the button after this value.
            m_keySavedTo = result;
            if (!showKeySaved(result, m_keyFailure))
                return;
            m_actions.confirmKeySaved();
            updateSaveLabels();
        });
}

void AIModelPage::removeKey()
{
    m_keyFieldFilled = true;
    m_keyField->lineEdit()->clear();
    // An empty key stands for a removal. The result goes only to the failure line: m_keySavedTo
    // tells where a saved key went, and a removal saves none.
    m_settings.setAPIKeyLater(QString(), m_settings.provider()).then(this, [this](SecretWrite result) {
        showKeyRemoved(result, m_keyFailure);
    });
}

// Puts the stored keys into the fields, each at most once while its flag stays up. Until the keys
// are known it does nothing, and ProviderKeys::changed brings it back here. If the user has typed
// into the provider's key field by then, that field is left alone while the other is still filled.
void AIModelPage::fillKeyFields()
{
    const ProviderKeys &keys = m_settings.keys();
    if (!keys.isKnown())
        return;
    if (!m_keyFieldFilled) {
        m_keyFieldFilled = true;
        m_keyField->lineEdit()->setText(keys.key(m_settings.provider()));
    }
    if (!m_uxoFieldFilled) {
        // The decision-model key does not depend on the provider, so chooseProvider() does not
        // lower this flag.
        m_uxoFieldFilled = true;
        m_uxoField->lineEdit()->setText(keys.uxoKey());
    }
}

// MARK: Section 4, prices

void AIModelPage::buildPricingSection(QVBoxLayout *page)
{
    m_pricingSection = new SettingsFormSection(QString(), this);
    m_pricingSection->setFooter(tr("Prices are estimates and may lag provider changes. Models without a known price "
                                   "still work — cost is approximated."));
    m_pricing = new DisclosureSection(SettingsTable::pricingShown, m_pricingSection);
    m_pricing->setObjectName(QStringLiteral("pricingTable"));
    m_pricingModel = passiveLabel(m_pricing);
    m_pricingModel->setFont(monospaced(0.85));
    m_pricing->labelLayout()->addWidget(m_pricingModel);
    m_pricing->labelLayout()->addStretch(1);
    m_pricingPrice = passiveLabel(m_pricing);
    m_pricingPrice->setFont(monospaced(0.85));
    m_pricing->labelLayout()->addWidget(m_pricingPrice);
    m_pricingRows = new QWidget(m_pricing);
    auto *rows = new QVBoxLayout(m_pricingRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    m_pricing->contentLayout()->addWidget(m_pricingRows);
    m_pricingSection->contentLayout()->addWidget(m_pricing);
    page->addWidget(m_pricingSection);
}

// Works in two passes: the row buttons are made again only when the list of ids changed, then each
// row gets its mark and price. A change of model or colours with the same list thus keeps the
// buttons.
void AIModelPage::updatePricing()
{
    const QString model = m_settings.model();
    m_pricingModel->setText(model);
    setPriceLabel(m_pricingPrice, model);

    const QStringList ids = pickerModelIDs(m_settings);
    if (ids != m_pricingIDs) {
        m_pricingIDs = ids;
        // A row may be the sender of the click that changed the list: the old
        // rows go when control is back in the event loop.
        for (QPushButton *old : std::as_const(m_priceRows)) {
            // deleteLater() leaves a row in place until the event loop runs, so it is hidden and
            // taken out of the layout at once; otherwise old and new rows would show together.
            old->hide();
            m_pricingRows->layout()->removeWidget(old);
            old->deleteLater();
        }
        m_priceRows.clear();
        for (const QString &id : ids) {
            auto *button = new QPushButton(m_pricingRows);
            button->setObjectName(QStringLiteral("priceRow"));
            button->setProperty("modelID", id);
            button->setFlat(true);
            // A button reckons its size from its own text and icon and not from labels laid out on
            // it, so the height has to be given.
            button->setMinimumHeight(26);
            auto *row = new QHBoxLayout(button);
            row->setContentsMargins(6, 2, 6, 2);
            auto *mark = passiveLabel(button);
            mark->setObjectName(QStringLiteral("mark"));
            row->addWidget(mark);
            auto *name = passiveLabel(button);
            name->setFont(monospaced(0.85));
            name->setText(id);
            row->addWidget(name);
            row->addStretch(1);
            auto *price = passiveLabel(button);
            price->setObjectName(QStringLiteral("price"));
            price->setFont(monospaced(0.85));
            row->addWidget(price);
            connect(button, &QPushButton::clicked, this, [this, id] { m_settings.setModel(id); });
            m_pricingRows->layout()->addWidget(button);
            m_priceRows.append(button);
        }
    }
    for (QPushButton *button : std::as_const(m_priceRows)) {
        const QString id = button->property("modelID").toString();
        const bool chosen = id == model;
        button->setProperty("chosen", chosen);
        const QString symbol = chosen ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle");
        // The label is found by the object name given when the row was made. findChild() returns
        // null for an unknown name, so both places must change together.
        button->findChild<QLabel *>(QStringLiteral("mark"))
            ->setPixmap(SymbolIcons::pixmap(symbol, chosen ? accent() : QColor(Qt::gray), 14, devicePixelRatioF()));
        setPriceLabel(button->findChild<QLabel *>(QStringLiteral("price")), id);
    }
}

// MARK: Section 5, the decision-model key

void AIModelPage::buildUxoSection(QVBoxLayout *page)
{
    auto *section = new SettingsFormSection(tr("Orvane (Uxo)"), this);
    section->setFooter(tr("Optional. With a key, the agent asks a small decision model which sub-agent role fits, "
                          "whether a command is risky, and whether a change actually worked — instead of spending "
                          "your own model's tokens on those questions. Without one, everything works exactly as it "
                          "does now. Get a key at %1.")
                           .arg(QString::fromLatin1(OrvaneWebsite)));
    QVBoxLayout *rows = section->contentLayout();
    // Unlike the provider's field, this one is not connected to updateSaveLabels(): its Save
    // button is not disabled for a blank text, so typing changes nothing there.
    m_uxoField = new SecretField(section);
    m_uxoField->setObjectName(QStringLiteral("uxoKeyField"));
    m_uxoField->lineEdit()->setPlaceholderText(QStringLiteral("ov_…"));
    rows->addWidget(m_uxoField);
    const KeyControls key
        = addKeyControls(rows, tr("Remove Key"), {"saveUxoKey", "removeUxoKey", "uxoKeyFailure"}, section);
    m_saveUxo = key.save;
    m_removeUxo = key.remove;
    m_uxoFailure = key.failure;
    connect(m_saveUxo, &QPushButton::clicked, this, &AIModelPage::saveUxoKey);
    connect(m_removeUxo, &QPushButton::clicked, this, &AIModelPage::removeUxoKey);
    page->addWidget(section);
}

void AIModelPage::saveUxoKey()
{
    // An empty field may be saved: that removes the stored key.
    m_uxoFieldFilled = true;
    m_settings.setUxoKeyLater(m_uxoField->lineEdit()->text()).then(this, [this](SecretWrite result) {
        m_uxoSavedTo = result;
        if (!showKeySaved(result, m_uxoFailure))
            return;
        m_actions.confirmUxoKeySaved();
        updateSaveLabels();
    });
}

void AIModelPage::removeUxoKey()
{
    m_uxoFieldFilled = true;
    m_uxoField->lineEdit()->clear();
    m_settings.setUxoKeyLater(QString()).then(this, [this](SecretWrite result) {
        showKeyRemoved(result, m_uxoFailure);
    });
}

// MARK: Section 6, which providers have a key

void AIModelPage::buildStatusSection(QVBoxLayout *page)
{
    auto *section = new SettingsFormSection(tr("Status"), this);
    m_status = new DisclosureSection(SettingsTable::statusShown, section);
    m_status->setObjectName(QStringLiteral("keyStatus"));
    QLabel *title = passiveLabel(m_status);
    title->setText(tr("Keys saved"));
    m_status->labelLayout()->addWidget(title);
    m_status->labelLayout()->addStretch(1);
    m_statusCount = passiveLabel(m_status);
    m_statusCount->setObjectName(QStringLiteral("keyCount"));
    m_statusCount->setForegroundRole(QPalette::PlaceholderText);
    m_status->labelLayout()->addWidget(m_statusCount);
    // The on-device provider gets no row. The marks are kept beside their providers, so that
    // updateStatus() can draw them without building the rows again.
    for (Provider p : nonEdgeProviders()) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(displayName(p), m_status));
        row->addStretch(1);
        auto *mark = new QLabel(m_status);
        mark->setObjectName(QStringLiteral("keyMark.") + rawValue(p));
        row->addWidget(mark);
        m_status->contentLayout()->addLayout(row);
        m_statusMarks.append({p, mark});
    }
    section->contentLayout()->addWidget(m_status);
    page->addWidget(section);
}

void AIModelPage::updateStatus()
{
    // Draws the mark of each row and counts the stored keys on the way. The total comes from the
    // same list the rows were built from, so with 2 keys stored the heading reads "2 of" the
    // number of rows.
    int count = 0;
    for (const auto &[provider, mark] : m_statusMarks) {
        const bool stored = m_settings.keys().hasKey(provider);
        count += stored ? 1 : 0;
        mark->setProperty("stored", stored);
        mark->setPixmap(SymbolIcons::pixmap(stored ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                            stored ? accent() : QColor(Qt::gray), 16, devicePixelRatioF()));
    }
    m_statusCount->setText(tr("%1 of %2").arg(count).arg(nonEdgeProviders().size()));
}

// MARK: Redrawing

void AIModelPage::updateProviderRows()
{
    const Provider provider = m_settings.provider();
    const QString name = displayName(provider);
    m_providerPicker->setCurrentIndex(m_providerPicker->findData(rawValue(provider)));
    // For the on-device provider the presets are the downloaded models, so an empty list means
    // that none is installed. providerFooter() ignores the flag for the others.
    m_providerSection->setFooter(providerFooter(provider, !presetModels(provider).isEmpty()));
    const bool onDevice = provider == Provider::edge;
    m_onDeviceModels->setVisible(onDevice);
    // The on-device models are the files downloaded here: nothing to fetch or
    // type in, and neither thinking levels nor compacted tool output apply.
    for (QWidget *cloudOnly : {m_thinkingRow, m_tokenSaverRow, m_fetchRow, m_customModelSection})
        cloudOnly->setVisible(!onDevice);
    m_keySection->setHeader(name + tr(" API Key"));
    m_pricingSection->setHeader(name + tr(" Pricing  ·  in / out per 1M tokens"));
    // findData() gives -1 for a level that is not in the list, and max(0, -1) makes it index 0, so
    // the picker shows "Off" instead of a blank.
    m_thinking->setCurrentIndex(std::max(0, m_thinking->findData(m_settings.thinking())));
    {
        // Without the blockers, setChecked() would raise toggled and send the value just read back
        // to the store.
        const QSignalBlocker a(m_permissionAsk), b(m_tokenSaver);
        m_permissionAsk->setChecked(m_settings.permissionAsk());
        m_tokenSaver->setChecked(m_settings.tokenSaver());
    }
}

// Only the on-device provider's list depends on files on this computer, so for the others there is
// nothing to redraw. The footer tells whether a model is installed and is drawn by the first call;
// the picker and the prices follow in the second.
void AIModelPage::refreshInstalledModels()
{
    if (m_settings.provider() != Provider::edge)
        return;
    updateProviderRows();
    updateModelRows();
}

void AIModelPage::updateModelRows()
{
    const QString model = m_settings.model();
    const QStringList ids = pickerModelIDs(m_settings);
    {
        const QSignalBlocker block(m_modelPicker);
        QStringList shown;
        for (int i = 0; i < m_modelPicker->count(); ++i)
            shown << m_modelPicker->itemData(i).toString();
        if (shown != ids) {
            m_modelPicker->clear();
            for (const QString &id : ids)
                m_modelPicker->addItem(id, id);
        }
        // pickerModelIDs() includes whatever model is set, so the search finds it. With none set,
        // findData() gives -1 and the picker shows no choice.
        m_modelPicker->setCurrentIndex(m_modelPicker->findData(model));
    }
    setPriceLabel(m_price, model);

    showText(m_customModel, model);
    const QStringList presets = presetModels(m_settings.provider());
    m_pencil->setVisible(!presets.contains(model));
    // value(0) gives an empty string for an empty list, where first() must not be called. With
    // presets "a" and "b", model "a" disables Reset, "b" enables it without the pencil, and a
    // typed "x" enables it and shows the pencil.
    const QString first = presets.value(0);
    m_reset->setText(tr("Reset to default (%1)").arg(first));
    m_reset->setEnabled(model != first);
    // The on-device provider, chosen elsewhere, may have no presets at all.
    m_reset->setVisible(!first.isEmpty());
    updatePricing();
}

void AIModelPage::updateFetchRow()
{
    const bool fetching = m_settings.isFetching();
    // A fetch may start only when none is running, a key is stored and canFetch() accepts the
    // provider. m_hasStoredKey is a copy kept by updateKeyRows(), which has to set it before it
    // calls this method.
    m_fetch->setEnabled(!fetching && m_hasStoredKey && canFetch(m_settings.provider()));
    m_spinner->setVisible(fetching);
    m_fetchStatusLabel->setText(m_fetchStatus.value_or(QString()));
    // The status line lies outside m_fetchRow, so hiding that row for the on-device provider does
    // not hide it; that is why the provider is tested here again.
    m_fetchStatusLabel->setVisible(m_fetchStatus.has_value() && m_settings.provider() != Provider::edge);
}

void AIModelPage::updateKeyRows()
{
    const Provider provider = m_settings.provider();
    m_hasStoredKey = m_settings.keys().hasKey(provider);
    for (const auto &[owner, group] : m_connectionGroups)
        group->setVisible(owner == provider);
    m_keyField->lineEdit()->setPlaceholderText(keyHint(provider));
    const QUrl page = keyPageURL(provider);
    // An empty address means there is no page to open for this provider, so the link goes. For the
    // IBM provider its text becomes "Get IBM Cloud API key →".
    m_keyPageLink->setVisible(!page.isEmpty());
    m_keyPageLink->setText(tr("Get %1 →").arg(keyPageWhat(provider)));
    m_removeKey->setVisible(m_hasStoredKey);
    m_removeUxo->setVisible(!m_settings.keys().uxoKey().isEmpty());
    updateFetchRow();
    updateSaveLabels();
    updateStatus();
}

void AIModelPage::updateSaveLabels()
{
    // While the save is being confirmed the button tells where the key went, for instance "Saved
    // to a local file" after SecretWrite::file; otherwise it shows its idle wording. The place is
    // looked at only during the confirmation, so a value left from an earlier save does not show.
    const auto label = [this](QPushButton *button, bool confirming, SecretWrite where, const QString &idle) {
        if (confirming) {
            button->setText(where == SecretWrite::file ? tr("Saved to a local file") : tr("Saved to Keychain"));
            button->setIcon(SymbolIcons::icon(QStringLiteral("checkmark.seal.fill"), accent(), 16));
        } else {
            button->setText(idle);
            button->setIcon(
                SymbolIcons::icon(QStringLiteral("key.fill"), button->palette().color(QPalette::Highlight), 16));
        }
    };
    label(m_saveKey, m_actions.saved(), m_keySavedTo, tr("Save Key"));
    label(m_saveUxo, m_actions.uxoSaved(), m_uxoSavedTo, tr("Save Orvane Key"));
    // A key of line breaks may still be saved (and so removes the key).
    m_saveKey->setEnabled(!TextBlanks::isAllSpacesAndTabs(m_keyField->lineEdit()->text()));
}

// Icons are drawn in one colour when made and do not follow the theme, so they are made again
// here. The calls at the end redraw the labels and marks whose colour also hangs on the model or
// the keys, through the methods that know that state.
void AIModelPage::updateColours()
{
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    m_keyField->setEyeColor(secondary);
    m_uxoField->setEyeColor(secondary);
    m_pencil->setPixmap(SymbolIcons::pixmap(QStringLiteral("pencil.circle.fill"), accent(), 18, devicePixelRatioF()));
    m_fetch->setIcon(SymbolIcons::icon(QStringLiteral("arrow.triangle.2.circlepath"),
                                       m_fetch->palette().color(QPalette::ButtonText), 16));
    m_reset->setIcon(
        SymbolIcons::icon(QStringLiteral("arrow.uturn.backward"), m_reset->palette().color(QPalette::ButtonText), 14));
    m_keyPageLink->setIcon(SymbolIcons::icon(QStringLiteral("arrow.up.forward.square"), accent(), 16));
    m_onDeviceModels->setIcon(SymbolIcons::icon(QStringLiteral("square.and.arrow.down"), accent(), 16));
    const QColor error = Color::fromHex(m_theme.palette().error);
    for (QPushButton *remove : {m_removeKey, m_removeUxo})
        remove->setIcon(SymbolIcons::icon(QStringLiteral("trash"), error, 16));
    for (QLabel *failure : {m_keyFailure, m_uxoFailure})
        SettingsFormSection::setTextColor(failure, error);
    for (QPushButton *help : std::as_const(m_helpButtons))
        help->setIcon(SymbolIcons::icon(QStringLiteral("questionmark.circle"), accent(), 14));
    setPriceLabel(m_price, m_settings.model());
    updateSaveLabels();
    updatePricing();
    updateStatus();
}

QColor AIModelPage::accent() const
{
    return Color::fromHex(m_theme.palette().accent);
}

// A known price is drawn in the accent colour; for an unknown one the dash of priceText() is grey.
// Text and colour are both looked up by the same id, so they agree.
void AIModelPage::setPriceLabel(QLabel *label, const QString &modelID) const
{
    label->setText(priceText(modelID));
    SettingsFormSection::setTextColor(label, Pricing::price(modelID) ? accent() : QColor(Qt::gray));
}

// MARK: Rules the page shows

const QList<Provider> &AIModelPage::pickerProviders()
{
    static const QList<Provider> providers = nonEdgeProviders() + QList<Provider>{Provider::edge};
    return providers;
}

// The second argument counts for the on-device provider only. Its footer joins a sentence on the
// installed models with one on the key field, which holds a download token there and not an API
// key.
QString AIModelPage::providerFooter(Provider provider, bool anyModelInstalled)
{
    if (provider != Provider::edge)
        return tr("Fetch pulls the live model list from %1's API. Or type an exact model ID below — it overrides the "
                  "presets above.")
            .arg(displayName(provider));
    const QString models = anyModelInstalled
                               ? tr("The Model list holds the models downloaded to this computer; the agent runs on "
                                    "the one you pick.")
                               : tr("No on-device model is on this computer yet: download one, then pick it in the "
                                    "Model list.");
    return models
           + tr(" The key below is your Hugging Face access token, which license-gated models need for their "
                "download.");
}

// Gives the choices of the current provider, with the model in use at the end when it is not among
// them. Choices "m1" and "m2" with the typed model "x" give three ids, and with "m2" just the two.
// The picker and the price table both use this list, so a custom id shows up in each.
QStringList AIModelPage::pickerModelIDs(const SettingsStore &settings)
{
    QStringList ids = settings.modelChoices(settings.provider());
    // The on-device provider has no model until one is picked.
    if (!settings.model().isEmpty() && !ids.contains(settings.model()))
        ids.append(settings.model());
    return ids;
}

QString AIModelPage::priceText(const QString &modelID)
{
    const auto price = Pricing::price(modelID);
    if (!price)
        return QStringLiteral("—");
    // %g drops trailing zeros: prices of 3.0 and 15.0 give "$3 / $15", and 0.25 and 1.25 give
    // "$0.25 / $1.25".
    return QString::asprintf("$%g / $%g", price->input, price->output);
}

// The words go into the link text "Get %1 →". The on-device provider shares a case with Hugging
// Face, as its key is that service's access token.
QString AIModelPage::keyPageWhat(Provider provider)
{
    switch (provider) {
    case Provider::microsoft:
        return tr("GitHub token");
    case Provider::huggingface:
    case Provider::edge:
        return tr("access token");
    case Provider::ibm:
        return tr("IBM Cloud API key");
    default:
        return tr("API key");
    }
}

// A provider that is not listed gets false, which keeps Fetch disabled even with a key stored, so
// a new provider needs a case here before its models can be fetched.
bool AIModelPage::canFetch(Provider provider)
{
    switch (provider) {
    case Provider::claude:
    case Provider::openai:
    case Provider::xai:
    case Provider::google:
    case Provider::microsoft:
    case Provider::meta:
    case Provider::deepseek:
    case Provider::moonshot:
    case Provider::airllm:
        return true;
    default:
        return false;
    }
}
