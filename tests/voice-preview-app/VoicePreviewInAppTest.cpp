// The settings page's voice preview in the running program, heard on a
// private null sink with spoken replies off.
#include "app/InAppTest.h"
#include "settings/SettingsView.h"
#include "support/PulseNullSink.h"
#include "voice-screen/VoiceAndFaceSection.h"
#include "voice/VoiceOutput.h"

#include <QPushButton>
#include <QTemporaryDir>

using namespace vantle::test;

namespace {

class VoicePreviewInAppTest : public InAppTest
{
protected:
    // The sink comes first: everything the test's set-up starts (the session
    // bus, the secret store) sees its runtime folder, as the speech client does.
    void SetUp() override
    {
        sink = std::make_unique<PulseNullSink>();
        InAppTest::SetUp();
    }
    void TearDown() override
    {
        InAppTest::TearDown();
        sink.reset();
    }

    std::unique_ptr<PulseNullSink> sink;
};

TEST_F(VoicePreviewInAppTest, preview_is_heard_with_speak_replies_off)
{
    ASSERT_TRUE(sink->isReady());
    QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("preview.wav"));
    appSettings().setSpeakReplies(false);
    ASSERT_NE(openWindow(), nullptr);
    router().setTab(AppRouter::SettingsTab);
    SettingsView *settings = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (settings = window->findChild<SettingsView *>()) && settings->isVisible(); }));
    settings->open(SettingsPageId::behaviour);
    auto *section = settings->currentPage()->findChild<VoiceAndFaceSection *>();
    ASSERT_NE(section, nullptr);

    VoiceOutput &voice = app->voiceOutput();
    sink->startRecording(recording);
    QTest::mouseClick(section->previewButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return voice.isSpeaking(); }, 60'000))
        << "speech-dispatcher's log:\n" << qPrintable(sink->speechDispatcherLog());
    ASSERT_TRUE(waitUntil([&] { return !voice.isSpeaking(); }, 30'000));
    sink->stopRecording();
    EXPECT_GT(PulseNullSink::rmsAmplitude(recording), 0.01);
    router().setTab(AppRouter::ConversationTab);
}

} // namespace
