/*
 * Edits a copy of one slash command in a dialog and writes it to the store on Save. Each change of
 * the name or prompt runs sync(), which derives the title, the footer and the state of the Save
 * button from the fields. save() then checks the same rule, merges the fields into the copy and
 * closes the dialog.
 */
#include "extensions-screen/CustomCommandEditor.h"

#include "chrome/SettingsFormSection.h"
#include "core/TextBlanks.h"
#include "extensions/CustomCommandStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CustomCommandEditor::CustomCommandEditor(CustomCommandStore &store, const CustomCommand &command, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_command(command)
    , m_title(new QLabel(this))
    , m_name(new QLineEdit(command.name, this))
    , m_description(new QLineEdit(command.description, this))
    , m_prompt(new QPlainTextEdit(this))
    , m_nameFooter(SettingsFormSection::noteLabel({}, this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
    , m_save(new QPushButton(QStringLiteral("Save"), this))
{
    setObjectName(QStringLiteral("customCommandEditor"));
    resize(560, 540);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    // The title repeats the typed name, which must not be read as markup.
    m_title->setTextFormat(Qt::PlainText);
    m_name->setPlaceholderText(QStringLiteral("Name (e.g. standup)"));
    m_description->setPlaceholderText(QStringLiteral("Short description"));
    m_prompt->setPlainText(command.prompt);
    m_prompt->setMinimumHeight(140);
    m_prompt->setFont(SettingsFormSection::monospacedFont(0.9));
    // Enter in a one-line field then presses Save; in the prompt it still adds a line.
    m_save->setDefault(true);

    auto *column = new QVBoxLayout(this);
    column->addWidget(m_title);
    column->addWidget(m_name);
    column->addWidget(m_description);
    column->addWidget(m_nameFooter);
    column->addWidget(SettingsFormSection::secondaryLabel(QStringLiteral("Prompt sent to the agent"), 0.85, this));
    column->addWidget(m_prompt, 1);
    column->addWidget(SettingsFormSection::noteLabel(
        QStringLiteral("Use %ARGS% where text typed after the command should be inserted, e.g. \"Explain %ARGS% in "
                       "this project\". Without %ARGS%, anything typed is appended to the end."),
        this));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // The description is not watched, as neither the title nor isValid() uses it.
    connect(m_name, &QLineEdit::textChanged, this, &CustomCommandEditor::sync);
    connect(m_prompt, &QPlainTextEdit::textChanged, this, &CustomCommandEditor::sync);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &CustomCommandEditor::save);
    // The fields were filled before the connections existed, so the first state is set here.
    sync();
}

QString CustomCommandEditor::title() const
{
    // Goes by the name field alone, so clearing the name of a stored command also shows "New
    // Command".
    return m_name->text().isEmpty() ? QStringLiteral("New Command")
                                    : u'/' + CustomCommand::normalizeName(m_name->text());
}

bool CustomCommandEditor::isValid() const
{
    // A prompt of line breaks still counts as written.
    return !CustomCommand::normalizeName(m_name->text()).isEmpty()
           && !TextBlanks::isAllBlank(m_prompt->toPlainText());
}

void CustomCommandEditor::sync()
{
    m_title->setText(title());
    setWindowTitle(title());
    const QString normal = CustomCommand::normalizeName(m_name->text());
    m_nameFooter->setText(QStringLiteral("Typed as /") + (normal.isEmpty() ? QStringLiteral("name") : normal) + u'.');
    m_save->setEnabled(isValid());
}

void CustomCommandEditor::save()
{
    if (!isValid())
        return;
    // Starting from the opened command carries over what the dialog does not show, such as id and
    // enabled.
    CustomCommand edited = m_command;
    edited.name = m_name->text();
    edited.prompt = m_prompt->toPlainText();
    edited.description = m_description->text();
    // The store is written before accept() closes the dialog and sends finished().
    m_store.upsert(edited);
    accept();
}
