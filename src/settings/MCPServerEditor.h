#pragma once

#include "mcp/MCPServerConfig.h"

#include <QDialog>

class MCPServerEditorModel;
class MCPStore;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SecretField;
class SettingsFormSection;
class SheetChrome;
class ThemeStore;

// The sheet that adds or edits one MCP server: alias and transport, then the
// endpoint and bearer token of a remote server or the command, arguments and
// environment of a local one. Switching the transport keeps what the other
// fields hold. Cancel stores nothing; Save stores the entry.
class MCPServerEditor : public QDialog
{
    Q_OBJECT

public:
    static constexpr int SheetWidth = 560;
    static constexpr int SheetHeight = 600;

    MCPServerEditor(const MCPServerConfig &server, MCPStore &store, ThemeStore &theme, QWidget *parent = nullptr);

    MCPServerEditorModel &model() const { return *m_model; }
    QPushButton *saveButton() const { return m_save; }

private:
    QWidget *buildForm();
    void buildGeneral(QWidget *form);
    void buildRemote(QWidget *form);
    void buildLocal(QWidget *form);
    void showForm();

    MCPServerEditorModel *m_model;
    ThemeStore &m_theme;
    SheetChrome *m_chrome = nullptr;
    QLineEdit *m_alias = nullptr;
    QComboBox *m_transport = nullptr;
    SettingsFormSection *m_general = nullptr;
    SettingsFormSection *m_endpoint = nullptr;
    QLineEdit *m_url = nullptr;
    SettingsFormSection *m_auth = nullptr;
    SecretField *m_token = nullptr;
    SettingsFormSection *m_commandSection = nullptr;
    QLineEdit *m_command = nullptr;
    QPlainTextEdit *m_args = nullptr;
    SettingsFormSection *m_envSection = nullptr;
    QPlainTextEdit *m_env = nullptr;
    QLabel *m_problem = nullptr;
    QPushButton *m_save = nullptr;
};
