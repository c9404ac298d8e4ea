#include "bridges/SSHHostEditorModel.h"
#include "core/AssignIfChanged.h"
#include "core/TextBlanks.h"

#include "bridges/SSHHostStore.h"
#include "bridges/SSHService.h"

#include <QPointer>
#include <QRegularExpression>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

namespace {

QString checkMark()
{
    return QString(QChar(0x2705)) + u' ';
}

QString crossMark()
{
    return QString(QChar(0x274C)) + u' ';
}

} // namespace

SSHHostEditorModel::SSHHostEditorModel(SSHHostConfig host, SSHHostStore &store, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_store(store)
{
    // The stored secret is never read into the form.
    m_alias = m_host.alias;
    m_hostName = m_host.host;
    m_portText = QString::number(m_host.port);
    m_username = m_host.username;
    m_authMethod = m_host.authMethod;
    m_workspace = m_host.defaultWorkspace;
}

void SSHHostEditorModel::setField(QString &field, const QString &value)
{
    if (field == value)
        return;
    field = value;
    emit formChanged();
}

void SSHHostEditorModel::setAlias(const QString &value)
{
    setField(m_alias, value);
}

void SSHHostEditorModel::setHostName(const QString &value)
{
    setField(m_hostName, value);
}

void SSHHostEditorModel::setPortText(const QString &value)
{
    setField(m_portText, value);
}

void SSHHostEditorModel::setUsername(const QString &value)
{
    setField(m_username, value);
}

void SSHHostEditorModel::setAuthMethod(const QString &value)
{
    setField(m_authMethod, value);
}

void SSHHostEditorModel::setSecret(const QString &value)
{
    setField(m_secret, value);
}

void SSHHostEditorModel::setWorkspace(const QString &value)
{
    setField(m_workspace, value);
}

void SSHHostEditorModel::setShowSecret(bool value)
{
    if (assignIfChanged(m_showSecret, value))
        emit formChanged();
}

QString SSHHostEditorModel::title() const
{
    return m_alias.isEmpty() ? tr("Add Host") : m_alias;
}

QString SSHHostEditorModel::authFooter() const
{
    const std::optional<SSHHostConfig> stored = m_store.host(m_host.id);
    if (stored ? stored->hasSecret : m_host.hasSecret)
        return tr("A secret is saved. Leave blank to keep it; enter a new one to replace it.");
    if (usesKey())
        return tr("Paste a private key (PEM/OpenSSH). Stored only in the Keychain.");
    return tr("Stored only in the Keychain, encrypted, on this device.");
}

std::optional<qint64> SSHHostEditorModel::parsePort(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

bool SSHHostEditorModel::isValid() const
{
    if (TextBlanks::trimmedSpacesAndTabs(m_alias).isEmpty() || TextBlanks::trimmedSpacesAndTabs(m_hostName).isEmpty()
        || TextBlanks::trimmedSpacesAndTabs(m_username).isEmpty())
        return false;
    const std::optional<qint64> port = parsePort(m_portText);
    return port && *port > 0;
}

SSHHostConfig SSHHostEditorModel::buildConfig() const
{
    SSHHostConfig config = m_host;
    if (const std::optional<SSHHostConfig> stored = m_store.host(m_host.id)) {
        config.knownHostKey = stored->knownHostKey;
        config.hasSecret = stored->hasSecret;
    }
    config.alias = TextBlanks::trimmedSpacesAndTabs(m_alias);
    config.host = TextBlanks::trimmedSpacesAndTabs(m_hostName);
    config.username = TextBlanks::trimmedSpacesAndTabs(m_username);
    config.defaultWorkspace = TextBlanks::trimmedSpacesAndTabs(m_workspace);
    config.port = parsePort(m_portText).value_or(22);
    config.authMethod = m_authMethod;
    return config;
}

void SSHHostEditorModel::save()
{
    if (!isValid())
        return;
    const SSHHostConfig config = buildConfig();
    std::optional<QString> secret;
    if (!m_secret.isEmpty())
        secret = m_secret;
    else if (!config.hasSecret)
        secret = QString();
    m_store.upsert(config, secret);
    emit saved();
}

void SSHHostEditorModel::testConnection()
{
    if (!isValid() || m_testing)
        return;
    m_testing = true;
    m_testResult.reset();
    m_pendingFingerprint.reset();
    emit testChanged();
    const SSHHostConfig config = buildConfig();
    if (!config.knownHostKey.isEmpty()) {
        runTest(config);
        return;
    }
    // Nothing pinned: only the server's key is read, and no secret is sent.
    QPointer<SSHHostEditorModel> self(this);
    [](QPointer<SSHHostEditorModel> self, SSHHostConfig config) -> QCoro::Task<> {
        QFuture<SSHRunResult> probing = SSHService::hostKeyInBackground(config);
        co_await qCoro(probing).waitForFinished();
        if (!self)
            co_return;
        const SSHRunResult result = probing.result();
        if (!result.ok()) {
            self->failTest(*result.error);
            co_return;
        }
        self->m_probed = config;
        self->m_pendingFingerprint = result.fingerprint;
        self->m_testing = false;
        emit self->testChanged();
    }(self, config);
}

void SSHHostEditorModel::trust()
{
    if (!m_pendingFingerprint || m_testing)
        return;
    SSHHostConfig pinned = m_probed;
    pinned.knownHostKey = *m_pendingFingerprint;
    m_pendingFingerprint.reset();
    m_testing = true;
    emit testChanged();
    m_store.upsert(pinned, m_secret.isEmpty() ? std::nullopt : std::optional<QString>(m_secret));
    runTest(*m_store.host(pinned.id));
}

void SSHHostEditorModel::dontTrust()
{
    if (!m_pendingFingerprint)
        return;
    m_pendingFingerprint.reset();
    emit testChanged();
}

void SSHHostEditorModel::runTest(const SSHHostConfig &config)
{
    QPointer<SSHHostEditorModel> self(this);
    const QString secretName = SSHHostStore::sshSecretAccount(config.id);
    [](QPointer<SSHHostEditorModel> self, SSHHostConfig config, QString typed, QString secretName) -> QCoro::Task<> {
        QFuture<SSHRunResult> running
            = SSHService::runInBackground(config, typed, secretName, QString::fromLatin1(TestCommand));
        co_await qCoro(running).waitForFinished();
        if (self)
            self->finishTest(running.result());
    }(self, config, m_secret, secretName);
}

void SSHHostEditorModel::finishTest(const SSHRunResult &result)
{
    if (!result.ok()) {
        failTest(*result.error);
        return;
    }
    m_testOK = true;
    m_testResult = checkMark() + result.output.trimmed();
    m_testing = false;
    emit testChanged();
}

void SSHHostEditorModel::failTest(const QString &error)
{
    m_testOK = false;
    m_testResult = crossMark() + error;
    m_testing = false;
    emit testChanged();
}
