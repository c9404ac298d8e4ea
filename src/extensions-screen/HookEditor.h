#pragma once

#include "extensions/Hook.h"

#include <QDialog>

class HookStore;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SettingsFormSection;
class SheetChrome;
class ThemeStore;

// The sheet that adds or edits one hook: its name, its event (with the
// event's explanation under the picker) and its prompt. Save upserts the
// hook as typed, keeping its id and enabled flag, and closes; Cancel and the
// close circle leave the list as it was.
class HookEditor : public QDialog
{
    Q_OBJECT

public:
    static constexpr int SheetWidth = 560;
    static constexpr int SheetHeight = 540;

    HookEditor(const Hook &hook, HookStore &store, ThemeStore &theme, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QComboBox *eventPicker() const { return m_event; }
    QPlainTextEdit *promptField() const { return m_prompt; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    SheetChrome *chrome() const { return m_chrome; }
    QString title() const;
    QString eventFooter() const;

    // A name and a prompt that are not only blanks; line breaks count as text.
    static bool isValid(const QString &name, const QString &prompt);

private:
    void sync();
    void save();

    HookStore &m_store;
    ThemeStore &m_theme;
    Hook m_hook;
    QLineEdit *m_name;
    QComboBox *m_event;
    SettingsFormSection *m_eventSection;
    QPlainTextEdit *m_prompt;
    QPushButton *m_cancel;
    QPushButton *m_save;
    SheetChrome *m_chrome;
};
