#pragma once

#include "mcp/MCPServerConfig.h"
#include "secrets/SecretStore.h"

#include <QObject>
#include <QString>

class MCPStore;

// The state and rules of the sheet that adds or edits one MCP server. The
// form starts from the entry it was opened with; the saved token is never
// read back into it. Only save() writes to the store.
class MCPServerEditorModel : public QObject
{
    Q_OBJECT

public:
    static constexpr auto AddTitle = "Add Server";

    MCPServerEditorModel(MCPServerConfig server, MCPStore &store, QObject *parent = nullptr);

    const MCPServerConfig &server() const { return m_server; }

    QString alias() const { return m_alias; }
    QString transport() const { return m_transport; }
    QString url() const { return m_url; }
    QString token() const { return m_token; }
    bool showToken() const { return m_showToken; }
    QString command() const { return m_command; }
    QString argsText() const { return m_argsText; }
    QString envText() const { return m_envText; }
    void setAlias(const QString &value);
    void setTransport(const QString &value);
    void setUrl(const QString &value);
    void setToken(const QString &value);
    void setShowToken(bool value);
    void setCommand(const QString &value);
    void setArgsText(const QString &value);
    void setEnvText(const QString &value);
    // Copies the entry's fields into the form; the token stays empty.
    void fill();

    bool isLocal() const { return m_transport == QLatin1String(MCPServerConfig::StdioTransport); }
    // The alias as typed, or "Add Server" while it is empty.
    QString title() const;
    QString transportFooter() const;
    QString authFooter() const;
    // An alias, and a command (local) or a URL beginning with "http" (remote).
    bool isValid() const;
    // Why Save is held back although the form is valid: a token that would
    // go over plain http to another machine. Empty when nothing blocks.
    QString blockedReason() const;
    bool canSave() const { return isValid() && blockedReason().isEmpty() && !m_saving; }
    // The entry as Save stores it.
    MCPServerConfig buildConfig() const;
    // The token argument of the store's upsert: typed text, keep, or clear.
    std::optional<QString> tokenArgument() const;

    // Stores the entry and closes the sheet; a typed token is written on the
    // secret store's writer and the sheet closes when it is kept. When it
    // could be kept nowhere the entry is stored without it and the sheet
    // stays open to say so.
    void save();
    // A typed token is being written; Save is held back meanwhile.
    bool isSaving() const { return m_saving; }
    // Set after a save whose token found no store.
    QString saveProblem() const { return m_saveProblem; }

signals:
    void formChanged();
    void saved();

private:
    void setField(QString &field, const QString &value);
    void tokenKept(const MCPServerConfig &config, SecretWrite kept);

    MCPServerConfig m_server;
    MCPStore &m_store;
    QString m_alias;
    QString m_transport = QString::fromLatin1(MCPServerConfig::HttpTransport);
    QString m_url;
    QString m_token;
    bool m_showToken = false;
    QString m_command;
    QString m_argsText;
    QString m_envText;
    QString m_saveProblem;
    bool m_saving = false;
};
