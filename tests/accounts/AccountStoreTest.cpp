#include "accounts/AccountStore.h"
#include "config/AccountScope.h"
#include "config/RelaySession.h"
#include "platform/UserDefaults.h"
#include "secrets/SecretStore.h"

#include "support/LocalHttpServer.h"
#include "support/RelayReply.h"
#include "support/SettingsKeychain.h"
#include "support/SlowKeychainInUse.h"
#include "support/SlowSecretService.h"
#include "support/Wait.h"
#include "support/WindowGapProbe.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSignalSpy>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using vantle::test::LocalHttpServer;
using vantle::test::relayReply;

namespace {

QString tokenFor(const QString &accountId)
{
    const QByteArray claim = QJsonDocument(QJsonObject{{"aid", accountId}}).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(claim.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
           + QStringLiteral(".sig");
}

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Reminder
{
    QStringList scheduled;
    QStringList removed;
};

// A relay that signs in anyone, answers the status from `status`, and refuses
// what `refused` names.
class AccountStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(relay.listen());
        relay.setResponder([this](const LocalHttpServer::Request &request) {
            const QByteArray path = request.path;
            if (refused.contains(path))
                return relayReply(403, R"({"error":"not allowed"})");
            if (path == "/auth/login" || path == "/auth/register")
                return relayReply(200, compactJson({{"token", nextToken}}));
            if (path == "/auth/status")
                return relayReply(200, compactJson(status));
            if (path == "/auth/change-email")
                return relayReply(200, compactJson({{"token", tokenFor("acct-1")}}));
            return relayReply(200, "{}");
        });
        store().setVerifyReminder(
            AccountStore::VerifyReminder{[this](const QString &address, int delay) {
                                             reminder.scheduled.append(address + u'@' + QString::number(delay));
                                         },
                                         [this](const QString &identifier) { reminder.removed.append(identifier); }});
        store().reloadForTesting();
        store().setServerURL(relay.url().toString());
    }

    void TearDown() override
    {
        clearRelaySession();
        setActiveAccountScope(scope, {});
        store().setVerifyReminder({});
        store().setSkipped(false);
        store().reloadForTesting();
    }

    AccountStore &store() { return account; }

    std::optional<QString> signIn(const QString &email = QStringLiteral("Ann@Example.org"))
    {
        return QCoro::waitFor(store().signIn(email, QStringLiteral("password1"), false));
    }

    QList<QByteArray> paths() const
    {
        QList<QByteArray> list;
        for (const auto &request : relay.requests())
            list.append(request.path);
        return list;
    }

    LocalHttpServer relay;
    QString nextToken = tokenFor(QStringLiteral("acct-1"));
    QJsonObject status{{"verified", false}, {"email", ""}, {"bounced", false}};
    QSet<QByteArray> refused;
    Reminder reminder;
    AccountScope scope;
    AccountStore account{scope};
};

} // namespace

TEST_F(AccountStoreTest, sign_in_stores_the_trimmed_server_switches_scope_and_checks_status)
{
    store().setServerURL(QStringLiteral(" \t") + relay.url().toString() + QStringLiteral("\t "));
    store().setSkipped(true);
    QSignalSpy scopeChanges(&scope, &AccountScope::accountScopeChanged);

    EXPECT_EQ(signIn(QStringLiteral(" Ann@Example.org")), std::nullopt);

    const QString server = relay.url().toString();
    EXPECT_EQ(UserDefaults::standard().value(QStringLiteral("app.serverURL")).toString(), server);
    EXPECT_EQ(UserDefaults::standard().value(QStringLiteral("relay.url")).toString(), server);
    EXPECT_EQ(readSecret(QStringLiteral("relay.token")), nextToken);
    EXPECT_EQ(activeAccountScope(), QStringLiteral("acct-1"));
    EXPECT_EQ(scopeChanges.count(), 1);
    EXPECT_TRUE(store().isSignedIn());
    EXPECT_FALSE(store().skipped());
    EXPECT_FALSE(UserDefaults::standard().value(QStringLiteral("account.skipped")).toBool());
    EXPECT_EQ(store().email(), QStringLiteral(" Ann@Example.org")); // as typed
    EXPECT_EQ(paths(), (QList<QByteArray>{"/auth/login", "/auth/status"}));
    EXPECT_EQ(QJsonDocument::fromJson(relay.requests().first().body).object().value("email"), " Ann@Example.org");
}

