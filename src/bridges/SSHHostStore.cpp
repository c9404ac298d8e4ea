#include "bridges/SSHHostStore.h"

#include "core/AccountScope.h"
#include "core/AppLog.h"
#include "core/SecretStore.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

SSHHostStore &SSHHostStore::shared()
{
    static SSHHostStore *store = [] {
        auto *made = new SSHHostStore;
        // Whoever asks first, the store lives on the window's thread.
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *store;
}

SSHHostStore::SSHHostStore(QObject *parent)
    : QObject(parent)
{
    load();
    connect(&AccountScope::shared(), &AccountScope::accountScopeChanged, this, &SSHHostStore::load,
            Qt::QueuedConnection);
}

QString SSHHostStore::sshSecretAccount(const QString &id)
{
    return scopedSecretName(QString::fromLatin1(SecretPrefix) + id);
}

QByteArray SSHHostStore::encode(const QList<SSHHostConfig> &hosts)
{
    QJsonArray array;
    for (const SSHHostConfig &host : hosts)
        array.append(host.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<SSHHostConfig>> SSHHostStore::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<SSHHostConfig> hosts;
    for (const QJsonValue &value : document.array()) {
        if (!value.isObject())
            return std::nullopt;
        auto host = SSHHostConfig::fromJson(value.toObject());
        if (!host)
            return std::nullopt;
        hosts.append(*host);
    }
    return hosts;
}

void SSHHostStore::load()
{
    const QVariant stored = scopedDefaults().value(QString::fromLatin1(kList));
    if (!stored.isValid()) {
        setHosts({});
        return;
    }
    // Unreadable bytes stay where they are; a save moves them aside first.
    setHosts(decode(stored.toByteArray()).value_or(QList<SSHHostConfig>()));
}

void SSHHostStore::keepUnreadableBytes()
{
    UserDefaults &suite = scopedDefaults();
    const QVariant stored = suite.value(QString::fromLatin1(kList));
    if (!stored.isValid() || decode(stored.toByteArray()))
        return;
    suite.setValue(QString::fromLatin1(kUnreadableBackup), stored.toByteArray());
    appLog(QStringLiteral("SSH hosts: the stored list could not be read; its bytes are kept under \"%1\".")
               .arg(QString::fromLatin1(kUnreadableBackup)));
}

void SSHHostStore::save()
{
    keepUnreadableBytes();
    scopedDefaults().setValue(QString::fromLatin1(kList), encode(m_hosts));
}

void SSHHostStore::setHosts(QList<SSHHostConfig> hosts)
{
    if (hosts == m_hosts)
        return;
    m_hosts = std::move(hosts);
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
