/*
 * Builds the real About page from fixed facts and checks its headings, the way its values are
 * drawn, and where its secret reads happen. The facts come from sample(), while the companion
 * section depends on the tunnel address and token that a test stores beforehand. Those stores
 * outlive a test, so the fixture clears them afterwards. The last test opens the page together
 * with the software update model over a slow keychain and watches both the window thread and the
 * list of reads.
 */
#include "chrome/SettingsForm.h"
#include "config/RelaySession.h"
#include "diagnostics-screen/AboutView.h"
#include "platform/UserDefaults.h"
#include "chrome/SettingsGroup.h"
#include "diagnostics/SoftwareUpdateModel.h"
#include "secrets/SecretStore.h"
#include "support/SettingsKeychain.h"
#include "support/SlowKeychainInUse.h"
#include "support/SlowSecretService.h"
#include "support/Wait.h"
#include "support/WindowGapProbe.h"

#include <QApplication>
#include <QLabel>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// The 200 extra letters make the kernel value too long for its row, and the tags in the device
// name show whether markup is drawn as text. The system's name serves as the label of its row,
// which is why tests look up "Debian GNU/Linux 12" as a key.
AboutInfo sample()
{
    return {QStringLiteral("1.4 (?)"), QStringLiteral("com.quorin.vantleagent.mac"), QStringLiteral("Debian GNU/Linux 12"),
            QStringLiteral("kernel 6.1.0-18-amd64 ") + QString(200, u'x'), QStringLiteral("<b>host</b>"), QString()};
}

QStringList headers(const AboutView &view)
{
    QStringList shown;
    for (SettingsGroup *section : view.form()->sections())
        shown.append(view.form()->headerOf(section)->text());
    return shown;
}

class AboutViewTest : public ::testing::Test
{
protected:
    // Without this, a stored address and token would give the next test's page a companion
    // section.
    void TearDown() override
    {
        clearRelaySession();
        disconnectRemote();
    }
};

TEST_F(AboutViewTest, three_sections_without_a_laptop_and_four_with_one)
{
    const AboutView alone(sample());
    EXPECT_EQ(headers(alone), (QStringList{"VantleAgent", "This Device", "About"}));
    EXPECT_EQ(alone.value(QStringLiteral("Version")), QStringLiteral("1.4 (?)"));
    // The first 21 characters are exactly the kernel text; the padding after them is left out of
    // the comparison.
    EXPECT_EQ(alone.value(QStringLiteral("Debian GNU/Linux 12")).left(21), QStringLiteral("kernel 6.1.0-18-amd64"));
    EXPECT_EQ(alone.value(QStringLiteral("Website")), QString::fromLatin1(AboutInfo::Website));

    // The companion needs both the address and the token. The view above was built before either
    // was stored, so a new one is made to see them.
    UserDefaults::standard().setValue(QString::fromLatin1(RelayKeys::RemoteUrl), QStringLiteral("https://t.example"));
    writeSecret(QStringLiteral("tok"), QString::fromLatin1(RelayKeys::RemoteToken));
    const AboutView connected(sample());
    EXPECT_EQ(headers(connected), (QStringList{"VantleAgent", "This Device", "Connected Companion", "About"}));
    EXPECT_EQ(connected.value(QStringLiteral("Host")), QStringLiteral("—"));
    EXPECT_EQ(connected.value(QStringLiteral("Transport")), QStringLiteral("Direct"));
}

TEST_F(AboutViewTest, values_are_plain_text_on_one_line_shrunk_then_cut)
{
    AboutView view(sample());
    // The width is fixed so that the long value can't fit, and the events are processed so that
    // the layout has been applied before the label is read.
    view.resize(520, 700);
    view.show();
    QApplication::processEvents();
    const QWidget *row = view.findChild<QWidget *>(QStringLiteral("info:Debian GNU/Linux 12"));
    ASSERT_NE(row, nullptr);
    const auto *value = row->findChild<QLabel *>(QStringLiteral("value"));
    EXPECT_TRUE(value->text().endsWith(QStringLiteral("…")));
    EXPECT_FALSE(value->text().contains(u'\n'));
    // The font may shrink but not grow; an equal size passes too.
    EXPECT_LE(value->font().pointSizeF(), value->parentWidget()->font().pointSizeF());
    const auto *name = view.findChild<QWidget *>(QStringLiteral("info:Name"))->findChild<QLabel *>("value");
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text(), QStringLiteral("<b>host</b>"));
    // A tooltip has no text format to set and Qt guesses whether it is markup, so the tags have to
    // arrive escaped inside a paragraph.
    EXPECT_EQ(name->toolTip(), QStringLiteral("<p>&lt;b&gt;host&lt;/b&gt;</p>"));
    EXPECT_EQ(view.value(QStringLiteral("Name")), QStringLiteral("<b>host</b>"));
}

// The About page and the software update page open at once while the
// keychain takes two seconds for every answer; once it has answered, a
// tunnel whose token is gone is no connected companion.
TEST_F(AboutViewTest, a_slow_keychain_never_holds_the_window_while_the_companion_shows)
{
    vantle::test::SlowSecretService slow(std::chrono::milliseconds(2000));
    ASSERT_TRUE(slow.isReady());
    const vantle::test::SlowKeychainInUse inUse(slow);
    SettingsKeychain *keychain = inUse.notes.get();
    UserDefaults::standard().setValue(QString::fromLatin1(RelayKeys::RemoteUrl), QStringLiteral("https://t.example"));
    // The address stays stored in both rounds, so the token alone decides between them.
    const struct
    {
        bool tokenKept;
        const char *subtitle;
    } cases[] = {{true, "Connected: https://t.example"}, {false, "Companion not connected"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.subtitle);
        if (c.tokenKept)
            ASSERT_TRUE(writeSecret(QStringLiteral("tok"), QString::fromLatin1(RelayKeys::RemoteToken)));
        else
            ASSERT_TRUE(deleteSecret(QString::fromLatin1(RelayKeys::RemoteToken)));
        // Storing or deleting the token may touch the keychain as well, so the list is emptied to
        // hold just the reads that follow.
        keychain->clearReads();

        // Made before the page and the model, so that time spent in their constructors counts
        // towards the longest gap.
        vantle::test::WindowGapProbe probe;
        const AboutView about(sample());
        SoftwareUpdateModel update(QStringLiteral("1.4"), {}, {});
        const QStringList companionReads{QString::fromLatin1(RelayKeys::RemoteToken),
                                         QString::fromLatin1(RelayKeys::RemoteToken)};
        // Reads on either thread end this wait, so one made on the window thread fails the check
        // below instead of running into the time out.
        ASSERT_TRUE(vantle::test::waitUntil(
            [&] { return keychain->readsElsewhere().size() + keychain->readsOnWindowThread().size() >= 2; }, 30000));
        ASSERT_TRUE(vantle::test::waitUntil(
            [&] { return update.companionSubtitle() == QString::fromLatin1(c.subtitle); }, 30000));
        SettingsGroup *laptop = about.form()->sections().at(2);
        // With the token kept this waits until the section is not hidden, without it until it is.
        // The page itself is never shown, so isVisible() would be false in both rounds; isHidden()
        // reflects the section's own state.
        ASSERT_TRUE(vantle::test::waitUntil([&] { return laptop->isHidden() != c.tokenKept; }, 30000));

        EXPECT_LT(probe.longestMs(), slow.longestWindowGapMs()) << "the window's longest gap, in ms";
        EXPECT_EQ(keychain->readsOnWindowThread(), QStringList());
        EXPECT_EQ(keychain->readsElsewhere(), companionReads);
    }
}

} // namespace
