#include "support/LoopbackSshd.h"
#include "support/PasswordSshServer.h"

#include "bridges/SSHService.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using vantle::test::LoopbackSshd;
using vantle::test::PasswordSshServer;

namespace {

class SSHServiceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sshd.start()) << sshd.error().toStdString(); }

    SSHHostConfig keyHost(bool pinned = true) const
    {
        SSHHostConfig host = SSHHostConfig::newHost();
        host.host = QStringLiteral("127.0.0.1");
        host.port = sshd.port();
        host.username = sshd.user();
        host.authMethod = QStringLiteral("key");
        if (pinned)
            host.knownHostKey = sshd.hostFingerprint();
        return host;
    }

    LoopbackSshd sshd;
};

TEST_F(SSHServiceTest, runs_a_command_with_each_kind_of_key)
{
    const struct
    {
        const char *name;
        LoopbackSshd::ClientKey key;
    } rows[] = {{"ed25519", LoopbackSshd::ClientKey::ed25519},
                {"P-256", LoopbackSshd::ClientKey::p256},
                {"P-384", LoopbackSshd::ClientKey::p384},
                {"P-521", LoopbackSshd::ClientKey::p521}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A pasted key may come with blank lines and spaces around it.
        const QString pasted = QStringLiteral("\n  ") + sshd.privateKey(row.key) + QStringLiteral("\n\n");

        const SSHRunResult result = SSHService::run(keyHost(), pasted, QStringLiteral("uname -a"));

        ASSERT_TRUE(result.ok()) << result.error->toStdString();
        EXPECT_TRUE(result.output.startsWith(QStringLiteral("Linux "))) << result.output.toStdString();
        EXPECT_EQ(result.fingerprint, sshd.hostFingerprint());
    }
}

TEST_F(SSHServiceTest, the_host_key_read_without_authenticating_is_ssh_keygens_fingerprint)
{
    const SSHRunResult result = SSHService::hostKey(keyHost(false));

    ASSERT_TRUE(result.ok()) << result.error->toStdString();
    EXPECT_EQ(result.fingerprint, sshd.hostFingerprint());
    EXPECT_TRUE(result.fingerprint.startsWith(QStringLiteral("SHA256:")));
    EXPECT_EQ(result.fingerprint.size(), 7 + 43);
    ASSERT_TRUE(sshd.waitForClosedConnections(1));
    EXPECT_FALSE(sshd.sawAuthentication()) << sshd.log().toStdString();
}

TEST_F(SSHServiceTest, a_different_pinned_key_is_refused_before_any_authentication)
{
    SSHHostConfig host = keyHost();
    host.knownHostKey = sshd.otherFingerprint();

    const SSHRunResult result
        = SSHService::run(host, sshd.privateKey(LoopbackSshd::ClientKey::ed25519), QStringLiteral("touch /tmp/x"));

    ASSERT_FALSE(result.ok());
    EXPECT_EQ(*result.error,
              QStringLiteral("Host key changed!\nExpected %1\nGot %2\nRefusing to connect (possible MITM).")
                  .arg(sshd.otherFingerprint(), sshd.hostFingerprint()));
    EXPECT_TRUE(result.output.isEmpty());
    ASSERT_TRUE(sshd.waitForClosedConnections(1));
    EXPECT_FALSE(sshd.sawAuthentication()) << sshd.log().toStdString();
}

TEST_F(SSHServiceTest, bad_input_fails_before_connecting)
{
    SSHHostConfig passwordHost = keyHost();
    passwordHost.authMethod = QStringLiteral("password");
    SSHHostConfig unpinned = keyHost(false);
    const auto withPort = [&](qint64 port) {
        SSHHostConfig host = passwordHost;
        host.port = port;
        return host;
    };
    const struct
    {
        const char *name;
        SSHHostConfig host;
        QString secret;
        QString error;
    } rows[] = {
        {"empty secret, key", keyHost(), QString(), QString::fromLatin1(SSHService::NoSecretText)},
        {"empty secret, password", passwordHost, QString(), QString::fromLatin1(SSHService::NoSecretText)},
        {"a password as a key", keyHost(), QStringLiteral("hunter2"),
         QString::fromLatin1(SSHService::UnsupportedKeyText)},
        {"an RSA key", keyHost(), sshd.rsaKey(), QString::fromLatin1(SSHService::UnsupportedKeyText)},
        {"an encrypted key", keyHost(), sshd.encryptedKey(), QString::fromLatin1(SSHService::UnsupportedKeyText)},
        {"nothing pinned", unpinned, sshd.privateKey(LoopbackSshd::ClientKey::ed25519),
         QString::fromUtf8(SSHService::NotPinnedText)},
        {"port 0", withPort(0), QStringLiteral("pw"), SSHService::portOutOfRangeText(0)},
        {"port -22", withPort(-22), QStringLiteral("pw"), SSHService::portOutOfRangeText(-22)},
        {"port 70000", withPort(70000), QStringLiteral("pw"),
         QStringLiteral("Port 70000 is out of range: use a port from 1 to 65535.")},
        // Truncated to 16 bits this would be the server's own port.
        {"port 65536 + the server's", withPort(65536 + sshd.port()), QStringLiteral("pw"),
         SSHService::portOutOfRangeText(65536 + sshd.port())},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);

        const SSHRunResult result = SSHService::run(row.host, row.secret, QStringLiteral("uname -a"));

        ASSERT_FALSE(result.ok());
        EXPECT_EQ(*result.error, row.error);
    }
    EXPECT_EQ(sshd.connectionsSeen(), 0) << sshd.log().toStdString();
}

