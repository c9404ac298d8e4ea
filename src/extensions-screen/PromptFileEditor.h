#pragma once

#include "chrome/SettingsEditorSheet.h"

#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

// The sheet that writes one markdown prompt file of the project (a skill, an
// agent role): its name, a one-to-three-line description and the
// instructions. Save hands the texts to the store, under the file's own name
// when it has one, and closes; Cancel and the close circle write nothing.
class PromptFileEditor : public SettingsEditorSheet
{
    Q_OBJECT

public:
    static constexpr int SheetHeight = 560;

    // The texts that differ between the kinds of file.
    struct Texts
    {
        QString objectName;
        QString newTitle;
        QString namePlaceholder;
        QString descriptionPlaceholder;
        QString firstFooter;
        QString promptHeader;
        QString promptFooter;
    };
    struct Fields
    {
        QString fileName; // empty for a new file
        QString name;
        QString description;
        QString body;
    };
    using Save = std::function<void(const QString &name, const QString &description, const QString &body,
                                    const std::optional<QString> &existingFileName)>;

    PromptFileEditor(const Texts &texts, const Fields &fields, Save save, ThemeStore &theme, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *descriptionField() const { return m_description; }
    QPlainTextEdit *promptField() const { return m_prompt; }
    QPushButton *cancelButton() const;
    QString title() const;

    // A name and instructions that are not only blanks; line breaks count as text.
    static bool canSave(const QString &name, const QString &instructions);

private:
    void sync();
    void fitDescription();
    void save();

    Texts m_texts;
    QString m_fileName;
    Save m_onSave;
    QLineEdit *m_name;
    QPlainTextEdit *m_description;
    QPlainTextEdit *m_prompt;
};
