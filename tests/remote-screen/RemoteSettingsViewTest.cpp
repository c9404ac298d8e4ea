/*
 * Exercises the laptop connection page from stored settings to visible sections, with a fake relay
 * and a fake companion answering on loopback. Tests write a connection into the settings and
 * secret store, open the page, and then act through its widgets, found by object name. The page
 * works out its sections and status line from what is stored and from later answers, so sections
 * are often checked at once while the status is awaited. The last test repeats the main actions
 * with a keychain that answers slowly and measures how long the window stalls. The stored
 * connection outlives the page, so it is cleared after a test and between the steps of the last
 * one.
 */
#include "chrome/SecretField.h"
#include "chrome/SettingsPalette.h"
#include "config/RelaySession.h"
#include "platform/UserDefaults.h"
#include "project/ProjectStore.h"
#include "remote-screen/RemoteSettingsView.h"
#include "remote/RemoteSettingsModel.h"
#include "remote/RemoteSync.h"
#include "secrets/SecretStore.h"
#include "support/FakeCompanion.h"
#include "support/FakeRelay.h"
#include "support/Screenshot.h"
#include "support/SettingsKeychain.h"
#include "support/SlowKeychainInUse.h"
#include "support/SlowSecretService.h"
#include "support/TempProject.h"
#include "support/TestTheme.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"
#include "support/WindowGapProbe.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace vantle::test {
namespace {

using namespace std::chrono_literals;

// These texts are compared with what the page shows, so they have to match its wording exactly.
// The laptops heading contains the email, so the two constants must change together.
const QString kPageEmail = u"me@example.com"_qs;
const QString kPageStatus = u"Status"_qs;
const QString kPageActive = u"Active connection"_qs;
const QString kPageSimulator = u"iOS Simulator"_qs;
const QString kPageLaptops = u"Your laptops · signed in as me@example.com"_qs;

// The laptop page offscreen, on a mirror of its own, against a fake relay
// and a fake companion on loopback.
class RemoteSettingsViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(companion.listen());
        ASSERT_TRUE(relay.listen());
        relay.addAccount(kPageEmail, u"password1"_qs);
        // A short interval between passes keeps the tests that wait for a sync brief.
        mirror.setInterval(150ms);
    }
    void TearDown() override
    {
        // The order matters: the page uses the mirror, so it goes first, then the mirror is
        // stopped and given time to finish a running pass. Only after that is the stored
        // connection removed, so no pass loses its address or token halfway.
        view.reset();
        mirror.stop();
        EXPECT_TRUE(waitUntil([this] { return mirror.isIdle(); }));
        clearRelaySession();
        disconnectRemote();
        UserDefaults::standard().remove(QString::fromLatin1(RelayKeys::RemoteWatch));
        theme.setTheme(AppTheme::matrix);
    }
    // Builds a new page on the shared mirror and replaces a page opened before, so child pointers
    // from the old one must not be kept. The events are processed once so that layout and showing
    // are done before the caller looks; answers from the network may still be on their way.
    RemoteSettingsView &openPage()
    {
        view = std::make_unique<RemoteSettingsView>(mirror);
        view->setPalette(settingsPalette(theme.palette()));
        view->resize(720, 1000);
        view->show();
        QCoreApplication::processEvents();
        return *view;
    }
    // Stores a session directly, with the token the fake relay accepts for this account, so no
    // password form is involved. Tests call it before openPage() to have the page start signed in.
    void signIn()
    {
        ASSERT_TRUE(saveRelaySession(relay.url().toString(), kPageEmail, FakeRelay::tokenFor(kPageEmail)));
    }
    // Both entries lead to the same companion, so whichever laptop is chosen, the host name in the
    // answer is the same.
    void addLaptops()
    {
        relay.addHost({u"H1"_qs, u"Laptop"_qs, u"~/code/app"_qs, &companion});
        relay.addHost({u"H2"_qs, u"Desk"_qs, u"~/desk"_qs, &companion});
    }
    // Both themes: the page's background is the theme's, and the picture is
    // kept in /tmp for a look by eye.
    void expectThemedShots(const QString &name)
    {
        for (AppTheme look : {AppTheme::matrix, AppTheme::light}) {
            theme.setTheme(look);
            view->setPalette(settingsPalette(theme.palette()));
            // Posted events are delivered explicitly before the picture is taken, so that style
            // and layout updates caused by the new palette are already in it.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            const QImage shot = view->grab().toImage();
            const QString file = u"remote-settings-"_qs + name + (look == AppTheme::light ? u"-light"_qs : u"-dark"_qs);
            EXPECT_TRUE(saveScreenshot(shot, file));
            const QColor background = Color::fromHex(theme.palette().background);
            // A pixel three in from the bottom right corner stands for the page's background. Its
            // lightness, on a scale of 0 to 255, may differ from the theme's by at most 39: for a
            // background of 20, a corner of 59 passes and one of 60 fails. That is loose enough
            // for blending but tells a dark page from a light one.
            const QColor corner = shot.pixelColor(shot.width() - 3, shot.height() - 3);
            EXPECT_LT(std::abs(corner.lightness() - background.lightness()), 40) << file.toStdString();
        }
    }
    // Looks up a widget by object name and type in the open page. It returns null when either does
    // not match, and it needs openPage() to have run first.
    template<typename T>
    T *child(const char *name) const
    {
        return view->findChild<T *>(QString::fromLatin1(name));
    }

    FakeCompanion companion;
    FakeRelay relay;
    RemoteSync mirror;
    TestTheme theme;
    std::unique_ptr<RemoteSettingsView> view;
};

