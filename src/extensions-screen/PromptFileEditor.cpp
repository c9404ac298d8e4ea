/*
 * Lays out the editing sheet for a prompt file and passes the result to a callback. Edits to the
 * name or the instructions run `sync`, which refreshes the titles and the Save button, while edits
 * to the description only resize its field. Saving checks the same condition as the button, calls
 * the callback given at construction and then accepts the dialog.
 */
#include "extensions-screen/PromptFileEditor.h"

#include "chrome/SettingsFormSection.h"
#include "core/TextBlanks.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

PromptFileEditor::PromptFileEditor(const Texts &texts, const Fields &fields, Save save, ThemeStore &theme,
                                   QWidget *parent)
    : SettingsEditorSheet(texts.objectName, theme, parent)
    , m_texts(texts)
    , m_fileName(fields.fileName)
    , m_onSave(std::move(save))
{
    setFixedSize(SheetWidth, SheetHeight);

    auto *first = new SettingsFormSection(QString(), form());
    m_name = new QLineEdit(fields.name, first);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setPlaceholderText(texts.namePlaceholder);
    m_name->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    first->contentLayout()->addWidget(m_name);
    m_description = new QPlainTextEdit(first);
    m_description->setObjectName(QStringLiteral("descriptionField"));
    m_description->setPlaceholderText(texts.descriptionPlaceholder);
    m_description->setPlainText(fields.description);
    // Tab leaves this short field for the next one; the instructions field below keeps Tab as
    // input.
    m_description->setTabChangesFocus(true);
    first->contentLayout()->addWidget(m_description);
    first->setFooter(texts.firstFooter);
    addSection(first);

    auto *prompt = new SettingsFormSection(texts.promptHeader, form());
    m_prompt = new QPlainTextEdit(prompt);
    m_prompt->setObjectName(QStringLiteral("promptField"));
    m_prompt->setPlainText(fields.body);
    m_prompt->setMinimumHeight(220);
    m_prompt->setFont(SettingsFormSection::monospacedFont(0.85));
    m_prompt->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    prompt->contentLayout()->addWidget(m_prompt);
    prompt->setFooter(texts.promptFooter);
    addSection(prompt);

    // Connected after the fields are filled, so the initial texts trigger no slots; the two direct
    // calls at the end set the starting height, titles and button state.
    connect(m_name, &QLineEdit::textChanged, this, &PromptFileEditor::sync);
    connect(m_prompt, &QPlainTextEdit::textChanged, this, &PromptFileEditor::sync);
    connect(m_description, &QPlainTextEdit::textChanged, this, &PromptFileEditor::fitDescription);
    connect(saveButton(), &QPushButton::clicked, this, &PromptFileEditor::save);
    fitDescription();
    sync();
}

QPushButton *PromptFileEditor::cancelButton() const
{
    // Looks the button up by its object name among the sheet's children; the result is null if
    // none has that name.
    return findChild<QPushButton *>(QStringLiteral("cancelButton"));
}

// Static, so the rule can be applied without a sheet. A name of two spaces fails even when there
// are instructions.
bool PromptFileEditor::canSave(const QString &name, const QString &instructions)
{
    return !TextBlanks::trimmed(name).isEmpty() && !TextBlanks::trimmed(instructions).isEmpty();
}

QString PromptFileEditor::title() const
{
    // Tests the untrimmed text, so a name of blanks replaces the new-file title although it cannot
    // be saved.
    return m_name->text().isEmpty() ? m_texts.newTitle : m_name->text();
}

void PromptFileEditor::sync()
{
    setTitle(title());
    setWindowTitle(title());
    saveButton()->setEnabled(canSave(m_name->text(), m_prompt->toPlainText()));
}

// The description grows from one line to three as it is typed.
void PromptFileEditor::fitDescription()
{
    const int typed = m_description->document()->lineCount();
    const int lines = std::clamp(typed, 1, 3);
    const QMargins margins = m_description->contentsMargins();
    // For two lines with a spacing of 16, a document margin of 4, no contents margins and a frame
    // of 1, this gives 32 + 8 + 0 + 2 + 2 = 44 pixels.
    const int height = lines * m_description->fontMetrics().lineSpacing()
                       + int(2 * m_description->document()->documentMargin()) + margins.top() + margins.bottom()
                       + 2 * m_description->frameWidth() + 2;
    m_description->setFixedHeight(height);
    // Past three lines it scrolls.
    m_description->setVerticalScrollBarPolicy(typed > 3 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void PromptFileEditor::save()
{
    // Repeats the button's condition so that the callback never receives a blank name or blank
    // instructions.
    if (!canSave(m_name->text(), m_prompt->toPlainText()))
        return;
    // An empty file name becomes nullopt, which tells the callback that the file is new.
    const std::optional<QString> existing = m_fileName.isEmpty() ? std::nullopt : std::optional(m_fileName);
    // Only the name is trimmed; the description and instructions go out as typed, with their
    // leading and trailing blanks.
    m_onSave(TextBlanks::trimmed(m_name->text()), m_description->toPlainText(), m_prompt->toPlainText(), existing);
    accept();
}
