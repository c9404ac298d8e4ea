/*
 * Lists the custom slash commands with a switch and a Delete button each, and opens an editor for
 * a new or clicked one. Changes go to the store rather than to the rows: its commandsChanged
 * signal runs rebuild(), which replaces the rows with new ones made from the stored list. One
 * editor is held at a time in m_editor.
 */
#include "extensions-screen/CustomCommandsView.h"

#include "chrome/DetachAndDeleteLater.h"
#include "chrome/SettingsFormSection.h"
#include "chrome/SettingsGroup.h"
#include "extensions-screen/CustomCommandEditor.h"
#include "extensions/CustomCommandStore.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

CustomCommandsView::CustomCommandsView(CustomCommandStore &store, QWidget *parent)
    : SettingsForm(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("customCommandsView"));
    setWindowTitle(QStringLiteral("Slash Commands"));
    m_list = addSection(QStringLiteral("Custom Slash Commands"),
                        QStringLiteral("Typing /<name> sends the saved prompt to the agent. Use %ARGS% in the prompt "
                                       "where anything typed after the command name should go; otherwise it's "
                                       "appended."));
    SettingsGroup *actions = addSection({});
    m_add = new QPushButton(QStringLiteral("Add Custom Command"));
    m_add->setFlat(true);
    actions->addRow(m_add);
    connect(m_add, &QPushButton::clicked, this, [this] { openEditor(CustomCommand::made()); });
    connect(&m_store, &CustomCommandStore::commandsChanged, this, &CustomCommandsView::rebuild);
    rebuild();
}

void CustomCommandsView::rebuild()
{
    // Deletion is deferred because a rebuild can come from a row's own switch or Delete button,
    // whose signal would still be running.
    for (QWidget *row : m_list->rows())
        detachAndDeleteLater(row);
    const QList<CustomCommand> commands = m_store.commands();
    if (commands.isEmpty()) {
        m_list->addRow(SettingsFormSection::secondaryLabel(
            QStringLiteral("No custom commands yet. Add one to turn a prompt you type often into a shortcut — e.g. "
                           "/standup expands to \"summarize what changed today across the project\"."),
            0.85));
        return;
    }
    for (int i = 0; i < commands.size(); ++i)
        m_list->addRow(makeRow(i));
}

// The index is valid only for the list as it now stands, so the handlers below capture the id or a
// copy of the command instead.
QWidget *CustomCommandsView::makeRow(int index)
{
    const CustomCommand command = m_store.commands().at(index);
    auto *row = new QPushButton;
    row->setObjectName(QStringLiteral("customCommandRow"));
    row->setFlat(true);
    row->setAccessibleName(u'/' + command.name);
    auto *line = new QHBoxLayout(row);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Stored texts are shown as plain text, never as markup.
    auto *name = new QLabel(u'/' + command.name);
    name->setTextFormat(Qt::PlainText);
    name->setFont(SettingsFormSection::monospacedFont(1.0));
    // Clicks on the labels pass through to the row button, which opens the editor.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    QLabel *detail = SettingsFormSection::secondaryLabel(
        command.description.isEmpty() ? command.prompt : command.description, 0.8);
    detail->setTextFormat(Qt::PlainText);
    // Caps the text at two lines, since a prompt shown in place of a description can be long.
    detail->setMaximumHeight(detail->fontMetrics().lineSpacing() * 2);
    detail->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(name);
    texts->addWidget(detail);
    line->addLayout(texts, 1);

    auto *enabled = new QCheckBox;
    enabled->setObjectName(QStringLiteral("enabledSwitch"));
    // Set before toggled is connected, so showing the stored state does not write it back.
    enabled->setChecked(command.enabled);
    connect(enabled, &QCheckBox::toggled, this, [this, id = command.id](bool on) { m_store.setEnabled(id, on); });
    auto *remove = new QToolButton;
    remove->setObjectName(QStringLiteral("deleteButton"));
    remove->setText(QStringLiteral("Delete"));
    connect(remove, &QToolButton::clicked, this, [this, id = command.id] { m_store.remove(id); });
    line->addWidget(enabled);
    line->addWidget(remove);
    connect(row, &QPushButton::clicked, this, [this, command] { openEditor(command); });
    return row;
}

void CustomCommandsView::openEditor(const CustomCommand &command)
{
    if (m_editor)
        m_editor->deleteLater();
    // Owned by the page, not by a row, so a rebuild while it is open does not delete it.
    m_editor = new CustomCommandEditor(m_store, command, this);
    connect(m_editor, &QDialog::finished, this, [this] {
        // The dialog is the sender here, so it is deleted later rather than at once.
        m_editor->deleteLater();
        m_editor = nullptr;
    });
    m_editor->open();
}
