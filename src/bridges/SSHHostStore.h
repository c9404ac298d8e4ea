#pragma once

#include "bridges/SSHHostConfig.h"
#include "config/StoredList.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class AccountScope;

// The SSH hosts of the active account, in the order the user added them, kept
// as JSON bytes under "ssh.hosts" in the account's defaults suite; each host's
// password or private key lives in the secret store under
// sshSecretAccount(id) and never in the list. Reloads when the account scope
// changes. Lives on the window's thread; other threads hop there.
class SSHHostStore : public QObject
{
    Q_OBJECT

public:
    static constexpr auto kList = "ssh.hosts";
    // Where bytes that could not be read are kept before a save replaces them.
    static constexpr auto kUnreadableBackup = "ssh.hosts.unreadable";
    static constexpr auto SecretPrefix = "ssh.secret.";

    // Loads the active scope's list and follows scope changes. The program
    // makes one (AppServices); tests make their own.
    explicit SSHHostStore(AccountScope &scope, QObject *parent = nullptr);

    const QList<SSHHostConfig> &hosts() const { return m_hosts; }
    // The first host with that id.
    std::optional<SSHHostConfig> host(const QString &id) const;
    // The first enabled host whose alias is canonically equal to `alias`
    // (case and blanks count).
    std::optional<SSHHostConfig> enabledHost(const QString &alias) const;

    void load();
    void save();
    // A non-empty secret is stored and sets hasSecret; an empty one is
    // deleted and clears it; none leaves the secret store and hasSecret as
    // given. Replaces the first record with the same id, else appends.
    void upsert(SSHHostConfig host, const std::optional<QString> &secret);
    // Deletes the host's secret and every record with its id.
    void remove(const SSHHostConfig &host);
    void setEnabled(const QString &id, bool enabled);
    void setKnownHostKey(const QString &id, const QString &fingerprint);

    // "<scope>__ssh.secret.<id>", with the scope active now.
    static QString sshSecretAccount(const QString &id);

    // The reading of the stored form: none when the bytes are not a JSON
    // array of readable host objects.
    static std::optional<QList<SSHHostConfig>> decode(const QByteArray &bytes);

signals:
    void hostsChanged();

private:
    void setHosts(QList<SSHHostConfig> hosts);
    // Changes the first host with that id and saves; nothing for an unknown id.
    template<typename Change>
    void editAndSave(const QString &id, Change change);

    QList<SSHHostConfig> m_hosts;
    // One unreadable host makes the whole list unreadable: it is kept aside
    // as a whole instead of being half rewritten.
    StoredList<SSHHostConfig> m_stored{{kList, kUnreadableBackup}, "SSH hosts", UnreadableEntry::spoilsTheList};
};
