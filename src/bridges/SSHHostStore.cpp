#include "bridges/SSHHostStore.h"

#include "config/AccountScope.h"
#include "core/AssignIfChanged.h"
#include "secrets/SecretStore.h"

SSHHostStore::SSHHostStore(AccountScope &scope, QObject *parent)
    : QObject(parent)
{
    load();
    connect(&scope, &AccountScope::accountScopeChanged, this, &SSHHostStore::load, Qt::QueuedConnection);
}

QString SSHHostStore::sshSecretAccount(const QString &id)
{
    return scopedSecretName(QString::fromLatin1(SecretPrefix) + id);
}

std::optional<QList<SSHHostConfig>> SSHHostStore::decode(const QByteArray &bytes)
{
    const auto decoded = StoredList<SSHHostConfig>::decode(bytes, UnreadableEntry::spoilsTheList);
    if (!decoded)
        return std::nullopt;
    return decoded->records;
}

void SSHHostStore::load()
{
    setHosts(m_stored.load());
}

void SSHHostStore::save()
{
    m_stored.save(m_hosts);
}

void SSHHostStore::setHosts(QList<SSHHostConfig> hosts)
{
    if (assignIfChanged(m_hosts, std::move(hosts)))
        emit hostsChanged();
}

qsizetype SSHHostStore::indexOf(const QString &id) const
{
    for (qsizetype i = 0; i < m_hosts.size(); ++i) {
        if (m_hosts.at(i).id == id)
            return i;
    }
    return -1;
}

std::optional<SSHHostConfig> SSHHostStore::host(const QString &id) const
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return std::nullopt;
    return m_hosts.at(index);
}

std::optional<SSHHostConfig> SSHHostStore::enabledHost(const QString &alias) const
{
    const QString wanted = alias.normalized(QString::NormalizationForm_C);
    for (const SSHHostConfig &host : m_hosts) {
        if (host.enabled && host.alias.normalized(QString::NormalizationForm_C) == wanted)
            return host;
    }
    return std::nullopt;
}

void SSHHostStore::upsert(SSHHostConfig host, const std::optional<QString> &secret)
{
    if (secret && !secret->isEmpty()) {
        writeSecret(*secret, sshSecretAccount(host.id));
        host.hasSecret = true;
    } else if (secret) {
        deleteSecret(sshSecretAccount(host.id));
        host.hasSecret = false;
    }
    QList<SSHHostConfig> hosts = m_hosts;
    const qsizetype index = indexOf(host.id);
    if (index >= 0)
        hosts[index] = host;
    else
        hosts.append(host);
    setHosts(std::move(hosts));
    save();
}

void SSHHostStore::remove(const SSHHostConfig &host)
{
    deleteSecret(sshSecretAccount(host.id));
    QList<SSHHostConfig> hosts = m_hosts;
    hosts.removeIf([&](const SSHHostConfig &stored) { return stored.id == host.id; });
    setHosts(std::move(hosts));
    save();
}

void SSHHostStore::setEnabled(const QString &id, bool enabled)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    QList<SSHHostConfig> hosts = m_hosts;
    hosts[index].enabled = enabled;
    setHosts(std::move(hosts));
    save();
}

void SSHHostStore::setKnownHostKey(const QString &id, const QString &fingerprint)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    QList<SSHHostConfig> hosts = m_hosts;
    hosts[index].knownHostKey = fingerprint;
    setHosts(std::move(hosts));
    save();
}
