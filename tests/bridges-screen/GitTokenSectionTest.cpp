/*
 * Tests how a GitHub token is saved, summarised and removed, partly on the model alone and partly
 * through the section widget that shows it. The fixture installs a test keychain whose flags make
 * it refuse additions or leave removals unanswered, which steers a save to the keychain, to a
 * private file or to a failure. Writes are answered on a worker, so the tests wrap them in
 * andAwait, which waits for the change signals and then for the keys to be read again.
 */
#include "support/SettingsKeychain.h"

#include "bridges-screen/GitHubTokenSection.h"
#include "bridges/GitTokenSectionModel.h"
#include "config/SettingsPageActions.h"
#include "config/SettingsStore.h"
#include "platform/UserDefaults.h"
#include "secrets/CredentialStorageLabel.h"
#include "support/QtPrinters.h"
#include "support/TestTheme.h"
#include "support/Wait.h"
#include "theme/ThemeStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using vantle::test::waitUntil;

namespace {

using Confirmation = GitTokenSectionModel::Confirmation;

// Lives at namespace scope because a Qt message handler is a plain function pointer and can
// capture nothing.
QStringList capturedLog;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLog.append(message);
}

class GitTokenSectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        keychain = SettingsKeychain::install();
        // Reset before and after each test, so a storage label settled under one keychain does not
        // carry over to the next.
        CredentialStorageLabel::resetForTesting();
    }
    void TearDown() override
    {
        CredentialStorageLabel::resetForTesting();
        // The flags go back first, so the token is cleared through a keychain that answers again.
        // Uninstalling comes last because the clearing still needs it.
        keychain->refuseAdds = false;
        keychain->silentRemoves = false;
        settings.setGithubToken(QString());
        SettingsKeychain::uninstall();
    }

    // Saves and removals answer on a worker: runs `act` and waits for its
    // `writes` answers and the token read after them.
    template<typename Act>
    void andAwait(Act act, int writes = 1)
    {
        // The spy is attached before `act` runs, so an answer that comes during the call is
        // counted too. More signals than `writes` are accepted.
        QSignalSpy answered(&settings, &SettingsStore::keysChanged);
        act();
        EXPECT_TRUE(waitUntil([&] { return answered.size() >= writes; }, 15000));
        settle();
    }
    void settle()
    {
        // Both conditions count: keys known from an earlier read can be out of date while a newer
        // read is running.
        EXPECT_TRUE(waitUntil([&] { return settings.keys().isKnown() && !settings.keys().isReading(); }, 15000));
    }

    std::shared_ptr<SettingsKeychain> keychain;
    // Declared before `settings`, which is built from it, and therefore destroyed after it.
    UserDefaults settingsDefaults;
    SettingsStore settings{settingsDefaults};
};

