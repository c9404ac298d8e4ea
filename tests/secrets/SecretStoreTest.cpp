/*
 * Checks where a secret ends up among three homes: the keychain, a legacy keychain and a private
 * file. Each test chooses which keychains the store uses (real, fake, slow or silent), then
 * writes, reads, deletes or migrates through the store and often looks into a home directly. The
 * keychain setting, the secrets folder and the day's log are shared state, so the setting is reset
 * after each test, and tests that count files or log entries need a start without leftovers. Tests
 * that depend on a real Secret Service, or on its absence, skip themselves by environment
 * variables.
 */
#include "config/AccountScope.h"
#include "core/AppLog.h"
#include "platform/SecretFileStore.h"
#include "platform/SecretServiceKeychain.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "secrets/SecretStore.h"
#include "support/FakeKeychain.h"
#include "support/QtPrinters.h"
#include "support/SlowSecretService.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

#include <future>

#include <sys/stat.h>

namespace {

// Secret values are compared without printing them, so that no value reaches the test output.
#define EXPECT_SECRET(actual, expected) EXPECT_TRUE((actual) == (expected)) << "secret value differs"

// Reads only the environment, where an empty variable counts as unset. If a bus is named but its
// service does not answer, the tests run and fail instead of skipping.
bool secretServiceExpected()
{
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
           && qEnvironmentVariableIsEmpty("VANTLE_EXPECT_NO_SECRET_SERVICE");
}

// The tests of one run share one keyring: every name is unique to its test.
QString unique(const QString &name)
{
    return QStringLiteral("t%1-").arg(QUuid::createUuid().toString(QUuid::Id128).left(10)) + name;
}

// Returns -1 when the path cannot be examined, which matches no permission value, so a missing
// file fails the comparison.
int mode(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type: a regular file's 0100600 becomes 0600, while setuid, setgid
    // and sticky bits stay and would show.
    return int(info.st_mode & 07777);
}

QString fileFor(const QString &name)
{
    return secretsDirectory() + QLatin1Char('/') + SecretFileStore::fileNameForSecret(name);
}

QString todaysLog()
{
    // The empty block waits its turn behind log entries already queued, so the text read next
    // includes them.
    appLogQueue().sync([] {});
    return appLogToday();
}

class SecretStoreTest : public ::testing::Test
{
protected:
    // Null for the first keychain leaves the real Secret Service one in use, so a test that wants
    // a fake there must call one of the helpers below. The legacy keychain is a fake from the
    // start.
    void SetUp() override { SecretStore::setKeychainsForTesting(nullptr, legacy); }
    void TearDown() override { SecretStore::setKeychainsForTesting(nullptr, nullptr); }

    // Both keychains refuse: the private file is the only home left.
    void useRefusingKeychain()
    {
        // Only additions are refused. Removal keeps working, and a test can still place items by
        // writing to the items map directly.
        keychain->refuseAdds = true;
        legacy->refuseAdds = true;
        SecretStore::setKeychainsForTesting(keychain, legacy);
    }
    void useFakeKeychain() { SecretStore::setKeychainsForTesting(keychain, legacy); }