TEST_F(SSHServiceTest, standard_output_and_error_arrive_in_one_text_in_their_order)
{
    // The pauses let each write travel on its own; a character split between
    // two writes arrives whole.
    const QString command
        = QStringLiteral("printf 'out\\n'; sleep 0.2; printf 'err\\n' >&2; sleep 0.2; printf 'caf\\303'; sleep 0.2; "
                         "printf '\\251\\n'; exit 3");

    const SSHRunResult result = SSHService::run(keyHost(), sshd.privateKey(LoopbackSshd::ClientKey::p256), command);

    ASSERT_TRUE(result.ok()) << result.error->toStdString();
    EXPECT_EQ(result.output, QStringLiteral("out\nerr\ncafé\n"));
}

TEST_F(SSHServiceTest, output_past_the_cap_is_cut_with_a_note_and_the_command_is_left)
{
    const QString key = sshd.privateKey(LoopbackSshd::ClientKey::ed25519);
    // 20 MB against the standard cap.
    const SSHRunResult flood
        = SSHService::run(keyHost(), key, QStringLiteral("head -c 20000000 /dev/zero | tr '\\0' y"));
    ASSERT_TRUE(flood.ok()) << flood.error->toStdString();
    EXPECT_TRUE(flood.cut);
    const QString note = SSHService::outputCutNote(SSHService::MaxOutputBytes);
    EXPECT_EQ(note, QStringLiteral("\n[output cut at 16 MB: the command was left before it finished]"));
    ASSERT_TRUE(flood.output.endsWith(note));
    EXPECT_EQ(flood.output.size() - note.size(), SSHService::MaxOutputBytes);
    EXPECT_EQ(flood.output.count(u'y'), SSHService::MaxOutputBytes);

    // A command that never ends returns once its output is full.
    const SSHRunResult endless = SSHService::run(keyHost(), key, QStringLiteral("yes"), 100000);
    ASSERT_TRUE(endless.ok()) << endless.error->toStdString();
    EXPECT_TRUE(endless.cut);
    EXPECT_TRUE(endless.output.startsWith(QStringLiteral("y\ny\n")));
    EXPECT_TRUE(endless.output.endsWith(SSHService::outputCutNote(100000)));

    // Below the cap nothing changes.
    const SSHRunResult small = SSHService::run(keyHost(), key, QStringLiteral("printf done"));
    ASSERT_TRUE(small.ok());
    EXPECT_FALSE(small.cut);
    EXPECT_EQ(small.output, QStringLiteral("done"));
}

TEST_F(SSHServiceTest, a_connection_that_drops_is_a_failure_without_partial_output)
{
    // Kills the server's process of this connection after some output.
    const SSHRunResult result = SSHService::run(keyHost(), sshd.privateKey(LoopbackSshd::ClientKey::ed25519),
                                                QStringLiteral("echo partial; sleep 0.2; kill -9 $PPID"));

    ASSERT_FALSE(result.ok());
    EXPECT_EQ(*result.error, QString::fromLatin1(SSHService::DroppedText));
    EXPECT_TRUE(result.output.isEmpty());
}

TEST(SSHServicePasswordTest, runs_a_command_by_password_and_never_shows_the_password)
{
    PasswordSshServer server(QStringLiteral("builder"), QStringLiteral("Some-pw-123 "));
    ASSERT_TRUE(server.start());
    SSHHostConfig host = SSHHostConfig::newHost();
    host.host = QStringLiteral("127.0.0.1");
    host.port = server.port();
    host.username = QStringLiteral("builder");
    host.knownHostKey = server.hostFingerprint();

    // The trailing blank is part of the password.
    const SSHRunResult result = SSHService::run(host, QStringLiteral("Some-pw-123 "), QStringLiteral("uname -a"));
    const SSHRunResult wrong = SSHService::run(host, QStringLiteral("Some-pw-123"), QStringLiteral("uname -a"));

    ASSERT_TRUE(result.ok()) << result.error->toStdString();
    EXPECT_TRUE(result.output.startsWith(QStringLiteral("Linux ")));
    EXPECT_EQ(result.fingerprint, server.hostFingerprint());
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(*wrong.error, QStringLiteral("The server refused the password for 'builder'."));
    EXPECT_FALSE(wrong.error->contains(QStringLiteral("Some-pw")));
    // One offer per call, no retries.
    EXPECT_EQ(server.passwordAttempts(), 2);
}

} // namespace
