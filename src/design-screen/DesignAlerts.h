#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class DesignTabModel;
class QDialog;
class QLineEdit;
class QMessageBox;
class QWidget;
class TemplatePickerSheet;
class ThemeStore;

// The Design tab's prompts, alerts and sheet, each a window-modal dialog
// shown while its flag in the model is set and clearing the flag however it
// is closed: "Action" (the previewed screen's alert), "Save failed", the
// "Save screen as" prompt, the question before replacing a file the
// document does not know, and the template picker.
class DesignAlerts : public QObject
{
    Q_OBJECT

public:
    static constexpr auto ActionTitle = "Action";
    static constexpr auto SaveFailedTitle = "Save failed";
    static constexpr auto SaveAsTitle = "Save screen as";
    static constexpr auto SaveAsPlaceholder = "Screen name (e.g. login)";
    static constexpr auto SaveAsMessage = "Saved to design/<name>.json";
    static constexpr auto ReplaceTitle = "Replace file?";

    DesignAlerts(DesignTabModel &model, ThemeStore &theme, QWidget *window);

    QMessageBox *actionAlert() const { return m_action; }
    QMessageBox *saveFailedAlert() const { return m_saveFailed; }
    QDialog *saveAsPrompt() const { return m_saveAs; }
    QLineEdit *saveAsField() const { return m_saveAsField; }
    QMessageBox *replaceQuestion() const { return m_replace; }
    TemplatePickerSheet *picker() const;

private:
    void showActionAlert();
    void showSaveFailed();
    void showSaveAs();
    void showReplaceQuestion();
    void showPicker();
    QMessageBox *openAlert(const QString &title, const QString &text, const char *objectName);
    // An alert with one OK showing `text` while it is set; `clear` unsets it.
    void showMessage(QPointer<QMessageBox> &alert, const std::optional<QString> &text, const char *title,
                     const char *objectName, const std::function<void()> &clear);

    DesignTabModel &m_model;
    ThemeStore &m_theme;
    QWidget *m_window;
    QPointer<QMessageBox> m_action;
    QPointer<QMessageBox> m_saveFailed;
    QPointer<QDialog> m_saveAs;
    QPointer<QLineEdit> m_saveAsField;
    QPointer<QMessageBox> m_replace;
    QPointer<TemplatePickerSheet> m_picker;
};
