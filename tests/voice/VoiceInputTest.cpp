/*
 * Exercises VoiceInput with a fake recogniser and microphone: how results build up the transcript,
 * what stop() leaves behind and how failed starts are reported. The fixture plays the recogniser's
 * part through `fake` and the microphone's through `mic` and `lastSource`. Each start opens a
 * source and a numbered recogniser run, and several tests send results under an old number to show
 * that they are ignored.
 */
#include "voice/VoiceInput.h"

#include "support/FakeDictation.h"
#include "support/FakeSpeechEngine.h"
#include "voice/VoiceOutput.h"
#include "support/QtPrinters.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

namespace {

class VoiceInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // VoiceOutput and VoiceInput take over the fakes, so the raw pointers used by the tests
        // are taken before the moves.
        auto engine = std::make_unique<FakeSpeechEngine>();
        speech = engine.get();
        output = std::make_unique<VoiceOutput>(stored.settings, std::move(engine));
        auto recognizer = std::make_unique<FakeRecognizer>();
        fake = recognizer.get();
        input = std::make_unique<VoiceInput>(
            std::move(recognizer),
            [this] {
                // Called when a run needs a source. VoiceInput owns what is returned, so
                // `lastSource` may be used only while that run is listening.
                auto source = std::make_unique<FakeMicrophone>(mic);
                lastSource = source.get();
                return source;
            },
            output.get());
    }

    // Shared by all the sources made here: tests set what the microphone can do and read from
    // `open` how many are open.
    FakeMicrophone::State mic;
    FakeMicrophone *lastSource = nullptr;
    FakeSpeechEngine *speech = nullptr;
    FakeRecognizer *fake = nullptr;
    vantle::test::TestSettings stored;
    std::unique_ptr<VoiceOutput> output;
    std::unique_ptr<VoiceInput> input;
};

// One result from the recogniser and the whole transcript expected right after it.
struct Heard
{
    const char *text;
    bool isFinal;
    const char *transcript;
};

} // namespace

TEST_F(VoiceInputTest, results_join_across_segments_and_restarts)
{
    // A final result closes its segment, so "again" is added behind "hello world". A partial
    // replaces the one before it, unless it looks like a fresh start: "lights please" has nothing
    // in common with "turn on the", so both are kept.
    const std::vector<std::vector<Heard>> runs{
        {{"hello", false, "hello"},
         {"hello world", false, "hello world"},
         {"hello world", true, "hello world"},
         {"again", false, "hello world again"},
         {"again and", false, "hello world again and"}},
        // The recogniser started over: what it had is kept.
        {{"turn on the", false, "turn on the"}, {"lights please", false, "turn on the lights please"}},
        // A shorter partial that the last one began with is a correction, not a restart.
        {{"open the fi", false, "open the fi"},
         {"open the", false, "open the"},
         {"open the file", true, "open the file"}},
    };
    for (const auto &run : runs) {
        input->start(true);
        ASSERT_TRUE(input->isListening());
        // The runs share one input, so this shows that a start clears the transcript the previous
        // run left.
        EXPECT_EQ(input->transcript(), QString());
        for (const Heard &h : run) {
            fake->hear(QString::fromUtf8(h.text), h.isFinal);
            EXPECT_EQ(input->transcript(), QString::fromUtf8(h.transcript)) << h.text;
        }
        EXPECT_EQ(input->stop(), QString::fromUtf8(run.back().transcript));
        EXPECT_FALSE(input->isListening());
        EXPECT_EQ(input->transcript(), QString::fromUtf8(run.back().transcript)); // kept after stop
    }
}

TEST_F(VoiceInputTest, stop_closes_the_source_at_once_and_late_results_change_nothing)
{
    speech->begin();
    ASSERT_TRUE(output->isSpeaking());
    input->start(true);
    EXPECT_FALSE(output->isSpeaking()); // the agent is not heard by its own microphone
    EXPECT_EQ(mic.open, 1);
    // One block from the source reaches the recogniser, so the two are connected.
    lastSource->send();
    EXPECT_EQ(fake->fed, 1);
    fake->hear(QStringLiteral("keep this"));
    // The run's number is kept to send results under it after the run has ended.
    const int oldRun = fake->run;

    input->start(true); // already listening: nothing happens
    EXPECT_EQ(fake->run, oldRun);
    EXPECT_EQ(mic.open, 1);

    EXPECT_EQ(input->stop(), QStringLiteral("keep this"));
    EXPECT_EQ(mic.open, 0);
    EXPECT_EQ(fake->ended, QList<int>{oldRun});
    // Sent under the ended run's number, while the next line skips the recogniser and calls
    // applyResult() directly; with nothing listening, neither may change the transcript.
    fake->hearLate(oldRun, QStringLiteral("too late"));
    input->applyResult(QStringLiteral("also too late"), true);
    EXPECT_EQ(input->transcript(), QStringLiteral("keep this"));

    // A late result of the old run does not leak into the next run either.
    input->start(true);
    // Now the input is listening again, so only the run number can tell that this result is stale.
    fake->hearLate(oldRun, QStringLiteral("stale"));
    EXPECT_EQ(input->transcript(), QString());
}

TEST_F(VoiceInputTest, a_guess_revised_while_the_microphone_closes_leaves_the_stopped_transcript)
{
    input->start(true);
    fake->hear(QStringLiteral("status"));
    const int run = fake->run;
    // Delivers the revised guess from inside stop(), while the source is closing and the run has
    // not yet been left behind.
    mic.whileStopping = [&] { fake->hearLate(run, QStringLiteral("stilettos")); };

    EXPECT_EQ(input->stop(), QStringLiteral("status")) << "what was shown when the stop came";
    EXPECT_EQ(input->transcript(), QStringLiteral("status"));
    EXPECT_EQ(mic.open, 0);
    // The run is still ended, and only once, in spite of the result that came in between.
    EXPECT_EQ(fake->ended, QList<int>{run});
}

TEST_F(VoiceInputTest, unavailable_says_why_and_the_silent_start_needs_everything)
{
    fake->available = false;
    EXPECT_FALSE(input->canStartSilently());
    input->start(false);
    EXPECT_EQ(input->unavailable(), QString()); // the silent start shows nothing
    input->start(true);
    EXPECT_EQ(input->unavailable(), VoiceInput::NoRecognizerMessage);
    EXPECT_FALSE(input->isListening());

    fake->available = true;
    // The microphone is there but fails to start, which only the attempt can find out; the message
    // is the same as for a missing one.
    mic.startable = false;
    input->start(true);
    EXPECT_EQ(input->unavailable(), VoiceInput::NoMicrophoneMessage);
    EXPECT_FALSE(input->isListening());

    mic.present = false;
    EXPECT_FALSE(input->canStartSilently());
    input->start(false);
    // A silent start that fails neither sets a message nor clears an older one.
    EXPECT_EQ(input->unavailable(), VoiceInput::NoMicrophoneMessage); // left as it was

    // Back to the default state, in which the microphone is present and can be started.
    mic = {};
    EXPECT_TRUE(input->canStartSilently());
    input->start(true);
    EXPECT_TRUE(input->isListening());
    EXPECT_EQ(input->unavailable(), QString()); // cleared by a start that could run

    // A source that breaks off ends the run and keeps what was heard.
    fake->hear(QStringLiteral("so far"));
    // The source reports the failure itself, without stop() being called, and VoiceInput still has
    // to close it.
    emit lastSource->failed();
    EXPECT_FALSE(input->isListening());
    EXPECT_EQ(input->transcript(), QStringLiteral("so far"));
    EXPECT_EQ(mic.open, 0);
}
