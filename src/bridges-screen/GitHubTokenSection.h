#pragma once

#include "bridges/GitTokenSectionModel.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class SettingsStore;
class ThemeStore;

// The "Git / GitHub" section: commit name and e-mail, stored on every
// keystroke, and the GitHub token, stored only by its Save button. The
// stored-token line tells the kind of token and where the secret store keeps
// it; that storage label arrives from a probe run once per process off this
// thread.
class GitHubTokenSection : public QWidget
{
    Q_OBJECT

public:
    GitHubTokenSection(SettingsStore &settings, ThemeStore &theme, QWidget *parent = nullptr);

    GitTokenSectionModel &model() { return m_model; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *emailField() const { return m_email; }
    QLineEdit *tokenField() const { return m_token; }
    QToolButton *revealButton() const { return m_reveal; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *removeButton() const { return m_remove; }
    QLabel *fileNote() const { return m_fileNote; }
    QLabel *failureLine() const { return m_failure; }
    QLabel *summaryLabel() const { return m_summary; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void requestStorageLabel();

    SettingsStore &m_settings;
    ThemeStore &m_theme;
    GitTokenSectionModel m_model;
    std::optional<QString> m_storageLabel;
    bool m_storageLabelRequested = false;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_token = nullptr;
    QToolButton *m_reveal = nullptr;
    QPushButton *m_save = nullptr;
    QLabel *m_fileNote = nullptr;
    QLabel *m_failure = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_remove = nullptr;
};
