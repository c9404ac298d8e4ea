/*
 * Keeps the settings, secrets and files of each account apart, and brings data from before
 * accounts into the active one. The active scope is a stored name; scopeStorageName() turns it
 * into a form that can serve in a defaults suite, a folder and a secret's name. All three are
 * worked out afresh at each call, so a result held across a switch still points to the old
 * account. At startup the scope has to be settled before the migration, which writes into
 * whichever one is active.
 */
#include "config/AccountScope.h"

#include "config/RelaySession.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "secrets/SecretStore.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

AccountScope::AccountScope(QObject *parent)
    : QObject(parent)
{
}

QString activeAccountScope()
{
    const QString stored = UserDefaults::standard().value(QString::fromLatin1(ActiveScopeKey)).toString();
    return stored.isEmpty() ? QString::fromLatin1(GuestScope) : stored;
}

namespace {

bool isSafeScopeCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_'
           || c == u'.' || c == u'@' || c == u'+' || c == u'~';
}

bool isSafeComponent(const QString &scope)
{
    // Both dot names consist of allowed characters, but as folders they would mean the accounts
    // folder itself or the one above it.
    if (scope.isEmpty() || scope == u"." || scope == u"..")
        return false;
    for (QChar c : scope) {
        if (!isSafeScopeCharacter(c))
            return false;
    }
    return true;
}

} // namespace

QString scopeStorageName(const QString &scope)
{
    if (isSafeComponent(scope))
        return scope;
    // Every encoded form holds a "%", which no safe scope does: the mapping stays one-to-one.
    QByteArray encoded = QUrl::toPercentEncoding(scope, QByteArray("-_~@+"));
    // Percent-encoding leaves dots alone, so ".." would come out unchanged; here it becomes
    // "%2E%2E". Likewise "a/b.c" ends up as "a%2Fb%2Ec".
    encoded.replace('.', "%2E");
    return QString::fromLatin1(encoded);
}

UserDefaults &scopedDefaults()
{
    return UserDefaults::suite(QString::fromLatin1(ScopedSuitePrefix) + scopeStorageName(activeAccountScope()));
}

QString accountScopeDirectory()
{
    const QString dir = AppPaths::documentsDir() + QLatin1Char('/') + QString::fromLatin1(AccountsFolderName)
                        + QLatin1Char('/') + scopeStorageName(activeAccountScope());
    QDir().mkpath(dir);
    return dir;
}

QString scopedSecretName(const QString &name)
{
    return scopeStorageName(activeAccountScope()) + QString::fromLatin1(ScopedSecretSeparator) + name;
}

void setActiveAccountScope(AccountScope &announcer, const QString &scope)
{
    const QString wanted = scope.isEmpty() ? QString::fromLatin1(GuestScope) : scope;
    // Compared after an empty name has become the guest scope, so passing one while the guest is
    // active announces nothing.
    if (wanted == activeAccountScope())
        return;
    // Written before the announcement, so every observer already reads the new scope.
    UserDefaults::standard().setValue(QString::fromLatin1(ActiveScopeKey), wanted);
    emit announcer.accountScopeChanged();
}

void adoptRelayAccountScope()
{
    // Only data from before accounts existed follows a stored relay session
    // into its account. Later, signing in to the account switches the scope
    // there and then, and a relay sign-in made for the laptop (`remote login`,
    // the laptop settings) stores the account id without switching: adopting
    // it here would hide the user's keys, settings and project at the next
    // start.
    UserDefaults &standard = UserDefaults::standard();
    if (standard.value(QString::fromLatin1(LegacyMigratedKey), false).toBool())
        return;
    const QString accountId = storedRelayAccountID();
    // Written straight to the defaults, without accountScopeChanged. With no stored account the
    // scope stays as it was.
    if (!accountId.isEmpty())
        standard.setValue(QString::fromLatin1(ActiveScopeKey), accountId);
}

QStringList legacySecretNames()
{
    return {QStringLiteral("claude"),   QStringLiteral("openai"),      QStringLiteral("xai"),
            QStringLiteral("google"),   QStringLiteral("microsoft"),   QStringLiteral("meta"),
            QStringLiteral("azure"),    QStringLiteral("openrouter"),  QStringLiteral("deepseek"),
            QStringLiteral("moonshot"), QStringLiteral("huggingface"), QStringLiteral("ibm"),
            QStringLiteral("ollama"),   QStringLiteral("mlx"),         QStringLiteral("airllm"),
            QStringLiteral("edge"),     QStringLiteral("github_token")};
}

namespace {

// Matches by the start of the key, case included: "remote.host" would stay behind, "remoteHost"
// would be copied into the scope.
bool staysAppWide(const QString &key)
{
    static const QStringList prefixes
        = {QStringLiteral("remote."), QStringLiteral("relay."), QStringLiteral("account."), QStringLiteral("project."),
           QStringLiteral("Apple"),   QStringLiteral("NS"),     QStringLiteral("com.apple")};
    for (const QString &prefix : prefixes) {
        if (key.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace

void migrateLegacyAccountData(const QStringList &names)
{
    UserDefaults &standard = UserDefaults::standard();
    if (standard.value(QString::fromLatin1(LegacyMigratedKey), false).toBool())
        return;

    const QString legacyFolder
        = AppPaths::documentsDir() + QLatin1Char('/') + QString::fromLatin1(LegacyProjectFolderName);
    // The call also creates the scope's folder, which the rename below needs to exist.
    const QString destination = accountScopeDirectory() + QStringLiteral("/project");
    // A project already in the scope wins; the old folder is then left alone.
    if (QFileInfo::exists(legacyFolder) && !QFileInfo::exists(destination))
        QDir().rename(legacyFolder, destination); // a failed move leaves the folder where it was

    for (const QString &name : names) {
        // Copies the secret and leaves the old entry in place; a name with nothing stored is
        // skipped.
        if (const auto value = readSecret(name))
            writeSecret(*value, scopedSecretName(name));
    }

    UserDefaults &scoped = scopedDefaults();
    // Overwrites equal keys in the scope, which is why this must not run again once the account
    // has settings of its own.
    for (const QString &key : standard.keys()) {
        if (!staysAppWide(key))
            scoped.setValue(key, standard.value(key));
    }

    // Set last, so a run that ends early is repeated at the next start. A folder moved by then is
    // no longer at its old place and is passed over.
    standard.setValue(QString::fromLatin1(LegacyMigratedKey), true);
}

bool isLegacyAccountDataMigrated()
{
    return UserDefaults::standard().value(QString::fromLatin1(LegacyMigratedKey), false).toBool();
}

// The names carry the scope active at the time of the call, except the relay token, which is
// listed without one.
QStringList startupLegacyKeychainNames()
{
    QStringList names;
    for (const QString &name : legacySecretNames())
        names.append(scopedSecretName(name));
    names.append(scopedSecretName(QStringLiteral("orvane_uxo_key")));
    names.append(QString::fromLatin1(RelayKeys::Token));
    return names;
}

void prepareAccountsAndSecretsAtStartup()
{
    adoptRelayAccountScope();
    migrateLegacyAccountData(legacySecretNames());
    migrateFileSecretsToKeychain();
    // The list is built only here, once adoptRelayAccountScope() has had its chance to change the
    // scope.
    migrateLegacyKeychainItems(startupLegacyKeychainNames());
}