    // gtest builds a new fixture for each test, so both fakes start empty. The store shares these
    // objects, which lets a test inspect the items it left.
    std::shared_ptr<FakeKeychain> keychain = std::make_shared<FakeKeychain>();
    std::shared_ptr<FakeKeychain> legacy = std::make_shared<FakeKeychain>();
};

TEST_F(SecretStoreTest, real_keychain_writes_reads_describes_and_deletes)
{
    if (!secretServiceExpected())
        GTEST_SKIP() << "needs the test session's Secret Service (scripts/test.sh)";
    const QString name = unique(QStringLiteral("openai"));
    const QString value = QStringLiteral("sk-tëst-🔑-") + QUuid::createUuid().toString();
    SecretFileStore::write(name, "stale file copy");

    EXPECT_TRUE(writeSecret(value, name));
    // Asks the keychain itself, because readSecret could find the value in a fallback and hide a
    // failed save.
    EXPECT_SECRET(SecretStore::keychain()->read(name).found(), std::optional(value.toUtf8()));
    EXPECT_FALSE(QFile::exists(fileFor(name))) << "the keychain took it: the file copy goes";
    EXPECT_SECRET(readSecret(name), std::optional(value));
    EXPECT_EQ(secretStorageLabel(), QStringLiteral("Keychain"));

    EXPECT_TRUE(deleteSecret(name));
    EXPECT_FALSE(readSecret(name).has_value());
    EXPECT_EQ(SecretStore::keychain()->read(name).outcome, KeychainOutcome::NotFound);
    EXPECT_TRUE(legacy->interactiveCalls().isEmpty());
}

// A keychain that takes two seconds an answer: a save or removal asked for
// without waiting is what every read begun after it sees, on any thread,
// though the write is still on its way when the read starts.
TEST_F(SecretStoreTest, a_write_asked_for_without_waiting_is_seen_by_every_read_begun_after_it)
{
    if (!secretServiceExpected())
        GTEST_SKIP() << "no session bus";
    vantle::test::SlowSecretService slow(std::chrono::milliseconds(2000));
    ASSERT_TRUE(slow.isReady());
    SecretStore::setKeychainsForTesting(slow.keychain(), legacy);
    const QString name = unique(QStringLiteral("later"));
    ASSERT_EQ(writeSecretReporting(QStringLiteral("old"), name), SecretWrite::keychain);
    ASSERT_TRUE(legacy->items.isEmpty()) << "the slow keychain took the value";

    // std::launch::async forces a separate thread; the default policy could run the read lazily
    // inside get(). The lambdas hold name by reference, so they must finish before the test ends.
    const auto readElsewhere = [&] { return std::async(std::launch::async, [&] { return readSecret(name); }); };
    QFuture<SecretWrite> replaced = storeSecretLater(QStringLiteral("new"), name);
    EXPECT_FALSE(replaced.isFinished()) << "the write waits for the keychain, not its caller";
    // The read is started and collected before waitForFinished. The other order would pass even if
    // reads ignored pending writes.
    auto afterReplace = readElsewhere();
    EXPECT_SECRET(afterReplace.get(), std::optional<QString>(QStringLiteral("new")));
    replaced.waitForFinished();
    EXPECT_EQ(replaced.result(), SecretWrite::keychain);

    // An empty value asks for removal, and a removal carried out in the keychain also reports
    // SecretWrite::keychain.
    QFuture<SecretWrite> removed = storeSecretLater(QString(), name);
    auto afterRemove = readElsewhere();
    EXPECT_SECRET(afterRemove.get(), std::nullopt);
    removed.waitForFinished();
    EXPECT_EQ(removed.result(), SecretWrite::keychain);
    EXPECT_FALSE(QFile::exists(fileFor(name)));
}

TEST_F(SecretStoreTest, a_keychain_that_timed_out_reports_failures_and_never_missing_items)
{
    if (!secretServiceExpected())
        GTEST_SKIP() << "needs the test session's Secret Service (scripts/test.sh)";
    const QString name = unique(QStringLiteral("github_token"));
    ASSERT_TRUE(writeSecret(QStringLiteral("v1"), name));

    // The same service, given no time to answer: the first call times out and
    // the service then counts as unreachable, so later calls fail at once.
    auto silent = std::make_shared<SecretServiceKeychain>(SecretStore::serviceName(), std::chrono::milliseconds(0));
    SecretStore::setKeychainsForTesting(silent, nullptr); // the real legacy keychain takes nothing
    EXPECT_EQ(silent->read(name).outcome, KeychainOutcome::Unreachable);
    EXPECT_EQ(silent->remove(name), KeychainOutcome::Unreachable);
    EXPECT_FALSE(silent->add(name, "v2"));
    // Even a name that was never stored gives Unreachable. NotFound would let a caller conclude
    // that there is nothing left to delete.
    EXPECT_EQ(silent->read(unique(QStringLiteral("never-there"))).outcome, KeychainOutcome::Unreachable);

    EXPECT_FALSE(deleteSecret(name)) << "the keychain copy may remain";
    EXPECT_EQ(writeSecretReporting(QStringLiteral("v2"), name), SecretWrite::file) << "the keychain did not take it";
    EXPECT_SECRET(SecretFileStore::read(name), std::optional(QByteArray("v2"))) << "the value is not lost";

    // The homes now disagree: the keychain holds v1 and the file holds v2. The next check
    // therefore asks the keychain directly, and the delete after it must clear both copies.
    SecretStore::setKeychainsForTesting(nullptr, legacy);
    EXPECT_SECRET(SecretStore::keychain()->read(name).found(), std::optional(QByteArray("v1")))
        << "the item stayed, as the failed delete said";
    EXPECT_TRUE(deleteSecret(name));
    EXPECT_EQ(SecretStore::keychain()->read(name).outcome, KeychainOutcome::NotFound);
    EXPECT_FALSE(QFile::exists(fileFor(name)));
}

TEST_F(SecretStoreTest, without_a_secret_service_the_store_answers_quickly_from_private_files)
{
    if (qEnvironmentVariableIsEmpty("VANTLE_EXPECT_NO_SECRET_SERVICE"))
        GTEST_SKIP() << "runs in the session without a Secret Service";
    SecretStore::setKeychainsForTesting(nullptr, nullptr);
    // False means that no keychain took the value, not that it was lost: the next read still finds
    // v1.
    EXPECT_FALSE(writeSecret(QStringLiteral("v1"), QStringLiteral("github_token")));
    EXPECT_SECRET(readSecret(QStringLiteral("github_token")), std::optional(QStringLiteral("v1")));
    EXPECT_EQ(secretStorageLabel(), QStringLiteral("Local file (0600)"));
    // The missing service said so at once: a call that had waited it out would
    // have left the keychain counting as unreachable, and this would say so.
    EXPECT_EQ(SecretStore::keychain()->read(QStringLiteral("github_token")).outcome, KeychainOutcome::NotFound);
    EXPECT_EQ(mode(fileFor(QStringLiteral("github_token"))), 0600);
}

TEST_F(SecretStoreTest, refused_everywhere_the_value_lives_in_a_0600_file_and_keeps_trying_the_keychains)
{
    useRefusingKeychain();
    const QString name = QStringLiteral("ssh.secret./home/x");

    EXPECT_EQ(writeSecretReporting(QStringLiteral("hunter2"), name), SecretWrite::file);
    EXPECT_EQ(mode(secretsDirectory()), 0700);
    EXPECT_EQ(mode(fileFor(name)), 0600);
    EXPECT_TRUE(fileFor(name).endsWith(QStringLiteral("/ssh.secret.%2Fhome%2Fx")));

    // The fake counts refused attempts too, so the retry made by a read raises the number although
    // nothing gets stored.
    const int addsBefore = keychain->adds;
    EXPECT_SECRET(readSecret(name), std::optional(QStringLiteral("hunter2")));
    EXPECT_GT(keychain->adds, addsBefore) << "a read from the file tries the keychain again";
    EXPECT_EQ(secretStorageLabel(), QStringLiteral("Local file (0600)"));
    EXPECT_TRUE(legacy->interactiveCalls().isEmpty());
}

TEST_F(SecretStoreTest, file_names_never_collide_or_leave_the_folder)
{
    useRefusingKeychain();
    // The slash in a/b is written as %2F, so the percent sign in a%2Fb has to be encoded too, or
    // both would share one file. The names . and .. would mean folders if used as they stand.
    const QStringList names = {QStringLiteral("a/b"),          QStringLiteral("a_b"),        QStringLiteral("a%2Fb"),
                               QStringLiteral(".."),           QStringLiteral("."),          QStringLiteral(".hidden"),
                               QStringLiteral("../../escape"), QStringLiteral("line\nbreak")};
    for (int i = 0; i < names.size(); ++i)
        writeSecret(QStringLiteral("value %1").arg(i), names.at(i));
    // Reading starts after the last write, so two names sharing a file would show up as an
    // overwritten value.
    for (int i = 0; i < names.size(); ++i)
        EXPECT_SECRET(readSecret(names.at(i)), std::optional(QStringLiteral("value %1").arg(i)));

    const QStringList files = QDir(secretsDirectory()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files.size(), names.size());
    for (const QString &file : files)
        EXPECT_FALSE(file.startsWith(QLatin1Char('.'))) << file.toStdString();
    // Listing must turn file names back into secret names. Both lists are sorted because folder
    // order need not follow the order of writing, and a failed listing becomes an empty list that
    // cannot match.
    QStringList listed = SecretFileStore::names().value_or(QStringList());
    QStringList expected = names;
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
}

TEST_F(SecretStoreTest, value_found_only_in_the_legacy_keychain_moves_to_the_keychain)
{
    useFakeKeychain();
    legacy->items.insert(QStringLiteral("remote.token"), "tok");

    // Reading has a side effect here: the value is copied into the keychain and the legacy item is
    // dropped.
    EXPECT_SECRET(readSecret(QStringLiteral("remote.token")), std::optional(QStringLiteral("tok")));
    EXPECT_SECRET(keychain->items.value(QStringLiteral("remote.token")), QByteArray("tok"));
    EXPECT_FALSE(legacy->items.contains(QStringLiteral("remote.token")));
    EXPECT_TRUE(legacy->interactiveCalls().isEmpty()) << legacy->interactiveCalls().join(u',').toStdString();
}

TEST_F(SecretStoreTest, keychain_that_garbles_the_value_keeps_the_fallback_copies)
{
    useFakeKeychain();
    keychain->garbleAdds = true;
    legacy->items.insert(QStringLiteral("k"), "old");
    SecretFileStore::write(QStringLiteral("k"), "old");

    // The keychain accepts the value but stores something else, so writeSecret still reports
    // success. The fallback copies may go only when the stored value proves right, so here both
    // must remain.
    EXPECT_TRUE(writeSecret(QStringLiteral("new"), QStringLiteral("k")));
    EXPECT_TRUE(legacy->items.contains(QStringLiteral("k")));
    EXPECT_TRUE(QFile::exists(fileFor(QStringLiteral("k"))));
}

TEST_F(SecretStoreTest, data_that_is_not_utf8_counts_as_missing)
{
    useFakeKeychain();
    // The bytes ff and fe cannot occur in UTF-8. The read passes over this item, takes the legacy
    // value and stores it over the damaged one.
    keychain->items.insert(QStringLiteral("k"), QByteArray("\xff\xfe", 2));
    legacy->items.insert(QStringLiteral("k"), "fallback");
    EXPECT_SECRET(readSecret(QStringLiteral("k")), std::optional(QStringLiteral("fallback")));
    EXPECT_SECRET(keychain->items.value(QStringLiteral("k")), QByteArray("fallback"));
}

TEST_F(SecretStoreTest, delete_leaves_no_copy_anywhere)
{
    useRefusingKeychain();
    writeSecret(QStringLiteral("v"), QStringLiteral("k"));
    // Direct insertion bypasses refuseAdds, which had sent the write above to the file. The secret
    // now has three copies, one in each home.
    legacy->items.insert(QStringLiteral("k"), "v");
    keychain->items.insert(QStringLiteral("k"), "v");

    EXPECT_TRUE(deleteSecret(QStringLiteral("k")));
    EXPECT_FALSE(QFile::exists(fileFor(QStringLiteral("k"))));
    EXPECT_FALSE(keychain->items.contains(QStringLiteral("k")));
    EXPECT_FALSE(legacy->items.contains(QStringLiteral("k")));
    // Deleting an absent secret succeeds: true means that no copy remains, not that one was
    // removed.
    EXPECT_TRUE(deleteSecret(QStringLiteral("never-there")));
}

TEST_F(SecretStoreTest, file_move_moves_what_reads_back_and_keeps_hidden_and_empty_files)
{
    useFakeKeychain();
    SecretFileStore::write(QStringLiteral("openai"), "sk-1");
    SecretFileStore::write(QStringLiteral("a/b"), "sk-2");
    SecretFileStore::write(QStringLiteral("empty"), "");
    QFile hidden(secretsDirectory() + QStringLiteral("/.DS_Store"));
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    hidden.write("junk");
    hidden.close();

    // Four files are present but two move. The empty one holds no value and the hidden one is not
    // a secret, so both stay and neither is counted.
    EXPECT_EQ(migrateFileSecretsToKeychain(), 2);
    EXPECT_SECRET(keychain->items.value(QStringLiteral("a/b")), QByteArray("sk-2"));
    EXPECT_SECRET(keychain->items.value(QStringLiteral("openai")), QByteArray("sk-1"));
    const QStringList left = QDir(secretsDirectory()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(left, QStringList({QStringLiteral(".DS_Store"), QStringLiteral("empty")}));
    EXPECT_TRUE(todaysLog().contains(QStringLiteral("🔑 Moved 2 secret(s) from the file store into the keychain")));

    // The second pass can store nothing, so the file must survive as the only copy. The one log
    // entry counted below comes from the first pass.
    keychain->refuseAdds = true;
    legacy->refuseAdds = true;
    SecretFileStore::write(QStringLiteral("kept"), "sk-3");
    EXPECT_EQ(migrateFileSecretsToKeychain(), 0);
    EXPECT_TRUE(QFile::exists(fileFor(QStringLiteral("kept"))));
    EXPECT_EQ(todaysLog().count(QStringLiteral("🔑")), 1) << "nothing moved, nothing logged";
    EXPECT_FALSE(todaysLog().contains(QStringLiteral("sk-")));
}

// A keychain whose addition of one value waits until the test lets it go.
class HeldKeychain : public FakeKeychain
{
public:
    explicit HeldKeychain(QByteArray held)
        : m_held(std::move(held))
    {
    }
    bool add(const QString &account, const QByteArray &data) override
    {
        // Each promise works once: a second set_value or get_future throws, so the held value may
        // be added only once per instance.
        if (data == m_held) {
            reached.set_value();
            released.get_future().wait();
        }
        return FakeKeychain::add(account, data);
    }
    std::promise<void> reached;
    std::promise<void> released;

private:
    QByteArray m_held;
};

// The start-up's moves run beside the window: a key the user saves while a
// file copy of it is being moved must stay the saved one.
TEST_F(SecretStoreTest, a_key_saved_while_its_file_copy_moves_is_not_overwritten_by_it)
{
    auto held = std::make_shared<HeldKeychain>(QByteArray("sk-old"));
    SecretStore::setKeychainsForTesting(held, legacy);
    const QString name = unique(QStringLiteral("openai"));
    SecretFileStore::write(name, "sk-old");
    QFuture<void> moves = runWithSecretWrites([] { migrateFileSecretsToKeychain(); });
    held->reached.get_future().wait(); // the move is writing the old copy
    // This must return while the move is still held, since the same thread releases it on the next
    // line; a blocking call would deadlock. Releasing first could let the move finish early and
    // leave the overlap untested.
    QFuture<SecretWrite> saved = storeSecretLater(QStringLiteral("sk-new"), name);
    held->released.set_value();
    moves.waitForFinished();
    saved.waitForFinished();

    EXPECT_EQ(saved.result(), SecretWrite::keychain);
    // The held add still stores sk-old after its release, so the save has to be ordered behind it
    // to win.
    EXPECT_SECRET(held->items.value(name), QByteArray("sk-new"));
    EXPECT_FALSE(QFile::exists(fileFor(name)));
}

TEST_F(SecretStoreTest, legacy_move_keeps_keychain_values_and_drops_probe_leftovers)
{
    useFakeKeychain();
    keychain->items.insert(QStringLiteral("both"), "keychain value");
    legacy->items.insert(QStringLiteral("both"), "legacy value");
    legacy->items.insert(QStringLiteral("only-legacy"), "moved");
    legacy->items.insert(QStringLiteral("empty"), "");
    legacy->items.insert(QStringLiteral("__probe_1234ABCD"), "probe");
    legacy->items.insert(QStringLiteral("__selftest_x"), "x");
    legacy->items.insert(QStringLiteral("unnamed"), "stays");

    // Of the listed names, only only-legacy moves. The name both keeps its keychain value and its
    // legacy copy, empty has nothing to move, and missing does not stop the pass.
    migrateLegacyKeychainItems(
        {QStringLiteral("both"), QStringLiteral("only-legacy"), QStringLiteral("empty"), QStringLiteral("missing")});

    EXPECT_SECRET(keychain->items.value(QStringLiteral("both")), QByteArray("keychain value"));
    EXPECT_SECRET(keychain->items.value(QStringLiteral("only-legacy")), QByteArray("moved"));
    EXPECT_FALSE(keychain->items.contains(QStringLiteral("__probe_1234ABCD")));
    // The __probe_ and __selftest_ items are gone without being listed, while unnamed, also
    // unlisted, stays.
    EXPECT_EQ(legacy->items.keys(),
              QStringList({QStringLiteral("both"), QStringLiteral("empty"), QStringLiteral("unnamed")}));
    EXPECT_TRUE(legacy->interactiveCalls().isEmpty()) << legacy->interactiveCalls().join(u',').toStdString();
    EXPECT_TRUE(todaysLog().contains(
        QStringLiteral("🔑 Moved 1 secret(s) from the legacy keychain into the data-protection keychain")));
}

TEST_F(SecretStoreTest, start_up_moves_leave_each_secret_in_exactly_one_place)
{
    if (!secretServiceExpected())
        GTEST_SKIP() << "needs the test session's Secret Service (scripts/test.sh)";
    const QString account = unique(QStringLiteral("acct"));
    UserDefaults::standard().setValue(QStringLiteral("relay.accountId"), account);
    // Signed in to that account: the sign-in switched the scope.
    UserDefaults::standard().setValue(QStringLiteral("account.activeScope"), account);
    UserDefaults::standard().setValue(QStringLiteral("account.legacyMigrated"), true);
    // Stored names are the account, two underscores and the plain name, so the same unique account
    // goes into the settings and the names.
    const QString fromFile = account + QStringLiteral("__github_token");
    SecretFileStore::write(fromFile, "gh-token");
    legacy->items.insert(account + QStringLiteral("__openai"), "sk-legacy");
    legacy->items.insert(account + QStringLiteral("__orvane_uxo_key"), "uxo");
    legacy->items.insert(QStringLiteral("__probe_AAAA0000"), "probe");

    // The checks below read the keychains without waiting, so the moves must be complete when this
    // returns.
    prepareAccountsAndSecretsAtStartup();

    EXPECT_EQ(activeAccountScope(), account);
    for (const QString &name :
         {fromFile, account + QStringLiteral("__openai"), account + QStringLiteral("__orvane_uxo_key")}) {
        EXPECT_TRUE(SecretStore::keychain()->read(name).found().has_value()) << name.toStdString();
        EXPECT_FALSE(legacy->items.contains(name)) << name.toStdString();
        EXPECT_FALSE(QFile::exists(fileFor(name))) << name.toStdString();
        // The real keyring is shared by the whole run, so what was moved there is removed again.
        deleteSecret(name);
    }
    // Three of the four legacy items were checked by name above; an empty map shows that the probe
    // leftover was dropped as well.
    EXPECT_TRUE(legacy->items.isEmpty());
}

} // namespace
