#include "config/SettingsStore.h"
#include "conversation-model/AgentPoke.h"
#include "mascots-screen/AgentAvatar.h"
#include "mascots-screen/MascotView.h"
#include "mascots-screen/ThinkingIndicator.h"
#include "mascots/MascotVoice.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TestMascot.h"
#include "support/TestSettings.h"
#include "support/TestTheme.h"
#include "support/Wait.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using Mood = AgentFeeling::Mood;
using vantle::test::saveScreenshot;
using vantle::test::TestMascot;
using vantle::test::TestSettings;
using vantle::test::waitUntil;

TEST(AgentAvatarTest, a_double_click_on_one_avatar_bounces_every_avatar)
{
    vantle::test::TestTheme themeStore;
    TestSettings stored;
    TestMascot mascot(stored.settings);
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *indicator = new ThinkingIndicator(Mood::thinking, std::nullopt, mascot.links, themeStore, &window);
    auto *small = new AgentAvatar(Mood::asking, 20, mascot.links, themeStore, &window);
    auto *quiet = new AgentAvatar(Mood::waiting, 20, mascot.links, themeStore, &window);
    quiet->setPokeOnDoubleTap(false);
    layout->addWidget(indicator);
    layout->addWidget(small);
    layout->addWidget(quiet);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(small->isAnimating());

    // A double click where pokes are off does nothing.
    const qint64 before = mascot.poke.beat();
    QTest::mouseDClick(quiet, Qt::LeftButton, {}, quiet->rect().center());
    EXPECT_EQ(mascot.poke.beat(), before);

    QTest::mouseDClick(indicator->avatar(), Qt::LeftButton, {}, indicator->avatar()->rect().center());
    EXPECT_EQ(mascot.poke.beat(), before + 1);
    // At the top of the bounce every avatar on screen is scaled up, the quiet one too.
    const QDateTime top = mascot.poke.at().addMSecs(225);
    for (AgentAvatar *avatar : {indicator->avatar(), small, quiet})
        EXPECT_NEAR(avatar->frameAt(top).scale, 1.1, 1e-3);
    EXPECT_EQ(small->frameAt(top.addMSecs(300)).scale, 1);
}

TEST(AgentAvatarTest, a_hidden_avatar_stops_its_clock)
{
    vantle::test::TestTheme themeStore;
    TestSettings stored;
    TestMascot mascot(stored.settings);
    QWidget window;
    auto *avatar = new AgentAvatar(Mood::working, 26, mascot.links, themeStore, &window);
    EXPECT_FALSE(avatar->isAnimating());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(avatar->isAnimating());
    window.hide();
    EXPECT_FALSE(avatar->isAnimating());
}

TEST(AgentAvatarTest, the_frame_reads_the_style_the_voice_and_the_size)
{
    vantle::test::TestTheme themeStore;
    TestSettings stored;
    stored.settings.setAvatarStyle(QStringLiteral("droid"));
    TestMascot mascot(stored.settings);
    AgentAvatar big(Mood::thinking, 52, mascot.links, themeStore);
    AgentAvatar roomy(Mood::thinking, 40, mascot.links, themeStore);
    roomy.setRoomy(true);
    AgentAvatar empty(Mood::thinking, 0, mascot.links, themeStore);
    EXPECT_TRUE(big.frame().fullBody);
    EXPECT_TRUE(roomy.frame().fullBody);
    EXPECT_DOUBLE_EQ(roomy.frame().size, 60);
    EXPECT_EQ(empty.frame().pupilOffset, 0);
    EXPECT_EQ(empty.grab().size(), empty.size()); // draws nothing, fails nothing

    mascot.voice.setSpeaking(true);
    mascot.voice.setMouthOpen(0.6);
    // The voice shows in the mouth.
    EXPECT_DOUBLE_EQ(big.frame().mouthOpen, 0.6);
    mascot.voice.setSpeaking(false);
    EXPECT_EQ(big.frame().mouthOpen, 0);
    stored.settings.setAvatarStyle(QStringLiteral("robot"));
    EXPECT_FALSE(big.frame().droid);
}

// Pictures of every style in every mood, and of the five canvas mascots idle,
// talking, waving and walking, in both themes, for a look by eye.
TEST(AgentAvatarTest, pictures_of_every_style_in_both_themes)
{
    vantle::test::TestTheme themeStore;
    const QList<Mood> moods{Mood::thinking, Mood::working, Mood::done,     Mood::waiting,
                            Mood::stuck,    Mood::asking,  Mood::longHaul, Mood::speaking};
    const QStringList styles{"droid", "dragon", "fox", "owl", "penguin", "robot"};
    TestSettings stored;
    for (const bool dark : {true, false}) {
        themeStore.setTheme(dark ? AppTheme::matrix : AppTheme::light);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QString &style : styles) {
            stored.settings.setAvatarStyle(style);
            TestMascot mascot(stored.settings);
            QWidget sheet;
            sheet.setAutoFillBackground(true);
            QPalette palette = sheet.palette();
            palette.setColor(QPalette::Window, Color::fromHex(themeStore.palette().background));
            sheet.setPalette(palette);
            auto *row = new QHBoxLayout(&sheet);
            for (const Mood mood : moods)
                row->addWidget(new AgentAvatar(mood, 52, mascot.links, themeStore, &sheet));
            row->addWidget(new AgentAvatar(Mood::thinking, 18, mascot.links, themeStore, &sheet));
            sheet.adjustSize();
            const QImage picture = sheet.grab().toImage();
            EXPECT_FALSE(picture.isNull());
            EXPECT_TRUE(saveScreenshot(picture, QStringLiteral("avatar-%1-%2").arg(style, theme)));
        }

        QWidget poses;
        poses.setAutoFillBackground(true);
        QPalette palette = poses.palette();
        palette.setColor(QPalette::Window, Color::fromHex(themeStore.palette().background));
        poses.setPalette(palette);
        auto *grid = new QGridLayout(&poses);
        const QList<CanvasMascotFlags> flags{
            {false, false, false, false}, {true, true, false, false}, {true, false, true, false}, {true, false, false, true}};
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < flags.size(); ++c) {
                auto *view = new MascotView(styles[r + 1], flags[c], &poses);
                view->setFixedSize(135, 160);
                grid->addWidget(view, r, c);
            }
        poses.adjustSize();
        EXPECT_TRUE(saveScreenshot(poses, QStringLiteral("mascot-poses-%1").arg(theme)));
    }
    stored.settings.setAvatarStyle(QStringLiteral("robot"));
}