TEST_F(RemoteSettingsViewTest, nothing_stored_shows_the_sign_in_form_with_its_buttons_held_back)
{
    RemoteSettingsView &page = openPage();
    EXPECT_EQ(page.visibleSections(), (QStringList{kPageStatus, u"Sign in to the relay"_qs, QString()}));
    EXPECT_EQ(page.statusTitle()->text(), u"Not connected"_qs);
    EXPECT_EQ(page.statusIcon()->property("symbol").toString(), u"bolt.slash"_qs);
    auto *signInButton = child<QPushButton>("relaySignIn");
    EXPECT_FALSE(signInButton->isEnabled());
    QTest::keyClicks(child<QLineEdit>("relayURL"), relay.url().toString());
    QTest::keyClicks(child<QLineEdit>("accountEmail"), kPageEmail);
    // Seven characters keep the button disabled although the address and email are filled in. The
    // two typed next complete "password1", nine characters, and enable it, so the shortest
    // accepted password has eight or nine.
    QTest::keyClicks(child<SecretField>("relayPassword")->lineEdit(), u"passwor"_qs);
    EXPECT_FALSE(signInButton->isEnabled());
    QTest::keyClicks(child<SecretField>("relayPassword")->lineEdit(), u"d1"_qs);
    EXPECT_TRUE(signInButton->isEnabled());
    expectThemedShots(u"sign-in"_qs);

    // The tunnel form is one click away and stores nothing.
    QTest::mouseClick(child<QPushButton>("methodDirect"), Qt::LeftButton);
    EXPECT_EQ(page.visibleSections(), (QStringList{kPageStatus, u"Connect to a tunnel"_qs, QString()}));
    EXPECT_FALSE(currentRemoteMethod().has_value());
}

