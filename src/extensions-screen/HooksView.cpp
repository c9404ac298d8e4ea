/*
 * Lists the store's hooks as rows and sends the user's changes back to the store. Switch, delete
 * and editor all go through m_store, and its hooksChanged signal makes showHooks() build the rows
 * anew. Keyboard focus on a row is carried over such a rebuild.
 */
#include "extensions-screen/HooksView.h"

#include "chrome/DetachAndDeleteLater.h"
#include "chrome/SettingsFormSection.h"
#include "chrome/SettingsGroup.h"
#include "chrome/SettingsRow.h"
#include "extensions-screen/HookEditor.h"
#include "extensions-screen/HookRow.h"
#include "extensions/HookStore.h"

#include <QLabel>

HooksView::HooksView(HookStore &store, ThemeStore &theme, QWidget *parent)
    : SettingsForm(parent)
    , m_store(store)
    , m_theme(theme)
{
    setObjectName(QStringLiteral("hooksView"));
    setWindowTitle(tr("Hooks"));
    m_list = addSection(tr("Hooks"),
                        tr("A hook's prompt runs as a follow-up agent turn — normal tool permissions still apply, so "
                           "a write/delete still asks you to confirm. Use sparingly: each firing costs tokens like "
                           "any other turn."));
    m_empty = SettingsFormSection::secondaryLabel(tr(EmptyText), 0.85);
    m_empty->setObjectName(QStringLiteral("emptyHooksText"));
    m_empty->setContentsMargins(14, 10, 14, 10);
    m_list->addRow(m_empty);

    SettingsGroup *actions = addSection(QString());
    m_add = new SettingsRow(QStringLiteral("plus.circle"), tr("Add Hook"));
    m_add->setObjectName(QStringLiteral("addHook"));
    m_add->setAccessory(SettingsRow::Accessory::none);
    // Hook::made() runs at each click, so the editor doesn't reuse the hook of an earlier one.
    connect(m_add, &SettingsRow::clicked, this, [this] { openEditor(Hook::made()); });
    actions->addRow(m_add);

    connect(&m_store, &HookStore::hooksChanged, this, &HooksView::showHooks);
    showHooks();
}

QList<HookRow *> HooksView::rows() const
{
    return m_list->rowsOf<HookRow>();
}

HookEditor *HooksView::editor() const
{
    return m_editor;
}

void HooksView::showHooks()
{
    QString focusedId;
    for (HookRow *row : rows()) {
        if (row->hasFocus())
            focusedId = row->hook().id;
        // Deletion is deferred because a row's own signal, such as a delete, can lead here while
        // that row's handler is still running.
        detachAndDeleteLater(row);
    }
    m_empty->setVisible(m_store.hooks().isEmpty());
    for (const Hook &hook : m_store.hooks()) {
        auto *row = new HookRow(hook);
        connect(row, &HookRow::openRequested, this, &HooksView::openEditor);
        connect(row, &HookRow::deleteRequested, this, &HooksView::removeHook);
        connect(row, &HookRow::enabledToggled, this,
                [this](const QString &id, bool enabled) { m_store.setEnabled(id, enabled); });
        m_list->addRow(row);
        // The row objects are new, so the focused one is found again by its hook's id.
        if (hook.id == focusedId)
            row->setFocus();
    }
}

void HooksView::removeHook(const QString &id)
{
    QList<Hook> kept = m_store.hooks();
    kept.removeIf([&](const Hook &hook) { return hook.id == id; });
    m_store.setHooks(kept);
    m_store.save();
}

void HooksView::openEditor(const Hook &hook)
{
    // m_editor is a QPointer and turns null once the sheet is destroyed, so this admits one sheet
    // at a time and lets the next one open later.
    if (m_editor)
        return;
    m_editor = new HookEditor(hook, m_store, m_theme, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns without waiting for the sheet, hence the heap object that deletes itself on
    // close.
    m_editor->open();
}
