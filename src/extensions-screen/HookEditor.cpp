/*
 * Shows one hook in a sheet and writes it back to the store on Save. The constructor fills the
 * fields from the given hook and then wires them, so that each edit runs sync(), which derives the
 * title, the event's explanation and the Save button's state from the fields. The fields hold the
 * working state; m_hook stays as it was passed in and supplies what the sheet has no field for.
 * save() reads the fields once more, upserts the result and closes the sheet.
 */
#include "extensions-screen/HookEditor.h"

#include "chrome/EditorSheetBody.h"
#include "chrome/SettingsFormSection.h"
#include "chrome/SettingsPalette.h"
#include "chrome/SheetChrome.h"
#include "core/TextBlanks.h"
#include "extensions/HookStore.h"
#include "theme/ThemeStore.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

HookEditor::HookEditor(const Hook &hook, HookStore &store, ThemeStore &theme, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_theme(theme)
    , m_hook(hook)
{
    setObjectName(QStringLiteral("hookEditor"));
    setFixedSize(SheetWidth, SheetHeight);
    setPalette(settingsPalette(theme.palette()));

    auto *form = new QWidget;
    auto *page = new QVBoxLayout(form);
    page->setContentsMargins(20, 12, 20, 16);
    page->setSpacing(18);

    auto *nameSection = new SettingsFormSection(tr("Name"), form);
    m_name = new QLineEdit(hook.name, nameSection);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setPlaceholderText(tr("Name (e.g. remind-tests)"));
    nameSection->contentLayout()->addWidget(m_name);
    page->addWidget(nameSection);

    m_eventSection = new SettingsFormSection(QString(), form);
    auto *eventRow = new QHBoxLayout;
    auto *eventLabel = new QLabel(tr("Event"), m_eventSection);
    m_event = new QComboBox(m_eventSection);
    m_event->setObjectName(QStringLiteral("eventPicker"));
    m_event->setAccessibleName(tr("Event"));
    // The raw value travels as item data, so sync() and save() can read the event back without
    // depending on the translated label.
    for (const HookEvent event : allHookEvents())
        m_event->addItem(hookEventLabel(event), hookEventRawValue(event));
    // Items were added in the order of allHookEvents(), so a position in that list is also the
    // picker's index. An event missing from it gives -1, which leaves nothing selected.
    m_event->setCurrentIndex(int(allHookEvents().indexOf(hook.event)));
    eventLabel->setBuddy(m_event);
    eventRow->addWidget(eventLabel);
    eventRow->addStretch(1);
    eventRow->addWidget(m_event);
    m_eventSection->contentLayout()->addLayout(eventRow);
    page->addWidget(m_eventSection);

    auto *promptSection = new SettingsFormSection(tr("Prompt"), form);
    m_prompt = new QPlainTextEdit(promptSection);
    m_prompt->setObjectName(QStringLiteral("promptField"));
    m_prompt->setPlainText(hook.prompt);
    m_prompt->setMinimumHeight(100);
    m_prompt->setFont(SettingsFormSection::monospacedFont(0.85));
    m_prompt->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    promptSection->contentLayout()->addWidget(m_prompt);
    promptSection->setFooter(tr("Sent to the agent as a follow-up message when the event fires."));
    page->addWidget(promptSection, 1);

    const EditorSheetBody body = EditorSheetBody::around(form);
    m_cancel = body.cancel;
    m_save = body.save;

    // title() reads m_name, so the field has to exist by now.
    m_chrome = SheetChrome::fill(
        this, body.content, title(), [this] { reject(); }, theme);
    m_chrome->hideScrollingBackgrounds();

    // Connected only after the fields are filled and m_chrome and m_save are set, because sync()
    // uses them all.
    connect(m_name, &QLineEdit::textChanged, this, &HookEditor::sync);
    connect(m_prompt, &QPlainTextEdit::textChanged, this, &HookEditor::sync);
    connect(m_event, &QComboBox::currentIndexChanged, this, &HookEditor::sync);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &HookEditor::save);
    connect(&theme, &ThemeStore::themeChanged, this, [this] { setPalette(settingsPalette(m_theme.palette())); });
    sync();
}

bool HookEditor::isValid(const QString &name, const QString &prompt)
{
    return !TextBlanks::trimmed(name).isEmpty() && !TextBlanks::trimmed(prompt).isEmpty();
}

QString HookEditor::title() const
{
    return m_name->text().isEmpty() ? tr("New Hook") : m_name->text();
}

QString HookEditor::eventFooter() const
{
    return m_eventSection->footer();
}

void HookEditor::sync()
{
    m_chrome->titleLabel()->setText(title());
    setWindowTitle(title());
    const auto event = hookEventFromRawValue(m_event->currentData().toString());
    // If the raw value gives no event, the text is the one for afterAgentReply; save() has the
    // same fallback, so the explanation matches what is stored.
    m_eventSection->setFooter(hookEventExplanation(event.value_or(HookEvent::afterAgentReply)));
    m_save->setEnabled(isValid(m_name->text(), m_prompt->toPlainText()));
}

void HookEditor::save()
{
    // Save is already disabled for such input; checking here keeps it out of the store however
    // save() is reached.
    if (!isValid(m_name->text(), m_prompt->toPlainText()))
        return;
    Hook edited = m_hook;
    edited.name = m_name->text();
    edited.prompt = m_prompt->toPlainText();
    edited.event = hookEventFromRawValue(m_event->currentData().toString()).value_or(HookEvent::afterAgentReply);
    m_store.upsert(edited);
    accept();
}
