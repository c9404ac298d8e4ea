#pragma once

#include "chrome/SettingsForm.h"
#include "extensions/CustomCommand.h"

class CustomCommandStore;
class CustomCommandEditor;
class SettingsGroup;
class QPushButton;

// The "Slash Commands" page: the account's custom commands, each with its
// on/off switch, a tap to edit and a delete action, and a button to add one.
class CustomCommandsView : public SettingsForm
{
    Q_OBJECT

public:
    explicit CustomCommandsView(CustomCommandStore &store, QWidget *parent = nullptr);

    QPushButton *addButton() const { return m_add; }
    // The editor open now, if any.
    CustomCommandEditor *editor() const { return m_editor; }
    SettingsGroup *listSection() const { return m_list; }

private:
    void rebuild();
    QWidget *makeRow(int index);
    void openEditor(const CustomCommand &command);

    CustomCommandStore &m_store;
    SettingsGroup *m_list;
    QPushButton *m_add;
    CustomCommandEditor *m_editor = nullptr;
};
