#pragma once

#include "bridges/SSHHostConfig.h"

#include <QObject>
#include <QString>

#include <optional>

class SSHHostStore;
struct SSHRunResult;

// The state and rules of the sheet that adds or edits one SSH host. The typed
// fields live only as long as the sheet; Save and a trusted host key write to
// the host store. A connection test of a host with no pinned key first shows
// the key the server presents and waits for the user to trust it: only then
// is the key pinned (with the form's values) and a secret sent.
class SSHHostEditorModel : public QObject
{
    Q_OBJECT

public:
    static constexpr auto TestCommand = "uname -a";

    SSHHostEditorModel(SSHHostConfig host, SSHHostStore &store, QObject *parent = nullptr);

    const SSHHostConfig &host() const { return m_host; }

    QString alias() const { return m_alias; }
    QString hostName() const { return m_hostName; }
    QString portText() const { return m_portText; }
    QString username() const { return m_username; }
    QString authMethod() const { return m_authMethod; }
    QString secret() const { return m_secret; }
    bool showSecret() const { return m_showSecret; }
    QString workspace() const { return m_workspace; }
    void setAlias(const QString &value);
    void setHostName(const QString &value);
    void setPortText(const QString &value);
    void setUsername(const QString &value);
    void setAuthMethod(const QString &value);
    void setSecret(const QString &value);
    void setShowSecret(bool value);
    void setWorkspace(const QString &value);

    // The sheet's title: the alias as typed, or "Add Host".
    QString title() const;
    QString authFooter() const;
    bool usesKey() const { return m_authMethod == QLatin1String(SSHHostConfig::KeyMethod); }
    // Alias, host and user not blank (spaces and tabs), and a port above 0.
    bool isValid() const;
    // The port text as a whole signed 64-bit number: an optional sign and digits.
    static std::optional<qint64> parsePort(const QString &text);
    // The form's values on the host the sheet opened with; the pinned key and
    // the secret flag are the store's current ones, so that a key trusted in
    // this sheet survives its Save.
    SSHHostConfig buildConfig() const;

    void save();

    bool testing() const { return m_testing; }
    std::optional<QString> testResult() const { return m_testResult; }
    bool testOK() const { return m_testOK; }
    // The fingerprint the server presented, while it waits for trust.
    std::optional<QString> pendingFingerprint() const { return m_pendingFingerprint; }
    void testConnection();
    // Pins the presented key with the form's values (and the typed secret),
    // then runs the test command.
    void trust();
    void dontTrust();

signals:
    void formChanged();
    void testChanged();
    // Save stored the host; the sheet closes.
    void saved();

private:
    void setField(QString &field, const QString &value);
    void runTest(const SSHHostConfig &config);
    void finishTest(const SSHRunResult &result);
    void failTest(const QString &error);

    SSHHostConfig m_host;
    SSHHostStore &m_store;
    QString m_alias;
    QString m_hostName;
    QString m_portText = QStringLiteral("22");
    QString m_username;
    QString m_authMethod = QString::fromLatin1(SSHHostConfig::PasswordMethod);
    QString m_secret;
    bool m_showSecret = false;
    QString m_workspace;
    bool m_testing = false;
    std::optional<QString> m_testResult;
    bool m_testOK = false;
    std::optional<QString> m_pendingFingerprint;
    SSHHostConfig m_probed;
};
