#include "config/AccountScope.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QString accountsFolder()
{
    return AppPaths::documentsDir() + QStringLiteral("/accounts/");
}

TEST(AccountScopeTest, empty_scope_on_a_fresh_install_changes_nothing)
{
    AccountScope scope;
    QSignalSpy spy(&scope, &AccountScope::accountScopeChanged);
    setActiveAccountScope(scope, {});
    setActiveAccountScope(scope, QStringLiteral("guest"));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("account.activeScope")));
    EXPECT_EQ(activeAccountScope(), QStringLiteral("guest"));
    EXPECT_EQ(scopedDefaults().name(), QStringLiteral("scope.guest"));
}

TEST(AccountScopeTest, change_is_announced_once_to_every_listener_after_the_write)
{
    AccountScope scope;
    QObject first;
    QObject second;
    int firstCalls = 0;
    int secondCalls = 0;
    QString seenScope;
    QObject::connect(&scope, &AccountScope::accountScopeChanged, &first, [&] {
        ++firstCalls;
        seenScope = scopedDefaults().name();
    });
    QObject::connect(&scope, &AccountScope::accountScopeChanged, &second, [&] { ++secondCalls; });

    setActiveAccountScope(scope, QStringLiteral("acct-7"));
    setActiveAccountScope(scope, QStringLiteral("acct-7"));

    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 1);
    EXPECT_EQ(seenScope, QStringLiteral("scope.acct-7"));
}

TEST(AccountScopeTest, scope_switches_suite_folder_and_secret_prefix)
{
    AccountScope scope;
    scopedDefaults().setValue(QStringLiteral("appearance.theme"), QStringLiteral("amber"));
    setActiveAccountScope(scope, QStringLiteral("acct-7"));

    EXPECT_FALSE(scopedDefaults().contains(QStringLiteral("appearance.theme")));
    scopedDefaults().setValue(QStringLiteral("appearance.theme"), QStringLiteral("ocean"));
    EXPECT_EQ(QFileInfo(scopedDefaults().filePath()).fileName(), QStringLiteral("scope.acct-7.ini"));
    EXPECT_EQ(UserDefaults::suite(QStringLiteral("scope.guest")).value(QStringLiteral("appearance.theme")),
              QStringLiteral("amber"));

    EXPECT_FALSE(QDir(accountsFolder() + QStringLiteral("acct-7")).exists());
    EXPECT_EQ(accountScopeDirectory(), accountsFolder() + QStringLiteral("acct-7"));
    EXPECT_TRUE(QDir(accountsFolder() + QStringLiteral("acct-7")).exists());
    EXPECT_EQ(scopedSecretName(QStringLiteral("github_token")), QStringLiteral("acct-7__github_token"));
}

TEST(AccountScopeTest, unsafe_scopes_are_encoded_into_one_path_component)
{
    const QStringList unsafe
        = {QStringLiteral(".."),    QStringLiteral("."),         QStringLiteral("../../etc"), QStringLiteral("a/b"),
           QStringLiteral("a%2Fb"), QStringLiteral("ümlaut id"), QStringLiteral("x\ny")};
    QStringList seen;
    for (const QString &scope : unsafe) {
        const QString name = scopeStorageName(scope);
        EXPECT_FALSE(name.contains(QLatin1Char('/'))) << name.toStdString();
        EXPECT_NE(name, QStringLiteral("."));
        EXPECT_NE(name, QStringLiteral(".."));
        EXPECT_TRUE(name.contains(QLatin1Char('%'))) << name.toStdString();
        EXPECT_FALSE(seen.contains(name)) << "two scopes share " << name.toStdString();
        seen.append(name);
    }
    EXPECT_EQ(scopeStorageName(QStringLiteral("5f2c-Ab_9@x.y")), QStringLiteral("5f2c-Ab_9@x.y"));

    AccountScope announcer;
    setActiveAccountScope(announcer, QStringLiteral("../../escape"));
    EXPECT_EQ(activeAccountScope(), QStringLiteral("../../escape")) << "stored unchanged";
    const QString dir = accountScopeDirectory();
    EXPECT_EQ(QFileInfo(dir).absolutePath(), QDir::cleanPath(accountsFolder()));
    EXPECT_FALSE(scopedSecretName(QStringLiteral("openai")).contains(QLatin1Char('/')));
}

TEST(AccountScopeTest, legacy_names_are_the_providers_then_the_github_token)
{
    const QStringList names = legacySecretNames();
    ASSERT_EQ(names.size(), 17);
    EXPECT_EQ(names.first(), QStringLiteral("claude"));
    EXPECT_EQ(names.at(15), QStringLiteral("edge"));
    EXPECT_EQ(names.last(), QStringLiteral("github_token"));
}

} // namespace
