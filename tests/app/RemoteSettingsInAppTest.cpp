/*
 * Shows the settings view on its laptop page with a relay session and host already stored, waits
 * until the page reports the connection, then saves a picture in each theme. The view is built
 * from the test's own stores and services, without the main window. The session and the host are
 * stored before the services and the view are made, and at the end the sync stops before they are
 * cleared.
 */
#include "accounts/AccountStore.h"
#include "accounts/UsageStore.h"
#include "app/AppSettingsPages.h"
#include "config/AccountScope.h"
#include "config/RelaySession.h"
#include "config/SettingsStore.h"
#include "remote-screen/RemoteSettingsView.h"
#include "remote/RemoteSync.h"
#include "settings/SettingsView.h"
#include "support/FakeCompanion.h"
#include "support/FakeRelay.h"
#include "support/Screenshot.h"
#include "support/TestServices.h"
#include "support/Wait.h"
#include "theme/ThemeStore.h"
#include "support/TestSettings.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace vantle::test {
namespace {

// The settings window of the program opens the laptop page from its
// "Remote (laptop)" destination, on the program's mirror.
TEST(RemoteSettingsInApp, the_remote_laptop_destination_opens_the_laptop_page_in_both_themes)
{
    AccountScope accountScope;
    ThemeStore themeStore(accountScope);
    vantle::test::TestSettings stored;
    FakeCompanion companion;
    FakeRelay relay;
    ASSERT_TRUE(companion.listen());
    ASSERT_TRUE(relay.listen());
    relay.addAccount(u"me@example.com"_qs, u"password1"_qs);
    relay.addHost({u"H1"_qs, u"Laptop"_qs, u"~/code/app"_qs, &companion});
    // The token comes straight from the fake relay, so no login runs and the account's password is
    // not typed.
    ASSERT_TRUE(saveRelaySession(relay.url().toString(), u"me@example.com"_qs, FakeRelay::tokenFor(u"me@example.com"_qs)));
    // The id must match the host added to the relay above, H1, for the connection to reach the
    // companion.
    selectRelayHost(u"H1"_qs, u"Laptop"_qs, u"~/code/app"_qs);

    TestServices services;
    UsageStore usage{accountScope};
    AccountStore account{accountScope};
    SettingsView view(stored.settings, themeStore, usage, account, appSettingsPages(nullptr, &services));
    view.resize(820, 900);
    view.show();
    view.open(SettingsPageId::remoteLaptop);
    auto *page = qobject_cast<RemoteSettingsView *>(view.currentPage());
    ASSERT_NE(page, nullptr);
    // The connection is made over sockets while events run, so the texts are waited for and not
    // read at once.
    EXPECT_TRUE(waitUntil([&] { return page->statusTitle()->text() == u"Connected via relay"_qs; }));
    EXPECT_TRUE(waitUntil([&] { return page->statusDetail()->text().startsWith(FakeCompanion::hostName()); }));
    // Asks whether the button is hidden within the page, whatever the state of the windows around
    // it.
    EXPECT_TRUE(page->disconnectButton()->isVisibleTo(page));
    for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        themeStore.setTheme(theme);
        // Delivers the events posted by the theme change, then handles the rest, so that the
        // picture shows the new theme.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(view, u"remote-settings-in-app-"_qs
                                             + (theme == AppTheme::light ? u"light"_qs : u"dark"_qs)));
    }
    themeStore.setTheme(AppTheme::matrix);
    services.remoteSync().stop();
    clearRelaySession();
    disconnectRemote();
}

} // namespace
} // namespace vantle::test
