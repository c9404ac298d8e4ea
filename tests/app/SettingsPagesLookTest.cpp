// The AI Model and usage pages under the application's own theme palettes,
// saved as pictures under /tmp for a person to look at.
#include "app/ThemeApplier.h"
#include "config/AccountScope.h"
#include "config/SettingsPageActions.h"
#include "config/SettingsStore.h"
#include "platform/UserDefaults.h"
#include "project/ProjectStore.h"
#include "secrets/SecretStore.h"
#include "settings/AIModelPage.h"
#include "settings/UsagePage.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"
#include "support/TestProjectStore.h"
#include "support/TestSettings.h"
#include "support/TestTheme.h"

#include <QApplication>
#include <QLabel>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

using vantle::test::saveScreenshot;
using vantle::test::TempProject;

namespace {

const QByteArray usageLog = R"({"date": "2026-03-01", "sessions": [
  {"provider": "claude", "totals": {"input_tokens": 182000, "output_tokens": 24000, "cost_usd": 0.9132},
   "iterations": [
     {"model": "claude-sonnet-4-6", "input_tokens": 150000, "output_tokens": 20000, "iteration_cost_usd": 0.75},
     {"model": "claude-haiku-4-5-20251001", "input_tokens": 32000, "output_tokens": 4000, "iteration_cost_usd": 0.1632}]},
  {"provider": "openai", "totals": {"input_tokens": 5200, "output_tokens": 800, "cost_usd": 0.0076},
   "iterations": [{"model": "gpt-4o-mini", "input_tokens": 5200, "output_tokens": 800, "iteration_cost_usd": 0.0076}]}
]})";

class SettingsPagesLook : public ::testing::Test
{
protected:
    vantle::test::TestTheme themeStore;
    // The open project, declared before what reads its root; it follows the
    // account the test switches to.
    vantle::test::TestProjectStore projectStore{themeStore.scope()};
    vantle::test::TestSettings stored;

    void SetUp() override
    {
        setActiveAccountScope(themeStore.scope(),
                              QStringLiteral("look-") + QUuid::createUuid().toString(QUuid::Id128).left(12));
        stored.settings.selectProvider(Provider::openai);
        stored.settings.setAPIKey(QStringLiteral("sk-look-0000"), Provider::openai);
        stored.settings.setAPIKey(QStringLiteral("sk-ant-look"), Provider::claude);
        stored.settings.setProviderCredit(Provider::claude, 25);
        stored.settings.setProviderCredit(Provider::openai, 0.005);
        UserDefaults::standard().setValue(QString::fromLatin1(AIModelPage::ShowPricingKey), true);
        UserDefaults::standard().setValue(QString::fromLatin1(AIModelPage::ShowStatusKey), true);
        projects.write(QStringLiteral("shop/usage_logs/2026-03-01.json"), usageLog);
        projects.write(QStringLiteral("blog/usage_logs/2026-02-11.json"), usageLog);
        projectStore.setCurrentRoot(QUrl::fromLocalFile(projects.filePath(QStringLiteral("shop"))), true);
    }
    void TearDown() override
    {
        for (Provider p : {Provider::openai, Provider::claude}) {
            stored.settings.setAPIKey(QString(), p);
            stored.settings.setProviderCredit(p, 0);
        }
        themeStore.setTheme(AppTheme::matrix);
        resetProjectRootForTesting();
    }

    // The whole scrolled content, not only what the viewport shows.
    static QImage picture(QScrollArea &page)
    {
        page.resize(720, 900);
        page.show();
        QApplication::processEvents();
        QWidget *content = page.widget();
        content->resize(page.viewport()->width(), content->sizeHint().height());
        return content->grab().toImage();
    }

    TempProject projects;
};

TEST_F(SettingsPagesLook, ai_model_and_usage_pages_in_a_dark_and_a_light_theme)
{
    ThemeApplier applier(themeStore);
    for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        themeStore.setTheme(theme);
        applier.apply();
        const QString name = rawValue(theme);

        SettingsPageActions actions;
        AIModelPage aiModel(stored.settings, actions, themeStore);
        const QImage aiPicture = picture(aiModel);
        ASSERT_FALSE(aiPicture.isNull());
        EXPECT_TRUE(saveScreenshot(aiPicture, QStringLiteral("ai-model-%1").arg(name)));
        auto *price = aiModel.findChild<QLabel *>(QStringLiteral("modelPrice"));
        ASSERT_NE(price, nullptr);
        EXPECT_EQ(price->palette().color(QPalette::WindowText), Color::fromHex(themeStore.palette().accent));

        UsagePage usage(stored.settings, themeStore, projectStore.root());
        const QImage usagePicture = picture(usage);
        ASSERT_FALSE(usagePicture.isNull());
        EXPECT_TRUE(saveScreenshot(usagePicture, QStringLiteral("usage-%1").arg(name)));
    }
}

} // namespace
