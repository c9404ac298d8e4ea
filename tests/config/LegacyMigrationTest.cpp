#include "config/AccountScope.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "secrets/SecretStore.h"
#include "support/FakeKeychain.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class LegacyMigrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SecretStore::setKeychainsForTesting(keychain, legacy);
        UserDefaults::standard().setValue(QString::fromLatin1(ActiveScopeKey), QStringLiteral("acct-7"));
    }
    void TearDown() override { SecretStore::setKeychainsForTesting(nullptr, nullptr); }

    static QString legacyFolder() { return AppPaths::documentsDir() + QStringLiteral("/VantleAgent"); }
    static QString scopedProject() { return AppPaths::documentsDir() + QStringLiteral("/accounts/acct-7/project"); }

    static void writeFile(const QString &path, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    std::shared_ptr<FakeKeychain> keychain = std::make_shared<FakeKeychain>();
    std::shared_ptr<FakeKeychain> legacy = std::make_shared<FakeKeychain>();
};

TEST_F(LegacyMigrationTest, moves_folder_secrets_and_settings_into_the_active_scope_once)
{
    writeFile(legacyFolder() + QStringLiteral("/app.py"), "print(1)\n");
    keychain->items.insert(QStringLiteral("openai"), "sk-legacy");
    UserDefaults &standard = UserDefaults::standard();
    standard.setValue(QStringLiteral("settings.provider"), QStringLiteral("openai"));
    standard.setValue(QStringLiteral("appearance.theme"), QStringLiteral("ocean"));
    for (const char *key :
         {"relay.url", "remote.host", "project.chosen", "NSWindowFrame", "AppleLanguages", "com.apple.x"})
        standard.setValue(QString::fromLatin1(key), QStringLiteral("app-wide"));

    migrateLegacyAccountData(legacySecretNames());

    EXPECT_FALSE(QFileInfo::exists(legacyFolder()));
    EXPECT_TRUE(QFileInfo::exists(scopedProject() + QStringLiteral("/app.py")));

    EXPECT_TRUE(readSecret(QStringLiteral("acct-7__openai")) == QStringLiteral("sk-legacy")) << "secret value differs";
    EXPECT_TRUE(keychain->items.contains(QStringLiteral("openai"))); // the unscoped item stays
    EXPECT_FALSE(keychain->items.contains(QStringLiteral("acct-7__claude"))); // nothing stored, nothing made

    UserDefaults &scoped = UserDefaults::suite(QStringLiteral("scope.acct-7"));
    EXPECT_EQ(scoped.value(QStringLiteral("settings.provider")).toString(), QStringLiteral("openai"));
    EXPECT_EQ(scoped.value(QStringLiteral("appearance.theme")).toString(), QStringLiteral("ocean"));
    for (const char *key : {"relay.url", "remote.host", "project.chosen", "NSWindowFrame", "AppleLanguages",
                            "com.apple.x", "account.activeScope", "account.legacyMigrated"})
        EXPECT_FALSE(scoped.contains(QString::fromLatin1(key))) << key;
    EXPECT_TRUE(standard.contains(QStringLiteral("settings.provider"))); // copied, not moved
    EXPECT_TRUE(standard.value(QString::fromLatin1(LegacyMigratedKey)).toBool());

    // A second run, even with new data waiting, does nothing.
    writeFile(legacyFolder() + QStringLiteral("/later.py"), "");
    keychain->items.insert(QStringLiteral("xai"), "xai-key");
    standard.setValue(QStringLiteral("settings.voice"), QStringLiteral("on"));
    migrateLegacyAccountData(legacySecretNames());

    EXPECT_TRUE(QFileInfo::exists(legacyFolder() + QStringLiteral("/later.py")));
    EXPECT_FALSE(keychain->items.contains(QStringLiteral("acct-7__xai")));
    EXPECT_FALSE(scoped.contains(QStringLiteral("settings.voice")));
}

TEST_F(LegacyMigrationTest, an_existing_scope_project_keeps_the_legacy_folder_where_it_is)
{
    writeFile(legacyFolder() + QStringLiteral("/old.py"), "");
    writeFile(scopedProject() + QStringLiteral("/new.py"), "");
    keychain->items.insert(QStringLiteral("github_token"), "ghp-legacy");
    UserDefaults::standard().setValue(QStringLiteral("settings.provider"), QStringLiteral("claude"));

    migrateLegacyAccountData(legacySecretNames());

    EXPECT_TRUE(QFileInfo::exists(legacyFolder() + QStringLiteral("/old.py")));
    EXPECT_FALSE(QFileInfo::exists(scopedProject() + QStringLiteral("/old.py")));
    EXPECT_TRUE(readSecret(QStringLiteral("acct-7__github_token")) == QStringLiteral("ghp-legacy"))
        << "secret value differs";
    EXPECT_EQ(UserDefaults::suite(QStringLiteral("scope.acct-7")).value(QStringLiteral("settings.provider")).toString(),
              QStringLiteral("claude"));
    EXPECT_TRUE(UserDefaults::standard().value(QString::fromLatin1(LegacyMigratedKey)).toBool());
}

TEST_F(LegacyMigrationTest, an_earlier_migration_leaves_everything_untouched)
{
    UserDefaults::standard().setValue(QString::fromLatin1(LegacyMigratedKey), true);
    writeFile(legacyFolder() + QStringLiteral("/old.py"), "");
    keychain->items.insert(QStringLiteral("openai"), "sk-legacy");

    migrateLegacyAccountData(legacySecretNames());

    EXPECT_TRUE(QFileInfo::exists(legacyFolder() + QStringLiteral("/old.py")));
    EXPECT_FALSE(QFileInfo::exists(scopedProject()));
    EXPECT_FALSE(keychain->items.contains(QStringLiteral("acct-7__openai")));
}

TEST_F(LegacyMigrationTest, start_up_adopts_the_relay_account_silently_before_migrating)
{
    UserDefaults::standard().remove(QString::fromLatin1(ActiveScopeKey));
    UserDefaults::standard().setValue(QStringLiteral("relay.accountId"), QStringLiteral("acct-9"));
    keychain->items.insert(QStringLiteral("openai"), "sk-legacy");

    // Silent by construction: the start-up steps are handed no announcer (the
    // start-up test checks the program's stores hear nothing).
    prepareAccountsAndSecretsAtStartup();

    EXPECT_EQ(activeAccountScope(), QStringLiteral("acct-9"));
    EXPECT_TRUE(keychain->items.contains(QStringLiteral("acct-9__openai")));
}

TEST_F(LegacyMigrationTest, a_relay_sign_in_for_the_laptop_keeps_the_scope_at_the_next_start)
{
    // An earlier start migrated; the user works as a guest with a key of their own.
    UserDefaults::standard().setValue(QString::fromLatin1(LegacyMigratedKey), true);
    UserDefaults::standard().remove(QString::fromLatin1(ActiveScopeKey));
    keychain->items.insert(QStringLiteral("guest__openai"), "sk-mine");
    // `remote login` stored a relay session, account id included, without switching.
    UserDefaults::standard().setValue(QStringLiteral("relay.accountId"), QStringLiteral("acct-9"));

    prepareAccountsAndSecretsAtStartup();

    EXPECT_EQ(activeAccountScope(), QStringLiteral("guest"));
    EXPECT_EQ(keychain->items.value(QStringLiteral("guest__openai")), "sk-mine");
}

} // namespace