TEST_F(AccountStoreTest, a_refused_sign_in_stores_nothing)
{
    refused.insert("/auth/login");
    EXPECT_EQ(signIn(), QStringLiteral("relay 403: not allowed"));
    EXPECT_FALSE(store().isSignedIn());
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("app.serverURL")));
    EXPECT_FALSE(readSecret(QStringLiteral("relay.token")));
}

TEST_F(AccountStoreTest, the_server_check_sends_nothing_to_an_unsafe_address)
{
    for (const QString &address : {QStringLiteral("http://relay.example.org"), QStringLiteral("ftp://127.0.0.1"),
                                   QStringLiteral("not a url"), QStringLiteral("\nhttps://relay.example.org")}) {
        store().setServerURL(address);
        EXPECT_EQ(signIn(), QStringLiteral("Enter a valid https server URL.")) << address.toStdString();
        EXPECT_EQ(QCoro::waitFor(store().requestPasswordReset(QStringLiteral("a@b"))),
                  QStringLiteral("Enter a valid https server URL."));
    }
    EXPECT_TRUE(relay.requests().isEmpty());
    EXPECT_FALSE(store().isSignedIn());
}

TEST_F(AccountStoreTest, the_status_check_sets_the_flags_and_the_reminder)
{
    ASSERT_EQ(signIn(QString()), std::nullopt);
    // Unverified, no address anywhere: the reminder names "your email".
    EXPECT_EQ(reminder.scheduled, QStringList{QStringLiteral("your email@86400")});

    status = QJsonObject{{"verified", false}, {"email", "relay@example.org"}, {"bounced", true}};
    QCoro::waitFor(store().refreshStatus());
    EXPECT_FALSE(store().emailVerified());
    EXPECT_TRUE(store().emailBounced());
    EXPECT_EQ(reminder.scheduled.last(), QStringLiteral("relay@example.org@86400"));
    EXPECT_EQ(store().email(), QString()); // the reply's address does not replace it

    status = QJsonObject{{"verified", true}};
    QCoro::waitFor(store().refreshStatus());
    EXPECT_TRUE(store().emailVerified());
    EXPECT_FALSE(store().emailBounced());
    EXPECT_EQ(reminder.removed, QStringList{QStringLiteral("email.verify.reminder")});

    refused.insert("/auth/status");
    QCoro::waitFor(store().refreshStatus());
    EXPECT_TRUE(store().emailVerified());
}

TEST_F(AccountStoreTest, a_new_email_goes_trimmed_and_lower_cased)
{
    ASSERT_EQ(signIn(), std::nullopt);
    status = QJsonObject{{"verified", true}};
    QCoro::waitFor(store().refreshStatus());
    ASSERT_TRUE(store().emailVerified());
    status = QJsonObject{{"verified", false}};

    EXPECT_EQ(QCoro::waitFor(store().changeEmail(QStringLiteral(" \tNew@Example.ORG "), QStringLiteral("pw"))),
              std::nullopt);

    const auto &sent = relay.requests().at(relay.requests().size() - 2);
    EXPECT_EQ(sent.path, "/auth/change-email");
    EXPECT_EQ(QJsonDocument::fromJson(sent.body).object().value("new_email"), "new@example.org");
    EXPECT_EQ(store().email(), QStringLiteral("new@example.org"));
    EXPECT_EQ(UserDefaults::standard().value(QStringLiteral("relay.email")), QStringLiteral("new@example.org"));
    EXPECT_FALSE(store().emailVerified());
}

TEST_F(AccountStoreTest, change_email_without_a_session_is_a_bad_url)
{
    EXPECT_EQ(QCoro::waitFor(store().changeEmail(QStringLiteral("a@b"), QStringLiteral("pw"))),
              QStringLiteral("Enter a valid https server URL."));
    EXPECT_TRUE(relay.requests().isEmpty());
}

