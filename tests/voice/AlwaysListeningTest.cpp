/*
 * Steps AlwaysListening by hand against a fake microphone, recogniser and speech engine, to pin
 * down when it starts VoiceInput, when a quiet spell suspends it and what holds it back. The clock
 * is the fixture's `now`, so a test moves `now` and then calls tick() to see the effect. The fakes
 * belong to the objects under test, and the fixture steers them through raw pointers, the `mic`
 * state and the stored settings.
 */
#include "voice/AlwaysListening.h"

#include "support/FakeDictation.h"
#include "support/FakeSpeechEngine.h"
#include "config/SettingsStore.h"
#include "voice/VoiceInput.h"
#include "voice/VoiceOutput.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

namespace {

class AlwaysListeningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine is moved into VoiceOutput below, so its raw pointer has to be taken first;
        // the recogniser goes the same way.
        auto engine = std::make_unique<FakeSpeechEngine>();
        speech = engine.get();
        output = std::make_unique<VoiceOutput>(stored.settings, std::move(engine), clock);
        auto recognizer = std::make_unique<FakeRecognizer>();
        recognizerFake = recognizer.get();
        input = std::make_unique<VoiceInput>(
            std::move(recognizer), [this] { return std::make_unique<FakeMicrophone>(mic); }, output.get());
        watchdog = std::make_unique<AlwaysListening>(stored.settings, *input, *output, clock);
        watchdog->setIsBusy([this] { return busy; });
        stored.settings.setAlwaysListening(true);
        stored.settings.setAlwaysListeningIdleMinutes(2);
    }
    void TearDown() override { stored.settings.setAlwaysListening(false); }

    // Ticks every 4 s for `seconds`, as the timer would.
    void runFor(int seconds)
    {
        // Part steps round up: 8 gives two ticks, 10 would give three and move the clock 12 s.
        for (int t = 0; t < seconds; t += 4) {
            now = now.addSecs(4);
            watchdog->tick();
        }
    }

    QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    // Reads `now` at each call, so moving `now` is enough to move time for everything built with
    // this clock.
    std::function<QDateTime()> clock = [this] { return now; };
    bool busy = false;
    FakeMicrophone::State mic;
    FakeSpeechEngine *speech = nullptr;
    FakeRecognizer *recognizerFake = nullptr;
    // Members go in reverse order: the watchdog before the input and output it works on, and those
    // before the settings.
    vantle::test::TestSettings stored;
    std::unique_ptr<VoiceOutput> output;
    std::unique_ptr<VoiceInput> input;
    std::unique_ptr<AlwaysListening> watchdog;
};

} // namespace

TEST_F(AlwaysListeningTest, listens_when_free_and_suspends_after_the_quiet_spell)
{
    watchdog->tick();
    ASSERT_TRUE(input->isListening()); // Waiting → Listening

    // Two idle minutes are 120 s: at 119 s it still listens, and the tick at exactly 120 s stops
    // it.
    now = now.addSecs(119);
    watchdog->tick();
    EXPECT_TRUE(input->isListening());
    now = now.addSecs(1);
    watchdog->tick(); // 120 s without a sound
    EXPECT_FALSE(input->isListening());
    EXPECT_TRUE(watchdog->suspended());

    runFor(600);
    EXPECT_FALSE(input->isListening()); // Suspended stays off

    // The microphone button clears it.
    watchdog->setSuspended(false);
    // Restarts the quiet count at the present `now`, which runFor() has moved on by 600 s, five
    // times the limit.
    watchdog->markHeard();
    watchdog->tick();
    EXPECT_TRUE(input->isListening());
}

TEST_F(AlwaysListeningTest, speech_pushes_the_idle_stop_back)
{
    watchdog->tick();
    ASSERT_TRUE(input->isListening());
    now = now.addSecs(100);
    watchdog->markHeard(); // the transcript changed
    // 200 s since listening began but only 100 s since the last sound, so it goes on; 20 s more
    // make the 120.
    now = now.addSecs(100);
    watchdog->tick();
    EXPECT_TRUE(input->isListening());
    now = now.addSecs(20);
    watchdog->tick();
    EXPECT_FALSE(input->isListening());
}

TEST_F(AlwaysListeningTest, waits_while_busy_speaking_or_without_a_microphone)
{
    struct Blocker
    {
        const char *name;
        std::function<void(bool)> set;
    };
    // Each row holds listening back for one reason alone; set(true) brings the reason on and
    // set(false) lifts it.
    const std::vector<Blocker> blockers{
        {"busy", [this](bool on) { busy = on; }},
        {"speaking", [this](bool on) { on ? speech->begin() : speech->finish(); }},
        {"no microphone", [this](bool on) { mic.present = !on; }},
        {"no recogniser", [this](bool on) { recognizerFake->available = !on; }},
        {"in the background", [this](bool on) { watchdog->setForeground(!on); }},
        {"switched off", [this](bool on) { stored.settings.setAlwaysListening(!on); }},
    };
    for (const Blocker &b : blockers) {
        b.set(true);
        runFor(8);
        EXPECT_FALSE(input->isListening()) << b.name;
        EXPECT_EQ(input->unavailable(), QString()) << b.name; // never a prompt or a message
        b.set(false);
        watchdog->tick();
        EXPECT_TRUE(input->isListening()) << b.name;
        // The next row has to begin with the microphone off, or its first check would see this
        // row's run.
        input->stop();
    }
}

TEST_F(AlwaysListeningTest, background_stops_at_once_and_switching_off_leaves_a_running_dictation)
{
    watchdog->tick();
    ASSERT_TRUE(input->isListening());
    // The setter itself stops the listening; no tick is needed.
    watchdog->setForeground(false);
    EXPECT_FALSE(input->isListening());
    EXPECT_FALSE(watchdog->suspended()); // back to Waiting
    // The hour away is far over the limit, so still listening 119 s after the return shows that
    // time in the background is not counted.
    now = now.addSecs(3600);
    watchdog->setForeground(true); // a fresh idle period
    watchdog->tick();
    EXPECT_TRUE(input->isListening());
    now = now.addSecs(119);
    watchdog->tick();
    EXPECT_TRUE(input->isListening());

    stored.settings.setAlwaysListening(false);
    runFor(600);
    EXPECT_TRUE(input->isListening()); // ticks do nothing once it is off

    // start() runs the timer even though the setting is off at this point; isRunning() tells of
    // the timer, not of listening.
    watchdog->start();
    EXPECT_TRUE(watchdog->isRunning());
    watchdog->stopTimer();
    EXPECT_FALSE(watchdog->isRunning());
}
