#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SheetChrome;
class ThemeStore;

// The frame of a sheet that adds or edits one settings entry (an MCP server,
// an SSH host): the chrome with its title, the form's sections in a scroll
// area, a line that says why Save is held back, and Cancel and Save under it.
// Subclasses add the sections and tie Save to their model.
class SettingsEditorSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int SheetWidth = 560;
    static constexpr int SheetHeight = 600;

    QPushButton *saveButton() const { return m_save; }
    SheetChrome *chrome() const { return m_chrome; }

protected:
    SettingsEditorSheet(const QString &objectName, ThemeStore &theme, QWidget *parent);

    // A one-line field of the form, named, with its placeholder, taking text
    // as typed: no prediction, no capital put in.
    static QLineEdit *lineField(const QString &placeholder, const QString &name, QWidget *parent);
    // The parent of the form's sections.
    QWidget *form() const { return m_form; }
    // Adds a section below the ones already there.
    void addSection(QWidget *section);
    void setTitle(const QString &title);
    // The line under the form; hidden while empty.
    void showProblem(const QString &problem);
    ThemeStore &theme() const { return m_theme; }

private:
    ThemeStore &m_theme;
    QWidget *m_form;
    QVBoxLayout *m_formLayout;
    SheetChrome *m_chrome;
    QLabel *m_problem;
    QPushButton *m_save;
};
