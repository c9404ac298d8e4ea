#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class UserDefaults;

// The account scope separates what belongs to one relay account: its settings
// suite ("scope." + scope), its folder under Documents/accounts/ and the prefix
// of its secret names. The active scope lives in the standard defaults and is
// read anew at every use; nothing caches it.

inline constexpr auto ActiveScopeKey = "account.activeScope";
inline constexpr auto LegacyMigratedKey = "account.legacyMigrated";
inline constexpr auto GuestScope = "guest";
inline constexpr auto ScopedSuitePrefix = "scope.";
inline constexpr auto ScopedSecretSeparator = "__";
inline constexpr auto AccountsFolderName = "accounts";
inline constexpr auto LegacyProjectFolderName = "VantleAgent";

// Announces scope changes. Every per-account store is handed the program's one
// instance (made by the composition root; tests make their own), connects to
// accountScopeChanged() with itself as context and reloads from the new scope.
class AccountScope : public QObject
{
    Q_OBJECT

public:
    explicit AccountScope(QObject *parent = nullptr);

    static QString accountScopeChangedName() { return QStringLiteral("accountScopeChanged"); }

signals:
    void accountScopeChanged();
};

// The active scope as stored ("guest" when missing or empty).
QString activeAccountScope();

// The form of a scope used in suite names, folder names and secret prefixes. A
// scope that is a single safe path component is used as it is; any other
// (it may come from a token claim) is percent-encoded, so it can never leave
// the accounts folder and two scopes never share a name.
QString scopeStorageName(const QString &scope);

// The per-account defaults suite of the active scope, looked up at every call.
UserDefaults &scopedDefaults();

// <Documents>/accounts/<scope>/, created on every call (a failure is ignored).
QString accountScopeDirectory();

// The active scope, "__", then `name`.
QString scopedSecretName(const QString &name);

// Stores the scope and announces it through `announcer` when it differs from
// the stored one; an empty scope means the guest.
void setActiveAccountScope(AccountScope &announcer, const QString &scope);

// At the first start-up with accounts (before the legacy migration ran): the
// stored relay account id, when there is one, becomes the active scope
// without an announcement (no store exists yet to hear of it). Later starts
// keep the stored scope.
void adoptRelayAccountScope();

// The provider raw values in declaration order, then "github_token".
QStringList legacySecretNames();

// Moves data from before accounts existed into the active scope, once.
void migrateLegacyAccountData(const QStringList &names);
// Whether that move was made (the relay account's scope is adopted only before).
bool isLegacyAccountDataMigrated();

// The start-up steps for accounts and secrets, before any store exists: the
// relay account id becomes the active scope (no announcement), then the
// one-time legacy migration, then the moves of secrets out of the private
// files and out of the legacy keychain.
void prepareAccountsAndSecretsAtStartup();
// The names the legacy keychain move asks for: the legacy names and
// "orvane_uxo_key" under the active scope, then "relay.token".
QStringList startupLegacyKeychainNames();
