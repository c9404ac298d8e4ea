/*
 * Runs a list page over whatever store the `Source` functions reach. Rows are rebuilt as a whole
 * by `showEntries`, and each one opens or removes its entry by index. The constructor leaves the
 * list unfilled, so a subclass must call `showEntries` once and again on each store change.
 */
#include "extensions-screen/PromptFilesView.h"

#include "chrome/DetachAndDeleteLater.h"
#include "chrome/SettingsFormSection.h"
#include "chrome/SettingsGroup.h"
#include "chrome/SettingsRow.h"
#include "extensions-screen/PromptFileEditor.h"
#include "extensions-screen/PromptFileRow.h"

#include <QLabel>

PromptFilesView::PromptFilesView(const Texts &texts, Source source, QWidget *parent)
    : SettingsForm(parent)
    , m_source(std::move(source))
{
    setObjectName(texts.objectName);
    setWindowTitle(texts.title);
    m_list = addSection(texts.header, texts.footer);
    m_empty = SettingsFormSection::secondaryLabel(texts.emptyText, 0.85);
    m_empty->setObjectName(QStringLiteral("emptyText"));
    m_empty->setContentsMargins(14, 10, 14, 10);
    m_list->addRow(m_empty);

    SettingsGroup *actions = addSection(QString());
    m_add = new SettingsRow(QStringLiteral("plus.circle"), texts.addLabel);
    m_add->setObjectName(QStringLiteral("addButton"));
    m_add->setAccessory(SettingsRow::Accessory::none);
    // Index -1 asks the source for an editor on a new file.
    connect(m_add, &SettingsRow::clicked, this, [this] { openEditor(-1); });
    actions->addRow(m_add);
}

QList<PromptFileRow *> PromptFilesView::rows() const
{
    return m_list->rowsOf<PromptFileRow>();
}

PromptFileEditor *PromptFilesView::editor() const
{
    return m_editor;
}

void PromptFilesView::showEntries()
{
    // Deletion is deferred because a rebuild can be reached from a signal of one of these very
    // rows, such as its delete request.
    for (PromptFileRow *row : rows())
        detachAndDeleteLater(row);
    const QList<Entry> shown = m_source.entries();
    m_empty->setVisible(shown.isEmpty());
    for (int i = 0; i < shown.size(); ++i) {
        auto *row = new PromptFileRow(shown.at(i).name, shown.at(i).description);
        // The captured index is the position in this listing, so it holds only until the entries
        // change and the rows are rebuilt.
        connect(row, &PromptFileRow::openRequested, this, [this, i] { openEditor(i); });
        connect(row, &PromptFileRow::deleteRequested, this, [this, i] { m_source.remove(i); });
        m_list->addRow(row);
    }
}

void PromptFilesView::showEvent(QShowEvent *event)
{
    SettingsForm::showEvent(event);
    // Files added outside the program show up whenever the page opens.
    m_source.reload();
}

void PromptFilesView::openEditor(int index)
{
    // One editor at a time; the pointer clears itself once the closed sheet has been deleted.
    if (m_editor)
        return;
    m_editor = m_source.makeEditor(index, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->open();
}
