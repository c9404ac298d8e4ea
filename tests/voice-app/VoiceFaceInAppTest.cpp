// The voice and face settings in the running program: the face picked in
// settings on the chat screen and the voice-only face with a pending question.
#include "app/InAppTest.h"
#include "conversation-screen/QuestionCard.h"
#include "conversation-screen/TerminalViewState.h"
#include "conversation-screen/VoiceFaceView.h"
#include "mascots-screen/AgentAvatar.h"
#include "settings/SettingsView.h"
#include "support/Screenshot.h"
#include "voice-screen/FaceTile.h"
#include "voice-screen/VoiceAndFaceSection.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QToolButton>

using namespace vantle::test;

namespace {

// Drives the settings page and the chat screen in one window, with helpers to reach the voice
// section, to draw a widget for comparison and to save screenshots.
class VoiceFaceInAppTest : public InAppTest
{
protected:
    // Puts the two settings that the test changes back to voice-only off and the robot face,
    // before the base class tears down the rest.
    void TearDown() override
    {
        appSettings().setVoiceOnlyOutput(false);
        appSettings().setAvatarStyle(QStringLiteral("robot"));
        InAppTest::TearDown();
    }

    // The settings tab on its Agent Behaviour page, and the section on it.
    VoiceAndFaceSection *openSection()
    {
        router().setTab(AppRouter::SettingsTab);
        SettingsView *settings = nullptr;
        // The view may not exist right after the tab switch, so each poll looks it up again and
        // keeps the result. A timeout gives a null pointer, which the caller must check.
        if (!waitUntil([&] { return (settings = window->findChild<SettingsView *>()) && settings->isVisible(); }))
            return nullptr;
        settings->open(SettingsPageId::behaviour);
        return settings->currentPage()->findChild<VoiceAndFaceSection *>();
    }

    // Draws the widget into an image so that two states can be compared pixel by pixel.
    static QImage picture(QWidget *widget)
    {
        QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents. Without this fill, two pictures of the same face
        // could differ by leftover memory. Leaving DrawWindowBackground out of the render flags
        // also keeps the window's background out of the comparison.
        image.fill(Qt::transparent);
        widget->render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    }

    // Saves the whole window that contains the widget, not the widget alone. Without a screenshot
    // folder it returns at once, so ordinary runs skip the delay.
    static void shoot(QWidget *widget, const QString &name)
    {
        if (screenshotFolder().isEmpty())
            return;
        // The condition is never true, so this runs for the full 400 ms while events are still
        // handled.
        waitUntil([] { return false; }, 400); // the picture only: a fade of 0.2 s ends first
        EXPECT_TRUE(saveScreenshot(*widget->window(), name));
    }
};

TEST_F(VoiceFaceInAppTest, the_face_picked_and_voice_only_chosen_in_settings_show_on_the_chat_screen)
{
    // Scripts the agent's run: it writes a question file, waits up to 30 seconds for the response
    // file, then prints a line. The wait keeps the question pending while the test moves between
    // the face and the transcript.
    runtime().setAnswer(
        QStringLiteral("agent_ios.send"),
        QJsonObject{{QStringLiteral("steps"),
                     QJsonArray{QJsonObject{{QStringLiteral("write"), QStringLiteral(".vantle/ask_request.json")},
                                            {QStringLiteral("content"),
                                             QStringLiteral(R"({"id":"q-1","question":"Keep the old API?"})")}},
                                QJsonObject{{QStringLiteral("wait_for"), QStringLiteral(".vantle/ask_response.json")},
                                            {QStringLiteral("timeout_ms"), 30000}},
                                QJsonObject{{QStringLiteral("print"), QStringLiteral("Kept.")}}}}});
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    appSettings().setVoiceOnlyOutput(true);
    AgentAvatar *face = screen->voiceFace()->avatar();
    ASSERT_TRUE(waitUntil([&] { return face->isVisible(); }));
    // Taken before the style changes, as the reference for the comparison after the fox is picked.
    const QImage robot = picture(face);

    VoiceAndFaceSection *section = openSection();
    ASSERT_NE(section, nullptr);
    FaceTile *fox = section->faceTiles().at(3);
    // Confirms that the tile at index 3 is the fox, so a reordered list fails here and not in a
    // later picture check.
    ASSERT_EQ(fox->style(), QStringLiteral("fox"));
    QTest::mouseClick(fox, Qt::LeftButton);
    EXPECT_EQ(appSettings().avatarStyle(), QStringLiteral("fox"));
    QTest::mouseClick(section->screenModeSegments().at(1), Qt::LeftButton);
    EXPECT_TRUE(appSettings().voiceOnlyOutput());
    shoot(section, QStringLiteral("voice-face-settings"));

    router().setTab(AppRouter::ConversationTab);
    // The avatar pointer from before the visit to settings is used again, so the chat screen must
    // survive the tab switch and update the same widget.
    ASSERT_TRUE(waitUntil([&] { return face->isVisible(); }));
    EXPECT_NE(picture(face), robot);
    EXPECT_FALSE(face->frame().droid);
    EXPECT_EQ(face->frame().size, 190);

    QTest::keyClicks(screen->composer()->inputField(), QStringLiteral("agent tidy up"));
    QTest::keyClick(screen->composer()->inputField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screen->questionCard() != nullptr; }, 30000));
    screen->state().setShowLiveActivity(false);
    // Being visible isn't enough: the card must also sit inside the voice face, since the chat
    // screen can show it outside as well.
    ASSERT_TRUE(waitUntil([&] {
        return screen->questionCard()->isVisible() && screen->voiceFace()->isAncestorOf(screen->questionCard());
    }));
    EXPECT_FALSE(screen->body()->isVisible());
    shoot(screen, QStringLiteral("voice-face-in-app"));

    VoiceFaceButton *button = screen->voiceFace()->faceButton();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    // Clicking the face brings up the transcript together with a bar that leads back. The pending
    // question must remain visible in this layout too.
    ASSERT_TRUE(waitUntil([&] { return screen->body()->isVisible() && screen->backToFaceBar()->isVisible(); }));
    EXPECT_TRUE(screen->questionCard()->isVisible());
    shoot(screen, QStringLiteral("voice-face-transcript"));
    QTest::mouseClick(screen->backToFaceBar(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->voiceFace()->isVisible() && !screen->body()->isVisible(); }));
    // The answer releases the scripted wait, so the run can print its line and finish. Waiting for
    // that end keeps the run from continuing into the teardown.
    ASSERT_TRUE(screen->model().liveRun().answerQuestion(QStringLiteral("yes")));
    ASSERT_TRUE(waitUntil([&] { return !screen->model().agentRun().isRunning(); }, 30000));
}

} // namespace