TEST_F(RemoteSettingsViewTest, sections_follow_the_stored_connection)
{
    signIn();
    RemoteSettingsView &page = openPage();
    EXPECT_EQ(page.visibleSections(), (QStringList{kPageStatus, kPageLaptops, QString()}));
    // isVisibleTo() asks whether the widget would show if the page does, so the answer does not
    // depend on the state of the window itself.
    EXPECT_TRUE(child<QLabel>("noLaptops")->isVisibleTo(view.get()));
    EXPECT_TRUE(waitUntil([&] { return page.statusTitle()->text() == u"Signed in — pick a laptop"_qs; }));
    EXPECT_EQ(page.statusIcon()->property("symbol").toString(), u"person.crop.circle.badge.checkmark"_qs);

    addLaptops();
    // The laptops were added to the relay after the page had opened, so the list is fetched again.
    // Waiting for it makes sure the rows exist before they are counted and clicked.
    QCoro::waitFor(page.model().refreshHosts());
    ASSERT_EQ(page.hostRows().size(), 2);
    EXPECT_FALSE(child<QLabel>("noLaptops")->isVisibleTo(view.get()));
    QTest::mouseClick(page.hostRows().at(0), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return page.statusTitle()->text() == u"Connected via relay"_qs; }));
    EXPECT_EQ(page.visibleSections(), (QStringList{kPageStatus, kPageActive, kPageSimulator, kPageLaptops, QString()}));
    // The chosen laptop's row carries the filled icon, the other the plain circle.
    ASSERT_EQ(page.hostRows().size(), 2);
    EXPECT_EQ(RemoteSettingsView::hostRowSymbol(page.hostRows().at(0)), u"largecircle.fill.circle"_qs);
    EXPECT_EQ(RemoteSettingsView::hostRowSymbol(page.hostRows().at(1)), u"circle"_qs);
    EXPECT_TRUE(waitUntil([&] { return page.statusDetail()->text().startsWith(FakeCompanion::hostName()); }));
    expectThemedShots(u"connected"_qs);

    // The tunnel form below a chosen relay laptop keeps the connection's sections.
    QTest::mouseClick(child<QPushButton>("methodDirect"), Qt::LeftButton);
    EXPECT_EQ(page.visibleSections(), (QStringList{kPageStatus, kPageActive, kPageSimulator, u"Connect to a tunnel"_qs, QString()}));
}

TEST_F(RemoteSettingsViewTest, disconnect_forgets_the_laptop_and_keeps_the_relay_sign_in)
{
    signIn();
    addLaptops();
    // The laptop is chosen in the stored settings before the page opens, so the page starts out
    // connected and offers its disconnect button without a click on a row.
    selectRelayHost(u"H1"_qs, u"Laptop"_qs, u"~/code/app"_qs);
    RemoteSettingsView &page = openPage();
    ASSERT_TRUE(page.disconnectButton()->isVisibleTo(view.get()));

    QTest::mouseClick(page.disconnectButton(), Qt::LeftButton);

    // Disconnecting drops the chosen laptop but not the session, so the page falls back to the
    // list of laptops and not to the sign-in form.
    EXPECT_TRUE(isRelaySignedIn());
    EXPECT_FALSE(hasRelayHost());
    EXPECT_TRUE(waitUntil([&] { return page.statusTitle()->text() == u"Signed in — pick a laptop"_qs; }));
    EXPECT_EQ(page.visibleSections(), (QStringList{kPageStatus, kPageLaptops, QString()}));
}

