#include "bridges/SSHHostStore.h"

#include "config/AccountScope.h"
#include "config/RecordsById.h"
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

std::optional<SSHHostConfig> SSHHostStore::host(const QString &id) const
{
    const SSHHostConfig *found = RecordsById::find(m_hosts, id);
    if (!found)
        return std::nullopt;
    return *found;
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
        storeSecretLater(*secret, sshSecretAccount(host.id));
        host.hasSecret = true;
    } else if (secret) {
        storeSecretLater(QString(), sshSecretAccount(host.id));
        host.hasSecret = false;
    }
    QList<SSHHostConfig> hosts = m_hosts;
    RecordsById::upsert(hosts, host);
    setHosts(std::move(hosts));
    save();
}

void SSHHostStore::remove(const SSHHostConfig &host)
{
    storeSecretLater(QString(), sshSecretAccount(host.id));
    QList<SSHHostConfig> hosts = m_hosts;
    RecordsById::remove(hosts, host.id);
    setHosts(std::move(hosts));
    save();
}

void SSHHostStore::setEnabled(const QString &id, bool enabled)
{
    editAndSave(id, [&](SSHHostConfig &host) { host.enabled = enabled; });
}

void SSHHostStore::setKnownHostKey(const QString &id, const QString &fingerprint)
{
    editAndSave(id, [&](SSHHostConfig &host) { host.knownHostKey = fingerprint; });
}

template<typename Change>
void SSHHostStore::editAndSave(const QString &id, Change change)
{
    QList<SSHHostConfig> hosts = m_hosts;
    if (!RecordsById::edit(hosts, id, change))
        return;
    setHosts(std::move(hosts));
    save();
}
