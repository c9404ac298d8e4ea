#pragma once

#include "chrome/SettingsForm.h"
#include "extensions/Hook.h"

#include <QPointer>

class HookEditor;
class HookRow;
class HookStore;
class QLabel;
class SettingsGroup;
class SettingsRow;
class ThemeStore;

// The "Hooks" page: the account's prompt hooks in their order, each with its
// switch, and "Add Hook". A row opens the hook's editor sheet; its context
// menu or the Delete key removes it at once. The rows follow the store.
class HooksView : public SettingsForm
{
    Q_OBJECT

public:
    static constexpr auto EmptyText
        = "No hooks yet. Add one to automatically prompt the agent at a lifecycle point — e.g. \"run the test "
          "suite\" after every reply.";

    HooksView(HookStore &store, ThemeStore &theme, QWidget *parent = nullptr);

    QList<HookRow *> rows() const;
    QLabel *emptyLabel() const { return m_empty; }
    SettingsRow *addButton() const { return m_add; }
    // The open editor sheet, if any.
    HookEditor *editor() const;

    void openEditor(const Hook &hook);

private:
    void showHooks();
    void removeHook(const QString &id);

    HookStore &m_store;
    ThemeStore &m_theme;
    SettingsGroup *m_list;
    QLabel *m_empty;
    SettingsRow *m_add;
    QPointer<HookEditor> m_editor;
};
