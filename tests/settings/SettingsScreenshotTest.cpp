/*
 * Renders the settings window in chosen states and saves each one as an image. Both tests fill the
 * stores first, build a view over them, then step through a small table of pages: open the page,
 * let its layout settle, save the picture. The first test repeats this for two themes with git
 * details set, and the second shows a signed-in account with a photo. What they put into the
 * settings token, the relay session and the profile photo is removed at the end.
 */
#include "accounts/AccountStore.h"
#include "accounts/UsageStore.h"
#include "bridges-screen/GitHubTokenSection.h"
#include "config/AccountScope.h"
#include "config/RelaySession.h"
#include "config/SettingsStore.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsStatusText.h"
#include "settings/SettingsView.h"
#include "support/Screenshot.h"
#include "support/Wait.h"
#include "theme/ThemeStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QDir>
#include <QLabel>
#include <gtest/gtest.h>

using vantle::test::saveScreenshot;

using vantle::test::screenshotFolder;
namespace {

// Pictures of the list, the Appearance page and the Connections page in a
// dark and a light theme, for a person to look at. Runs only when
// VANTLE_SCREENSHOT_DIR names a folder for them.
TEST(SettingsScreenshots, list_appearance_and_git_section_in_dark_and_light)
{
    if (screenshotFolder().isEmpty())
        GTEST_SKIP() << "set VANTLE_SCREENSHOT_DIR to take the pictures";
    UserDefaults settingsDefaults;
    SettingsStore settings{settingsDefaults};
    settings.setGitName(QStringLiteral("Ada Lovelace"));
    settings.setGithubToken(QStringLiteral("github_pat_11EXAMPLE0000000000000000"));
    AccountScope accountScope;
    ThemeStore theme(accountScope);
    UsageStore usage{accountScope};
    for (AppTheme look : {AppTheme::matrix, AppTheme::light}) {
        // Set before the view is built, so each round's window starts out in the theme being
        // pictured.
        theme.setTheme(look);
        AccountStore account{accountScope};
        SettingsView view(settings, theme, usage, account, {});
        view.resize(900, 900);
        view.show();
        const QString name = rawValue(look);
        // An empty optional stands for the list itself: nothing is opened before that picture and
        // nothing popped after it. The second value becomes part of the file name.
        for (auto [page, file] : {std::pair{std::optional<SettingsPageId>(), "list"},
                                  {std::optional(SettingsPageId::appearance), "appearance"},
                                  {std::optional(SettingsPageId::connections), "git"}}) {
            if (page)
                view.open(*page);
            // The lookup gives null on a page without this section, and the wait is then skipped.
            if (auto *section = view.currentPage()->findChild<GitHubTokenSection *>()) {
                // Three separators mean a summary of four parts. The result is not checked, so if
                // the text never gets there the picture is still taken.
                vantle::test::waitUntil(
                    [section] { return section->summaryLabel()->text().count(QStringLiteral(" · ")) == 3; });
            }
            // Posted layout requests first, so the picture shows the settled page.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            EXPECT_TRUE(saveScreenshot(view, QStringLiteral("settings-%1-%2").arg(QLatin1String(file), name)));
            // Going back to the list makes each page open from the same starting depth.
            if (page)
                view.pop();
        }
    }
    settings.setGithubToken(QString());
}

// The list and the Connections page of a signed-in account with a photo.
TEST(SettingsScreenshots, list_and_connections_while_signed_in)
{
    AccountScope accountScope;
    if (screenshotFolder().isEmpty())
        GTEST_SKIP() << "set VANTLE_SCREENSHOT_DIR to take the pictures";
    AccountStore account{accountScope};
    ASSERT_TRUE(saveRelaySession(QStringLiteral("https://relay.example.org"), QStringLiteral("ann@example.org"),
                                 QStringLiteral("relay-token")));
    // The session was saved outside the account store, so the store has to read it again before
    // the view is built.
    account.reloadForTesting();
    QImage picture(96, 96, QImage::Format_RGB32);
    picture.fill(QColor(0x3a, 0x7b, 0xd5));
    QPainter painter(&picture);
    painter.fillRect(QRect(24, 24, 48, 48), QColor(0xf5, 0xc2, 0x42));
    // The painter must let go of the image before it is encoded below.
    painter.end();
    QByteArray png;
    // The buffer writes straight into the byte array, which therefore holds the whole PNG once
    // save returns.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    account.setProfilePhoto(png);

    UserDefaults settingsDefaults;
    SettingsStore settings{settingsDefaults};
    ThemeStore theme(accountScope);
    theme.setTheme(AppTheme::matrix);
    UsageStore usage{accountScope};
    // The laptop row reads the relay sign-in as the app's status source does.
    SettingsDestinations destinations;
    // The three parts are the text, whether the laptop counts as reachable, and a hook for change
    // notices. The hook is empty here, so the session must be in place before the view reads the
    // text.
    destinations.setStatus(SettingsPageId::remoteLaptop,
                           {[] {
                                // With no method and no host name the text depends on the sign-in
                                // alone: signed in it reads "Pick host", otherwise "Off".
                                return SettingsStatusText::remoteLaptop(SettingsStatusText::RemoteMethod::none,
                                                                        std::nullopt, isRelaySignedIn());
                            },
                            [] { return isRemoteAvailable(); }, {}});
    SettingsView view(settings, theme, usage, account, std::move(destinations));
    view.resize(900, 900);
    view.show();
    for (auto [page, file] : {std::pair{std::optional<SettingsPageId>(), "list"},
                              {std::optional(SettingsPageId::connections), "connections"}}) {
        if (page)
            view.open(*page);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(view, QStringLiteral("settings-signed-in-%1").arg(QLatin1String(file))));
    }

    // Photo and session are taken away again and the account reloaded, so that later tests in the
    // process start signed out.
    account.setProfilePhoto(std::nullopt);
    clearRelaySession();
    account.reloadForTesting();
}

} // namespace
