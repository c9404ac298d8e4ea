#include "core/AccountStore.h"
#include "core/SettingsStore.h"
#include "core/ThemeStore.h"
#include "core/UsageStore.h"
#include "settings/GitHubTokenSection.h"
#include "settings/SettingsView.h"
#include "support/Screenshot.h"
#include "support/Wait.h"

#include <QCoreApplication>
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
    SettingsStore settings;
    settings.setGitName(QStringLiteral("Ada Lovelace"));
    settings.setGithubToken(QStringLiteral("github_pat_11EXAMPLE0000000000000000"));
    ThemeStore theme;
    UsageStore usage;
    for (AppTheme look : {AppTheme::matrix, AppTheme::light}) {
        theme.setTheme(look);
        SettingsView view(settings, theme, usage, AccountStore::shared(), {});
        view.resize(900, 900);
        view.show();
        const QString name = rawValue(look);
        for (auto [page, file] : {std::pair{std::optional<SettingsPageId>(), "list"},
                                  {std::optional(SettingsPageId::appearance), "appearance"},
                                  {std::optional(SettingsPageId::connections), "git"}}) {
            if (page)
                view.open(*page);
            if (auto *section = view.currentPage()->findChild<GitHubTokenSection *>()) {
                vantle::test::waitUntil(
                    [section] { return section->summaryLabel()->text().count(QStringLiteral(" · ")) == 3; });
            }
            // Posted layout requests first, so the picture shows the settled page.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            EXPECT_TRUE(saveScreenshot(view, QStringLiteral("settings-%1-%2").arg(QLatin1String(file), name)));
            if (page)
                view.pop();
        }
    }
    settings.setGithubToken(QString());
}

} // namespace