TEST(GitTokenSummary, names_the_kind_by_prefix_and_counts_the_whole_token)
{
    struct Case
    {
        const char *token;
        std::optional<QString> label;
        const char *expected;
    };
    // The summary keeps the first ten characters but counts the whole token:
    // "ghp_abcdefghijklmnop" becomes "ghp_abcdef…" with 20 chars. The ellipsis follows even a
    // token of three characters. An empty token gives "none" whatever the label, and without a
    // label the last part is left out.
    const Case cases[] = {
        {"", QStringLiteral("Keychain"), "none"},
        {"github_pat_11ABCDEFG0123456789", QStringLiteral("Keychain"),
         "github_pat… · 30 chars · fine-grained · Keychain"},
        {"ghp_abcdefghijklmnop", QStringLiteral("Local file (0600)"),
         "ghp_abcdef… · 20 chars · classic · Local file (0600)"},
        {"sk-proj-123456", QStringLiteral("Keychain"), "sk-proj-12… · 14 chars · NOT a GitHub token · Keychain"},
        {"abc", QStringLiteral("unavailable"), "abc… · 3 chars · unknown type · unavailable"},
        {"ghp_short", std::nullopt, "ghp_short… · 9 chars · classic"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GitTokenSectionModel::summary(QString::fromUtf8(c.token), c.label), QString::fromUtf8(c.expected));
}

TEST_F(GitTokenSectionTest, a_keychain_save_confirms_for_a_while_and_stores_the_trimmed_token)
{
    GitTokenSectionModel model(settings);
    model.setTokenDraft(QStringLiteral("  ghp_keychainsaved123\n"));
    QElapsedTimer sinceSave;
    sinceSave.start();

    andAwait([&] { model.save(); });

    EXPECT_EQ(model.confirmation(), Confirmation::keychain);
    EXPECT_TRUE(model.failure().isEmpty());
    EXPECT_EQ(model.storedToken(), QStringLiteral("ghp_keychainsaved123")) << "stored trimmed, shown at once";
    ASSERT_TRUE(waitUntil([&] { return model.confirmation() == Confirmation::none; }, 10000));
    // The clock started before the save, so the elapsed time also covers the write. The 50 ms of
    // slack allow for a timer that fires a little early.
    EXPECT_GE(sinceSave.elapsed(), SettingsPageActions::GitTokenConfirmationMs - 50);

    // A blank field removes the token and still confirms.
    model.setTokenDraft(QStringLiteral("   "));
    andAwait([&] { model.save(); });
    EXPECT_EQ(model.confirmation(), Confirmation::keychain);
    EXPECT_TRUE(model.storedToken().isEmpty());
}

TEST_F(GitTokenSectionTest, a_refused_keychain_confirms_the_private_file_with_its_note)
{
    // With additions refused, the save has to fall back to the private file, which counts as
    // success with a different confirmation.
    keychain->refuseAdds = true;
    vantle::test::TestTheme theme;
    GitHubTokenSection section(settings, theme);
    section.resize(600, 500);
    section.show();

    QTest::keyClicks(section.tokenField(), QStringLiteral("ghp_filesaved456"));
    andAwait([&] { QTest::mouseClick(section.saveButton(), Qt::LeftButton); });

    EXPECT_EQ(section.model().confirmation(), Confirmation::file);
    EXPECT_EQ(section.saveButton()->text(), QStringLiteral("Saved to a local file"));
    EXPECT_TRUE(section.fileNote()->isVisible());
    EXPECT_FALSE(section.failureLine()->isVisible());
    EXPECT_EQ(settings.githubToken(), QStringLiteral("ghp_filesaved456")) << "the file keeps it readable";
    // The button's usual text coming back marks the end of the confirmation, and the note has to
    // go with it.
    ASSERT_TRUE(waitUntil([&] { return section.saveButton()->text() == QStringLiteral("Save GitHub Token"); }, 10000));
    EXPECT_FALSE(section.fileNote()->isVisible());
}

TEST_F(GitTokenSectionTest, a_write_that_went_nowhere_shows_only_the_failure_line)
{
    // The keychain refuses and the private folder cannot be made: a file holds its place.
    keychain->refuseAdds = true;
    const QString folder = secretsDirectory();
    // The settings' first read of the keys runs on a worker and may make the
    // folder again just after it went: let it end, and take the folder's
    // place only once nothing made it again.
    ASSERT_TRUE(waitUntil([&] { return !settings.keys().isReading(); }, 15000));
    QFile blocker(folder);
    // Removing and opening are retried together: if the folder is made again between the two,
    // opening the file fails and the next poll starts over. Removal of a folder that is already
    // gone counts as done.
    ASSERT_TRUE(waitUntil([&] { return QDir(folder).removeRecursively() && blocker.open(QIODevice::WriteOnly); }));
    blocker.close();
    vantle::test::TestTheme theme;
    GitHubTokenSection section(settings, theme);
    section.show();

    QTest::keyClicks(section.tokenField(), QStringLiteral("ghp_nowhere000"));
    // A save that fails still has to announce keysChanged, or this wait would run out.
    andAwait([&] { QTest::mouseClick(section.saveButton(), Qt::LeftButton); });

    EXPECT_EQ(section.model().confirmation(), Confirmation::none);
    EXPECT_EQ(section.saveButton()->text(), QStringLiteral("Save GitHub Token"));
    EXPECT_FALSE(section.fileNote()->isVisible());
    EXPECT_TRUE(section.failureLine()->isVisible());
    // The summary describes what is stored, not the draft still typed in the field.
    EXPECT_EQ(section.summaryLabel()->text(), QStringLiteral("none"));
    // Takes the blocking file away, so the secrets folder can be made again for later tests.
    QFile::remove(folder);
}

TEST_F(GitTokenSectionTest, a_removal_the_keychain_did_not_answer_is_reported)
{
    GitTokenSectionModel model(settings);
    model.setTokenDraft(QStringLiteral("ghp_toberemoved789"));
    andAwait([&] { model.save(); });
    // Set only after the save, so there is a stored token for the removal to leave unanswered.
    keychain->silentRemoves = true;

    andAwait([&] { model.remove(); });

    EXPECT_FALSE(model.failure().isEmpty());
    // The draft is emptied even though the removal failed.
    EXPECT_TRUE(model.tokenDraft().isEmpty());
    // Once the keychain answers again, a second removal succeeds and also clears the earlier
    // failure.
    keychain->silentRemoves = false;
    andAwait([&] { model.remove(); });
    EXPECT_TRUE(model.failure().isEmpty());
    EXPECT_TRUE(model.storedToken().isEmpty());
}

TEST_F(GitTokenSectionTest, the_section_shows_the_stored_token_its_summary_and_never_logs_it)
{
    const QString token = QStringLiteral("github_pat_neverlogged0123456789");
    settings.setGithubToken(token);
    vantle::test::TestTheme theme;
    capturedLog.clear();
    // The handler is in place before the section is built and stays until the inner block has
    // destroyed it, so messages from its whole life are captured.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    {
        GitHubTokenSection section(settings, theme);
        section.show();
        settle();
        EXPECT_EQ(section.tokenField()->text(), token) << "the field starts with the stored token";
        EXPECT_EQ(section.tokenField()->echoMode(), QLineEdit::Password);
        QTest::mouseClick(section.revealButton(), Qt::LeftButton);
        EXPECT_EQ(section.tokenField()->echoMode(), QLineEdit::Normal);
        // The storage label can reach the summary later than the token does, so the end of the
        // text is waited for before its start is checked.
        ASSERT_TRUE(waitUntil([&] { return section.summaryLabel()->text().endsWith(QStringLiteral("Keychain")); }))
            << section.summaryLabel()->text().toStdString();
        EXPECT_TRUE(section.summaryLabel()->text().startsWith(QStringLiteral("github_pat… · 32 chars · fine-grained")));
        EXPECT_TRUE(section.removeButton()->isVisible());

        section.tokenField()->clear();
        // The extra character makes this a new token to save, while the part searched for in the
        // log stays the same.
        QTest::keyClicks(section.tokenField(), token + QStringLiteral("x"));
        // Remove is clicked before the save has been answered. Both answers are awaited, and the
        // later request has to win, leaving nothing stored.
        andAwait(
            [&] {
                QTest::mouseClick(section.saveButton(), Qt::LeftButton);
                QTest::mouseClick(section.removeButton(), Qt::LeftButton);
            },
            2);
        EXPECT_EQ(section.summaryLabel()->text(), QStringLiteral("none"));
        EXPECT_FALSE(section.removeButton()->isVisible());
        EXPECT_TRUE(section.tokenField()->text().isEmpty());
    }
    qInstallMessageHandler(previous);
    // Searching for the middle of the token also catches a partly logged one, while the shortened
    // prefix from the summary would not count.
    for (const QString &line : std::as_const(capturedLog))
        EXPECT_FALSE(line.contains(QStringLiteral("neverlogged"))) << "a log line holds the token";
}

TEST_F(GitTokenSectionTest, name_and_email_are_stored_on_every_keystroke)
{
    vantle::test::TestTheme theme;
    GitHubTokenSection section(settings, theme);
    QTest::keyClicks(section.nameField(), QStringLiteral("Ada"));
    EXPECT_EQ(settings.gitName(), QStringLiteral("Ada"));
    QTest::keyClicks(section.emailField(), QStringLiteral("ada@example.org"));
    // A second store over its own defaults object reads the value back, which shows that it was
    // persisted and not just held in `settings`.
    UserDefaults restartedDefaults;
    EXPECT_EQ(SettingsStore(restartedDefaults).gitEmail(), QStringLiteral("ada@example.org"))
        << "a restarted store reads it";
}

} // namespace
