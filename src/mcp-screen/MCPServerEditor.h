#pragma once

#include "chrome/SettingsEditorSheet.h"
#include "mcp/MCPServerConfig.h"

class MCPServerEditorModel;
class MCPStore;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class SecretField;
class SettingsFormSection;
class ThemeStore;

// The sheet that adds or edits one MCP server: alias and transport, then the
// endpoint and bearer token of a remote server or the command, arguments and
// environment of a local one. Switching the transport keeps what the other
// fields hold. Cancel stores nothing; Save stores the entry.
class MCPServerEditor : public SettingsEditorSheet
{
    Q_OBJECT

public:
    MCPServerEditor(const MCPServerConfig &server, MCPStore &store, ThemeStore &theme, QWidget *parent = nullptr);

    MCPServerEditorModel &model() const { return *m_model; }

private:
    void buildGeneral(QWidget *form);
    void buildRemote(QWidget *form);
    void buildLocal(QWidget *form);
    void showForm();

    MCPServerEditorModel *m_model;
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
};