TEST_F(RemoteSettingsViewTest, progress_line_counts_and_times_the_passes)
{
    const QDateTime ended(QDate(2026, 3, 4), QTime(13, 5, 9));
    const QString shown = RemoteSettingsView::progressText(0, ended, 2, 0);
    EXPECT_TRUE(shown.startsWith(u"Last sync "_qs)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(u" · 2 up, 0 down"_qs)) << shown.toStdString();
    // Only minutes and seconds are compared, because the hour depends on the locale: 13:05:09 may
    // read "13:05:09" or "1:05:09 PM", and both contain "05:09".
    EXPECT_TRUE(shown.contains(u"05:09"_qs)) << "the time has its seconds: " << shown.toStdString();
    EXPECT_FALSE(shown.contains(u"2026"_qs)) << "and no date";
    // Files in progress win over a finished pass: with a count of 1 the end time and the totals
    // are ignored. The end time is used only at a count of 0, and without one the line says it is
    // waiting.
    EXPECT_EQ(RemoteSettingsView::progressText(1, ended, 2, 0), u"Syncing 1 file…"_qs);
    EXPECT_EQ(RemoteSettingsView::progressText(2, std::nullopt, 0, 0), u"Syncing 2 files…"_qs);
    EXPECT_EQ(RemoteSettingsView::progressText(0, std::nullopt, 0, 0), u"Waiting for the first pass…"_qs);

    TempProject project;
    vantle::test::TestProjectStore projectStore;
    // The project with its two files is set up before the watch starts, so the first pass has
    // exactly two files to send, which is where "2 up, 0 down" comes from below.
    projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    project.write(u"a.txt"_qs, "a");
    project.write(u"b.txt"_qs, "b");
    UserDefaults::standard().setValue(QString::fromLatin1(RelayKeys::RemoteUrl), companion.url().toString());
    ASSERT_TRUE(writeSecret(FakeCompanion::token(), QString::fromLatin1(RelayKeys::RemoteToken)));
    RemoteSettingsView &page = openPage();
    EXPECT_EQ(page.visibleSections(), (QStringList{kPageStatus, kPageActive, kPageSimulator, u"Connect to a tunnel"_qs, QString()}));
    EXPECT_EQ(page.progressLabel()->text(), u"Waiting for the first pass…"_qs);

    // Turning the watch on starts the page's mirror.
    child<QAbstractButton>("autoSyncWatch")->click();
    EXPECT_TRUE(isRemoteWatchOn());
    EXPECT_TRUE(mirror.running());
    ASSERT_TRUE(waitUntil([&] { return mirror.lastPassEnded().has_value(); }, 20000));
    // The expected text is built from the mirror's own end time, since the test cannot know the
    // clock time at which the pass finished.
    EXPECT_EQ(page.progressLabel()->text(),
              RemoteSettingsView::progressText(0, mirror.lastPassEnded(), 2, 0));
    EXPECT_FALSE(page.mirrorErrorLabel()->isVisibleTo(view.get()));
    expectThemedShots(u"tunnel-watching"_qs);

    // With the watch off, neither the line nor the mirror's error shows.
    child<QAbstractButton>("autoSyncWatch")->click();
    EXPECT_FALSE(isRemoteWatchOn());
    EXPECT_FALSE(page.progressLabel()->isVisibleTo(view.get()));
}

