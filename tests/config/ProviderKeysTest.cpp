#include "config/AccountScope.h"
#include "config/ProviderKeys.h"
#include "config/SettingsStore.h"
#include "platform/UserDefaults.h"
#include "secrets/SecretStore.h"
#include "support/SettingsKeychain.h"
#include "support/Wait.h"

#include <QFuture>
#include <QSignalSpy>
#include <QUuid>
#include <gtest/gtest.h>

using vantle::test::waitUntil;

namespace {

// The keys the window shows, read and written off the window's thread, in
// an account scope of the test's own.
class ProviderKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        keychain = SettingsKeychain::install();
        setActiveAccountScope(accountScope, QStringLiteral("keys-") + QUuid::createUuid().toString(QUuid::Id128).left(12));
    }
    void TearDown() override
    {
        for (Provider p : allProviders())
            deleteSecret(apiKeySecretName(p));
        deleteSecret(SettingsStore::uxoKeySecretName());
        deleteSecret(SettingsStore::githubTokenSecretName());
        SettingsKeychain::uninstall();
    }
    bool settled() const { return settings.keys().isKnown() && !settings.keys().isReading(); }

    std::shared_ptr<SettingsKeychain> keychain;
    AccountScope accountScope;
    UserDefaults settingsDefaults;
    SettingsStore settings{settingsDefaults};
};

TEST_F(ProviderKeysTest, the_keys_arrive_from_a_worker_and_follow_every_save_and_removal)
{
    settings.setAPIKey(QStringLiteral("sk-openai-keys"), Provider::openai);
    settings.setUxoKey(QStringLiteral("ov_keys"));
    ProviderKeys &keys = settings.keys();
    keychain->clearReads();
    keys.refresh();
    EXPECT_FALSE(keys.hasKey(Provider::openai)) << "nothing before the answer";
    ASSERT_TRUE(waitUntil([&] { return settled(); }, 15000));
    EXPECT_EQ(keys.key(Provider::openai), QStringLiteral("sk-openai-keys"));
    EXPECT_EQ(keys.uxoKey(), QStringLiteral("ov_keys"));
    EXPECT_FALSE(keys.hasKey(Provider::claude));
    EXPECT_EQ(keys.savedCount(nonEdgeProviders()), 1);
    EXPECT_EQ(keychain->readsOnWindowThread(), QStringList());
    EXPECT_TRUE(keychain->readsElsewhere().contains(apiKeySecretName(Provider::claude)));

    // A save and a removal answer later, and the keys read after them follow.
    QFuture<SecretWrite> saved = settings.setAPIKeyLater(QStringLiteral("  sk-ant-keys "), Provider::claude);
    QFuture<SecretWrite> removed = settings.setUxoKeyLater(QString());
    ASSERT_TRUE(waitUntil([&] { return saved.isFinished() && removed.isFinished() && settled(); }, 15000));
    EXPECT_EQ(saved.result(), SecretWrite::keychain);
    EXPECT_EQ(removed.result(), SecretWrite::keychain);
    EXPECT_EQ(keys.key(Provider::claude), QStringLiteral("sk-ant-keys")) << "trimmed";
    EXPECT_EQ(keys.uxoKey(), QString());
    EXPECT_EQ(keychain->readsOnWindowThread(), QStringList());

    // Another account's keys are not this one's: nothing is known for it until read.
    setActiveAccountScope(accountScope, QStringLiteral("keys-other-") + QUuid::createUuid().toString(QUuid::Id128).left(8));
    EXPECT_FALSE(keys.isKnown());
    EXPECT_FALSE(keys.hasKey(Provider::claude));
    keys.ensureRead();
    ASSERT_TRUE(waitUntil([&] { return settled(); }, 15000));
    EXPECT_FALSE(keys.hasKey(Provider::claude));
}

} // namespace
