/*
 * Shows the account screens one after another in both themes and compares a pixel near the corner
 * of each picture with the theme's background colour. The screens share one account store and one
 * theme store, so their order matters: the signed-out screens come first, then a session with a
 * local relay is saved and loaded for the signed-in ones. The session is cleared at the end.
 */
#include "accounts/AccountStore.h"
#include "accounts/UsageStore.h"
#include "config/AccountScope.h"
#include "config/RelaySession.h"
#include "config/SettingsStore.h"
#include "remote-screen/ChangeEmailSheet.h"
#include "remote-screen/LoginSheet.h"
#include "remote-screen/LoginView.h"
#include "remote-screen/ProfileSheet.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include "support/LocalHttpServer.h"
#include "support/RelayReply.h"
#include "support/Screenshot.h"
#include "support/TestSettings.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

using vantle::test::saveScreenshot;

namespace {

// Each screen in the dark default theme and the light one: its background is
// the theme's, and the picture is kept for a look by eye when wanted.
void expectThemedShots(QWidget &widget, ThemeStore &themeStore, const QString &name)
{
    // The file name follows the theme, as in "account-sign-in-dark" and "account-sign-in-light".
    for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        themeStore.setTheme(theme);
        // Lets events queued by the theme change reach the widget before its picture is taken.
        QCoreApplication::processEvents();
        const QImage shot = widget.grab().toImage();
        // Leaves only this helper, so the calling test goes on with its next screen.
        ASSERT_FALSE(shot.isNull());
        const QString file = QStringLiteral("account-") + name
                             + (theme == AppTheme::light ? QStringLiteral("-light") : QStringLiteral("-dark"));
        EXPECT_TRUE(saveScreenshot(shot, file));
        const QColor background = Color::fromHex(themeStore.palette().background);
        // Three pixels in from the bottom right, to stay off the outermost edge; a picture 900 by
        // 700 is read at 897, 697.
        const QColor corner = shot.pixelColor(shot.width() - 3, shot.height() - 3);
        // Lightness runs from 0 to 255. A difference below 40 allows for small shifts in colour
        // but still tells a dark background from a light one.
        EXPECT_LT(std::abs(corner.lightness() - background.lightness()), 40) << file.toStdString();
    }
    // Each screen starts from the dark theme again, whatever was drawn before it.
    themeStore.setTheme(AppTheme::matrix);
}

} // namespace

TEST(AccountScreensLookTest, sign_in_change_email_and_profile_in_both_themes)
{
    AccountScope accountScope;
    ThemeStore themeStore(accountScope);
    vantle::test::TestSettings stored;
    AccountStore account{accountScope};
    account.reloadForTesting();
    LoginView root(account, themeStore);
    root.resize(900, 700);
    root.show();
    expectThemedShots(root, themeStore, QStringLiteral("sign-in"));

    LoginSheet login(account, themeStore);
    login.show();
    expectThemedShots(login, themeStore, QStringLiteral("sign-in-sheet"));

    UsageStore usage{accountScope};
    // Built before any session is saved, so it shows the profile of a guest.
    ProfileSheet guest(account, stored.settings, themeStore, usage);
    guest.show();
    expectThemedShots(guest, themeStore, QStringLiteral("profile-guest"));

    vantle::test::LocalHttpServer relay;
    ASSERT_TRUE(relay.listen());
    // The same reply answers any request the signed-in screens may send.
    relay.setReply(vantle::test::relayReply(200, R"({"verified":false})"));
    // The session has to be saved before the reload below, which is what makes the account store
    // pick it up.
    ASSERT_TRUE(saveRelaySession(relay.url().toString(), QStringLiteral("ann@example.org"), QStringLiteral("t")));
    account.reloadForTesting();
    ProfileSheet signedIn(account, stored.settings, themeStore, usage);
    signedIn.show();
    expectThemedShots(signedIn, themeStore, QStringLiteral("profile-signed-in"));

    ChangeEmailSheet change(account, themeStore);
    change.show();
    expectThemedShots(change, themeStore, QStringLiteral("change-email"));
    // Clearing comes before the reload, so that the store does not read the session back in.
    clearRelaySession();
    account.reloadForTesting();
}