TEST_F(AccountStoreTest, a_refused_deletion_keeps_the_sign_in_and_a_granted_one_returns_to_guest)
{
    ASSERT_EQ(signIn(), std::nullopt);
    refused.insert("/auth/delete");
    EXPECT_EQ(QCoro::waitFor(store().deleteAccount()), QStringLiteral("relay 403: not allowed"));
    EXPECT_TRUE(store().isSignedIn());
    EXPECT_EQ(relay.requests().last().headers.value("authorization"), "Bearer " + nextToken.toUtf8());

    refused.clear();
    EXPECT_EQ(QCoro::waitFor(store().deleteAccount()), std::nullopt);
    EXPECT_EQ(relay.requests().last().body, "{}");
    EXPECT_FALSE(store().isSignedIn());
    EXPECT_EQ(activeAccountScope(), QStringLiteral("guest"));
}

TEST_F(AccountStoreTest, sign_out_returns_to_guest_and_keeps_the_server)
{
    ASSERT_EQ(signIn(), std::nullopt);
    QSignalSpy saving(&store(), &AccountStore::aboutToSignOut);
    store().signOut();
    EXPECT_EQ(saving.count(), 1);
    EXPECT_FALSE(store().isSignedIn());
    EXPECT_FALSE(store().skipped());
    EXPECT_EQ(store().email(), std::nullopt);
    EXPECT_EQ(activeAccountScope(), QStringLiteral("guest"));
    EXPECT_FALSE(readSecret(QStringLiteral("relay.token")));
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("relay.url")));
    EXPECT_TRUE(reminder.removed.contains(QStringLiteral("email.verify.reminder")));
    EXPECT_EQ(store().serverURL(), relay.url().toString());

    // A token without an account id leaves the scope at guest.
    nextToken = QStringLiteral("opaque-token");
    ASSERT_EQ(signIn(), std::nullopt);
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("relay.accountId")));
    EXPECT_EQ(activeAccountScope(), QStringLiteral("guest"));
}

// Signing out removes the token from a keychain that takes two seconds for
// every answer without holding the window; the token is gone all the same.
TEST_F(AccountStoreTest, a_slow_keychain_never_holds_the_window_at_sign_out)
{
    ASSERT_EQ(signIn(), std::nullopt);
    vantle::test::SlowSecretService slow(std::chrono::milliseconds(2000));
    ASSERT_TRUE(slow.isReady());
    const vantle::test::SlowKeychainInUse inUse(slow);
    SettingsKeychain *keychain = inUse.notes.get();
    ASSERT_TRUE(writeSecret(nextToken, QStringLiteral("relay.token")));
    keychain->clearReads();

    vantle::test::WindowGapProbe probe;
    store().signOut();

    EXPECT_LT(probe.longestMs(), slow.longestWindowGapMs()) << "the window's longest gap, in ms";
    EXPECT_EQ(keychain->readsOnWindowThread(), QStringList());
    EXPECT_FALSE(store().isSignedIn());
    EXPECT_EQ(activeAccountScope(), QStringLiteral("guest"));
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("relay.url")));
    EXPECT_FALSE(readSecret(QStringLiteral("relay.token")));
}

// Signing in hands the token to a slow keychain without holding the window
// and reports the sign-in once the keychain took it.
TEST_F(AccountStoreTest, a_slow_keychain_never_holds_the_window_while_the_token_is_saved)
{
    vantle::test::SlowSecretService slow(std::chrono::milliseconds(2000));
    ASSERT_TRUE(slow.isReady());
    const vantle::test::SlowKeychainInUse inUse(slow);
    SettingsKeychain *keychain = inUse.notes.get();

    // Measured when the sign-in shows, before the status check reads the token back.
    std::optional<QString> answer;
    bool answered = false;
    double gapUntilSaved = -1;
    vantle::test::WindowGapProbe probe;
    QObject::connect(&store(), &AccountStore::isSignedInChanged, &store(), [&] {
        if (gapUntilSaved < 0)
            gapUntilSaved = probe.longestMs();
    });
    auto signingIn = [&]() -> QCoro::Task<> {
        answer = co_await store().signIn(QStringLiteral("Ann@Example.org"), QStringLiteral("password1"), false);
        answered = true;
    };
    QCoro::Task<> running = signingIn();
    ASSERT_TRUE(vantle::test::waitUntil([&] { return answered; }, 30000));
    QObject::disconnect(&store(), &AccountStore::isSignedInChanged, &store(), nullptr);

    EXPECT_GE(gapUntilSaved, 0);
    EXPECT_LT(gapUntilSaved, slow.longestWindowGapMs()) << "the window's longest gap, in ms";
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_TRUE(store().isSignedIn());
    EXPECT_EQ(activeAccountScope(), QStringLiteral("acct-1"));
    EXPECT_EQ(readSecret(QStringLiteral("relay.token")), nextToken);
    clearRelaySession();
}

