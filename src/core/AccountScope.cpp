#include "core/AccountScope.h"

#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

AccountScope::AccountScope()
{
    // Observers live on the main thread; keep the announcer there whoever asks first.
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
}

AccountScope &AccountScope::shared()
{
    static AccountScope *instance = new AccountScope; // lives as long as the process
    return *instance;
}

QString activeAccountScope()
{
    const QString stored = UserDefaults::standard().value(QString::fromLatin1(ActiveScopeKey)).toString();
    return stored.isEmpty() ? QString::fromLatin1(GuestScope) : stored;
}

namespace {

bool isSafeScopeCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
           || c == u'_' || c == u'.' || c == u'@' || c == u'+' || c == u'~';
}

bool isSafeComponent(const QString &scope)
{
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

void setActiveAccountScope(const QString &scope)
{
    const QString wanted = scope.isEmpty() ? QString::fromLatin1(GuestScope) : scope;
    if (wanted == activeAccountScope())
        return;
    // Written before the announcement, so every observer already reads the new scope.
    UserDefaults::standard().setValue(QString::fromLatin1(ActiveScopeKey), wanted);
    emit AccountScope::shared().accountScopeChanged();
}

QStringList legacySecretNames()
{
    return {QStringLiteral("claude"),     QStringLiteral("openai"),    QStringLiteral("xai"),
            QStringLiteral("google"),     QStringLiteral("microsoft"), QStringLiteral("meta"),
            QStringLiteral("azure"),      QStringLiteral("openrouter"), QStringLiteral("deepseek"),
            QStringLiteral("moonshot"),   QStringLiteral("huggingface"), QStringLiteral("ibm"),
            QStringLiteral("ollama"),     QStringLiteral("mlx"),       QStringLiteral("airllm"),
            QStringLiteral("edge"),       QStringLiteral("github_token")};
}
