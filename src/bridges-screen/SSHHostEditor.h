#pragma once

#include "bridges/SSHHostConfig.h"
#include "chrome/SettingsEditorSheet.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QComboBox;
class QToolButton;
class QWidget;
class SettingsFormSection;
class SSHHostEditorModel;
class SSHHostStore;
class ThemeStore;

// The sheet that adds or edits one SSH host: connection, authentication and
// workspace fields, and a connection test that asks the user to trust a host
// key before pinning it. Cancel stores nothing; Save stores the host.
class SSHHostEditor : public SettingsEditorSheet
{
    Q_OBJECT

public:
    SSHHostEditor(const SSHHostConfig &host, SSHHostStore &store, ThemeStore &theme, QWidget *parent = nullptr);

    SSHHostEditorModel &model() const { return *m_model; }

private:
    void buildConnection(QWidget *form);
    void buildAuth(QWidget *form);
    void buildWorkspace(QWidget *form);
    void buildTest(QWidget *form);
    void showForm();
    void showTest();

    SSHHostEditorModel *m_model;
    QLineEdit *m_alias = nullptr;
    QLineEdit *m_hostName = nullptr;
    QLineEdit *m_port = nullptr;
    QLineEdit *m_username = nullptr;
    QComboBox *m_authMethod = nullptr;
    QLineEdit *m_password = nullptr;
    QPlainTextEdit *m_key = nullptr;
    QToolButton *m_reveal = nullptr;
    SettingsFormSection *m_authSection = nullptr;
    QLineEdit *m_workspace = nullptr;
    QPushButton *m_testButton = nullptr;
    QLabel *m_testResult = nullptr;
    QWidget *m_trustBox = nullptr;
    QLabel *m_trustText = nullptr;
};
