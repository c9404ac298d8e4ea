#pragma once

#include "extensions/CustomCommand.h"

#include <QDialog>

class CustomCommandStore;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The sheet that adds or edits one custom slash command. Save upserts into
// the store (which normalises the name) and closes; Cancel leaves it as it was.
class CustomCommandEditor : public QDialog
{
    Q_OBJECT

public:
    CustomCommandEditor(CustomCommandStore &store, const CustomCommand &command, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *descriptionField() const { return m_description; }
    QPlainTextEdit *promptField() const { return m_prompt; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QString title() const;
    // A name with a normal form and a prompt that is not blank.
    bool isValid() const;

private:
    void sync();
    void save();

    CustomCommandStore &m_store;
    CustomCommand m_command;
    QLabel *m_title;
    QLineEdit *m_name;
    QLineEdit *m_description;
    QPlainTextEdit *m_prompt;
    QLabel *m_nameFooter;
    QPushButton *m_cancel;
    QPushButton *m_save;
};