// The status check reads the token from a keychain that takes two seconds for
// every answer without holding the window, and sets what the relay answered.
TEST_F(AccountStoreTest, a_slow_keychain_never_holds_the_window_at_the_status_check)
{
    ASSERT_EQ(signIn(), std::nullopt);
    ASSERT_FALSE(store().emailVerified());
    vantle::test::SlowSecretService slow(std::chrono::milliseconds(2000));
    ASSERT_TRUE(slow.isReady());
    const vantle::test::SlowKeychainInUse inUse(slow);
    SettingsKeychain *keychain = inUse.notes.get();
    ASSERT_TRUE(writeSecret(nextToken, QStringLiteral("relay.token")));
    keychain->clearReads();
    status = QJsonObject{{"verified", true}, {"email", "ann@example.org"}, {"bounced", false}};

    bool checked = false;
    double gap = 0;
    {
        vantle::test::WindowGapProbe probe;
        auto checking = [&]() -> QCoro::Task<> {
            co_await store().refreshStatus();
            checked = true;
        };
        QCoro::Task<> running = checking();
        ASSERT_TRUE(vantle::test::waitUntil([&] { return checked; }, 30000));
        gap = probe.longestMs();
    }

    EXPECT_LT(gap, slow.longestWindowGapMs()) << "the window's longest gap, in ms";
    EXPECT_EQ(keychain->readsOnWindowThread(), QStringList());
    EXPECT_TRUE(store().emailVerified());
    EXPECT_TRUE(reminder.removed.contains(QStringLiteral("email.verify.reminder")));
    EXPECT_TRUE(paths().contains("/auth/status"));
}

TEST_F(AccountStoreTest, each_account_shows_its_own_photo)
{
    ASSERT_EQ(signIn(), std::nullopt);
    store().setProfilePhoto(pngOf(2000, 1000));
    ASSERT_TRUE(store().photo());
    QImage stored = QImage::fromData(*store().photo());
    EXPECT_EQ(QImageReader(accountScopeDirectory() + QStringLiteral("/profile.jpg")).format(), "jpeg");
    EXPECT_EQ(stored.size(), QSize(512, 256));

    store().signOut();
    EXPECT_EQ(store().photo(), std::nullopt);
    nextToken = tokenFor(QStringLiteral("acct-2"));
    ASSERT_EQ(signIn(), std::nullopt);
    EXPECT_EQ(store().photo(), std::nullopt);
    store().signOut();
    nextToken = tokenFor(QStringLiteral("acct-1"));
    ASSERT_EQ(signIn(), std::nullopt);
    ASSERT_TRUE(store().photo());
    EXPECT_EQ(QImage::fromData(*store().photo()).size(), QSize(512, 256));

    store().setProfilePhoto(std::nullopt);
    EXPECT_EQ(store().photo(), std::nullopt);
    EXPECT_FALSE(QFile::exists(accountScopeDirectory() + QStringLiteral("/profile.jpg")));
}

TEST_F(AccountStoreTest, bytes_that_are_no_picture_are_kept_unchanged)
{
    store().setProfilePhoto(QByteArray("not a picture"));
    EXPECT_EQ(store().photo(), QByteArray("not a picture"));
    QFile file(accountScopeDirectory() + QStringLiteral("/profile.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("not a picture"));
}

TEST_F(AccountStoreTest, a_hostile_account_id_stays_inside_the_accounts_folder)
{
    nextToken = tokenFor(QStringLiteral("../../outside"));
    ASSERT_EQ(signIn(), std::nullopt);
    store().setProfilePhoto(pngOf(10, 10));
    EXPECT_FALSE(accountScopeDirectory().contains(QStringLiteral("/../")));
    EXPECT_TRUE(QFile::exists(accountScopeDirectory() + QStringLiteral("/profile.jpg")));
}