// Each step of the page as a user takes it, while the keychain takes two
// seconds for every answer: the window never waits on it, and the page shows
// the connection the keychain held once it has answered.
TEST_F(RemoteSettingsViewTest, a_slow_keychain_never_holds_the_window_on_the_laptop_page)
{
    addLaptops();
    // The laptops are added first, and the slow service is in place before a step stores anything,
    // so the pages below work against the delayed keychain.
    SlowSecretService slow(2000ms);
    ASSERT_TRUE(slow.isReady());
    const SlowKeychainInUse inUse(slow);
    SettingsKeychain *keychain = inUse.notes.get();
    // Builds a condition for waitUntil: the status title has to match and the model must have
    // finished its work. The inner lambda copies the title, because it is called after titled()
    // has returned.
    const auto titled = [](const QString &title) {
        return [title](RemoteSettingsView &page) {
            return page.statusTitle()->text() == title && !page.model().busy();
        };
    };
    const auto relayLaptop = [this] {
        signIn();
        selectRelayHost(u"H1"_qs, u"Laptop"_qs, u"~/code/app"_qs);
    };
    const auto reached = [](RemoteSettingsView &page) {
        return page.statusDetail()->text().startsWith(FakeCompanion::hostName());
    };
    const auto anyState = [](RemoteSettingsView &) { return true; };
    // One user action with its surroundings: what to store beforehand, when the opened page counts
    // as ready, what to do, and how to tell that it is finished. The sections are compared once
    // done is true.
    struct Step
    {
        const char *name;
        std::function<void()> stored;
        // None: the step is opening the page.
        std::function<void(RemoteSettingsView &)> act;
        // The page as its own first read and ping leave it, before the step.
        std::function<bool(RemoteSettingsView &)> settled;
        std::function<bool(RemoteSettingsView &)> done;
        QStringList sections;
    };
    // The title alone is not enough, because the detail line gets the host name only from the
    // companion's answer. Requiring both means the connection was really tried.
    const auto connectedViaRelay = [&](RemoteSettingsView &page) {
        return titled(u"Connected via relay"_qs)(page) && reached(page);
    };
    const auto connectedByTunnel = [&](RemoteSettingsView &page) {
        return titled(u"Connected (tunnel)"_qs)(page) && reached(page);
    };
    const Step steps[] = {
        {"opening the page on a relay laptop", relayLaptop, nullptr, anyState, connectedViaRelay,
         {kPageStatus, kPageActive, kPageSimulator, kPageLaptops, QString()}},
        {"disconnecting the laptop", relayLaptop,
         [](RemoteSettingsView &page) { QTest::mouseClick(page.disconnectButton(), Qt::LeftButton); },
         connectedViaRelay, titled(u"Signed in — pick a laptop"_qs), {kPageStatus, kPageLaptops, QString()}},
        // Signed in to the relay, and connected through a tunnel.
        {"signing out of the relay",
         [this] {
             signIn();
             UserDefaults::standard().setValue(QString::fromLatin1(RelayKeys::RemoteUrl), companion.url().toString());
             ASSERT_TRUE(writeSecret(FakeCompanion::token(), QString::fromLatin1(RelayKeys::RemoteToken)));
         },
         [this](RemoteSettingsView &) {
             QTest::mouseClick(child<QPushButton>("methodRelay"), Qt::LeftButton);
             QTest::mouseClick(child<QPushButton>("relaySignOut"), Qt::LeftButton);
         },
         connectedByTunnel,
         [&](RemoteSettingsView &page) {
             // The tunnel is connected before the click as well, so that condition alone would end
             // the wait at once. The sign-in section appears only after the sign-out and marks the
             // real end of the step.
             return connectedByTunnel(page) && page.visibleSections().contains(u"Sign in to the relay"_qs);
         },
         {kPageStatus, kPageActive, kPageSimulator, u"Sign in to the relay"_qs, QString()}},
        {"connecting to a tunnel", [] {},
         [this](RemoteSettingsView &) {
             QTest::mouseClick(child<QPushButton>("methodDirect"), Qt::LeftButton);
             QTest::keyClicks(child<QLineEdit>("directURL"), companion.url().toString());
             QTest::keyClicks(child<SecretField>("directToken")->lineEdit(), FakeCompanion::token());
             QTest::mouseClick(child<QPushButton>("connectDirect"), Qt::LeftButton);
         },
         anyState,
         connectedByTunnel, {kPageStatus, kPageActive, kPageSimulator, u"Connect to a tunnel"_qs, QString()}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // The old page is removed before the settings are cleared, and the next step starts with
        // no session and no tunnel, whatever the previous one left behind.
        view.reset();
        clearRelaySession();
        disconnectRemote();
        step.stored();
        // For a step that acts on an open page, opening it and waiting for it to settle happen
        // before the measurement. Otherwise the keychain reads and the delays of opening would
        // count against the action. When opening is the step itself, this part is skipped and
        // settled is not consulted.
        if (step.act) {
            openPage();
            ASSERT_TRUE(waitUntil([&] { return step.settled(*view); }, 30000));
        }
        // Forgets the reads made so far, so the check below covers only the step itself.
        keychain->clearReads();
        // The probe starts right before the action and stays alive through the wait, so its
        // longest gap includes the click as well as the handling of the late answers.
        WindowGapProbe probe;
        if (step.act)
            step.act(*view);
        else
            openPage();
        // Thirty seconds leave room for several keychain answers of two seconds in a row.
        ASSERT_TRUE(waitUntil([&] { return step.done(*view); }, 30000));

        EXPECT_LT(probe.longestMs(), slow.longestWindowGapMs()) << "the window's longest gap, in ms";
        // The gap check could miss a quick read on the window's thread, so the keychain's own
        // notes are checked as well: the list of such reads has to be empty.
        EXPECT_EQ(keychain->readsOnWindowThread(), QStringList());
        EXPECT_EQ(view->visibleSections(), step.sections);
    }
}

} // namespace
} // namespace vantle::test
