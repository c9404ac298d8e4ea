/*
 * Checks VoiceOutput against a fake speech engine: which texts are handed on, how they queue, how
 * the mouth follows the words and what happens when the engine stays silent. Tests play the
 * engine's part by calling begin(), say() and finish() on the fake, and read from its `handed`
 * list what is waiting or being spoken. The spacing of remarks runs on the fixture's `now`, while
 * the mouth and the start and end bounds run on real time.
 */
#include "voice/VoiceOutput.h"

#include "support/FakeSpeechEngine.h"
#include "LogCapture.h"
#include "config/SettingsStore.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"
#include "support/TestSettings.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using vantle::test::waitUntil;

namespace {

class VoiceOutputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto engine = std::make_unique<FakeSpeechEngine>();
        fake = engine.get();
        // The clock reads `now` at each call, so tests step through the spacing of remarks without
        // waiting.
        voice = std::make_unique<VoiceOutput>(stored.settings, std::move(engine), [this] { return now; });
        // Unforced speech is let through by default; tests about the settings change this
        // themselves.
        setReplies(true, false);
    }
    void TearDown() override { setReplies(false, false); }

    void setReplies(bool speak, bool voiceOnly)
    {
        stored.settings.setSpeakReplies(speak);
        stored.settings.setVoiceOnlyOutput(voiceOnly);
    }

    QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    FakeSpeechEngine *fake = nullptr;
    vantle::test::TestSettings stored;
    std::unique_ptr<VoiceOutput> voice;
};

} // namespace

TEST_F(VoiceOutputTest, settings_gate_speech_unless_forced_and_logs_say_why)
{
    setReplies(false, false);
    LogCapture log;
    voice->speak(QStringLiteral("Hello there."), false);
    EXPECT_TRUE(fake->handed.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("🔇 not speaking: Speak replies is off")));

    // Forcing gets past the settings but not past an empty text.
    voice->speak(QString(), true);
    EXPECT_TRUE(log.contains(QStringLiteral("🔇 not speaking: nothing speakable in the reply")));

    voice->speak(QStringLiteral("Hello there."), true);
    ASSERT_EQ(fake->handed.size(), 1);
    EXPECT_EQ(fake->handed.first().text, QStringLiteral("Hello there."));
    EXPECT_EQ(fake->handed.first().pauseAfterSeconds, 0);
    // Only the length is logged: "Hello there." has 12 characters.
    EXPECT_TRUE(log.contains(QStringLiteral("🔊 speaking 12 chars (force=true)")));
    // What is said never reaches the log.
    EXPECT_FALSE(log.contains(QStringLiteral("Hello there")));

    setReplies(false, true); // voice-only output is enough
    voice->speak(QStringLiteral("Again"), false);
    EXPECT_TRUE(log.contains(QStringLiteral("🔊 speaking 5 chars (force=false)")));
}

TEST_F(VoiceOutputTest, speaking_queues_while_idle_drops_what_never_started)
{
    voice->speakSpontaneous(QStringLiteral("a remark"));
    ASSERT_EQ(fake->handed.size(), 1);
    // A remark carries a quarter-second pause after it, a reply none.
    EXPECT_EQ(fake->handed.first().pauseAfterSeconds, 0.25);

    // Idle: the remark that has not started yet is dropped for the reply.
    voice->speak(QStringLiteral("the reply"), false);
    // Still one entry: the remark was taken out, not joined by the reply.
    ASSERT_EQ(fake->handed.size(), 1);
    EXPECT_EQ(fake->handed.first().text, QStringLiteral("the reply"));

    fake->begin();
    EXPECT_TRUE(voice->isSpeaking());
    // Once something is being spoken, a new reply no longer drops it but waits its turn.
    voice->speak(QStringLiteral("next reply"), false); // queued behind
    EXPECT_EQ(fake->handed.size(), 2);

    fake->finish();
    EXPECT_FALSE(voice->isSpeaking()); // drops between utterances
    fake->begin();
    EXPECT_TRUE(voice->isSpeaking());
    voice->stop();
    EXPECT_FALSE(voice->isSpeaking());
    EXPECT_EQ(voice->mouthOpen(), 0);
    // stop() empties the queue as well as ending the current utterance.
    EXPECT_TRUE(fake->handed.isEmpty());
}

TEST_F(VoiceOutputTest, spontaneous_remarks_are_cleaned_and_spaced_twenty_seconds)
{
    voice->speakSpontaneous(QStringLiteral("```code only```"));
    EXPECT_TRUE(fake->handed.isEmpty()); // cleans to nothing, no spacing taken

    // Accepted without moving the clock, which shows that the empty remark before it did not start
    // the twenty seconds.
    voice->speakSpontaneous(QStringLiteral("Look at **main.py** now"));
    ASSERT_EQ(fake->handed.size(), 1);
    EXPECT_EQ(fake->handed.last().text, QStringLiteral("Look at the file now"));
    // From here the engine is speaking, so an accepted remark is added to the list.
    fake->begin();

    now = now.addSecs(5);
    voice->speakSpontaneous(QStringLiteral("too soon"));
    EXPECT_EQ(fake->handed.size(), 1);
    // 5 s and 14.999 s make 19.999 s, one millisecond short; the next step reaches exactly 20 s,
    // which is enough. The refused remarks did not start the count again.
    now = now.addMSecs(14'999);
    voice->speakSpontaneous(QStringLiteral("still too soon"));
    EXPECT_EQ(fake->handed.size(), 1);
    now = now.addMSecs(1);
    voice->speakSpontaneous(QStringLiteral("twenty seconds on"));
    EXPECT_EQ(fake->handed.size(), 2); // queued behind, nothing stopped
    EXPECT_EQ(fake->stops, 0);

    voice->stop(); // forgets the spacing
    voice->speakSpontaneous(QStringLiteral("right after stop"));
    // `now` has not moved since the last remark, so only the stop can have let this one through.
    EXPECT_EQ(fake->handed.size(), 1);

    setReplies(false, false);
    // Well past the spacing, so only the settings can be what holds this remark back.
    now = now.addSecs(60);
    voice->speakSpontaneous(QStringLiteral("nobody listens"));
    EXPECT_EQ(fake->handed.size(), 1);
}

TEST_F(VoiceOutputTest, the_mouth_opens_at_words_for_their_hold_time)
{
    struct HoldCase
    {
        int length;
        double open;
        int holdMs;
    };
    // The hold is 50 ms and 25 more for each letter, kept between 75 and 320: 4 letters give 150,
    // 10 give 300, 11 would give 325 and are cut to 320, and 0 would give 50 and is raised to 75.
    // The mouth opens fully from four letters on.
    for (const HoldCase c : {HoldCase{0, 0.6, 75}, HoldCase{1, 0.6, 75}, HoldCase{3, 0.6, 125}, HoldCase{4, 1.0, 150},
                             HoldCase{10, 1.0, 300}, HoldCase{11, 1.0, 320}, HoldCase{20, 1.0, 320}}) {
        EXPECT_EQ(VoiceOutput::holdMilliseconds(c.length), c.holdMs) << c.length;
        fake->say(c.length);
        EXPECT_EQ(voice->mouthOpen(), c.open) << c.length;
    }
    // The last word's mouth shuts by itself, after its hold time.
    fake->say(1);
    QElapsedTimer shut;
    shut.start();
    ASSERT_TRUE(waitUntil([&] { return voice->mouthOpen() == 0; }));
    // The hold is 75 ms; the 5 ms of slack allow for the stopwatch starting after the word and for
    // the timer's precision.
    EXPECT_GE(shut.elapsed(), 70);

    // The finish report shuts it at once.
    fake->say(20);
    // A word of 20 letters would hold the mouth for 320 ms, so a closed mouth right after this
    // comes from the finish.
    fake->finish();
    EXPECT_EQ(voice->mouthOpen(), 0);
}

TEST_F(VoiceOutputTest, speech_whose_end_never_comes_ends_as_cancelled)
{
    // A short fixed bound takes the place of the usual one, so the test need not wait long for the
    // missing end.
    voice->setEndBoundForTesting([](const QString &, double) { return 150; });
    LogCapture log;
    voice->speak(QStringLiteral("lost in a silent server"), false);
    fake->begin();
    // Six letters hold the mouth for 200 ms, longer than the bound of 150, so it is the
    // cancellation that has to shut it.
    fake->say(6);
    ASSERT_TRUE(voice->isSpeaking());
    // finish() is never called on the fake, so only the bound can end the speech.
    ASSERT_TRUE(waitUntil([&] { return !voice->isSpeaking(); }));
    EXPECT_EQ(voice->mouthOpen(), 0);
    EXPECT_GE(fake->stops, 2); // the speak from idle, then the cancellation
    EXPECT_TRUE(log.contains(QStringLiteral("never reported its end")));

    // Later speech still works.
    voice->speak(QStringLiteral("back again"), false);
    // Just the new utterance: the lost one does not stay in the queue.
    ASSERT_EQ(fake->handed.size(), 1);
    fake->begin();
    EXPECT_TRUE(voice->isSpeaking());
    fake->finish();
    EXPECT_FALSE(voice->isSpeaking());
}

TEST_F(VoiceOutputTest, speech_that_never_begins_ends_after_the_start_bound_and_later_speech_works)
{
    // The end bound is set below the start bound on purpose: were it counted from speak(), it
    // would run out first, at 50 ms.
    voice->setEndBoundForTesting([](const QString &, double) { return 50; });
    voice->setStartBoundForTesting(100);
    LogCapture log;
    voice->speak(QStringLiteral("to a server still starting"), false);
    // begin() is never called on the fake, so the start bound runs out after 100 ms.
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("speech never began")); }));
    EXPECT_FALSE(voice->isSpeaking());
    EXPECT_EQ(voice->audioError(),
              QStringLiteral("Replies can't be spoken: the speech synthesiser never began to speak."));

    // A slow start is not a lost end: the end's bound counts from the beginning.
    voice->setStartBoundForTesting(VoiceOutput::StartBoundMilliseconds);
    // Long enough that neither bound can run out during the rest of the test.
    voice->setEndBoundForTesting([](const QString &, double) { return 60'000; });
    voice->speak(QStringLiteral("heard at last"), false);
    fake->begin();
    EXPECT_TRUE(voice->isSpeaking());
    // The error is cleared when speech begins, without waiting for its end.
    EXPECT_EQ(voice->audioError(), QString()); // speech works again
    fake->finish();
    EXPECT_FALSE(voice->isSpeaking());
}

TEST_F(VoiceOutputTest, chosen_voice_and_voice_order)
{
    // Each voice is given as identifier, name and language.
    fake->installed = {{QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("de")},
                       {QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("en-us")}};
    stored.settings.setSpeechVoiceID(QString());
    EXPECT_EQ(voice->chosenVoice(), QString());
    stored.settings.setSpeechVoiceID(QStringLiteral("gone"));
    EXPECT_EQ(voice->chosenVoice(), QString()); // no longer installed: default voice
    stored.settings.setSpeechVoiceID(QStringLiteral("b"));
    EXPECT_EQ(voice->chosenVoice(), QStringLiteral("b"));
    voice->speak(QStringLiteral("hi"), true);
    // The chosen voice travels with the utterance, so it is looked up for what is being said and
    // not once at the start.
    EXPECT_EQ(fake->handed.last().voiceIdentifier, QStringLiteral("b"));
    stored.settings.setSpeechVoiceID(QString());

    const QList<SpeechVoice> voices{
        {QStringLiteral("1"), QStringLiteral("Zed"), QStringLiteral("en")},
        {QStringLiteral("2"), QStringLiteral("Amy"), QStringLiteral("fr-ca")},
        {QStringLiteral("3"), QStringLiteral("Bob"), QStringLiteral("de")},
        {QStringLiteral("4"), QStringLiteral("Ann"), QStringLiteral("fr")},
        {QStringLiteral("5"), QStringLiteral("Abe"), QStringLiteral("fr")},
    };
    QStringList order;
    for (const SpeechVoice &v : VoiceOutput::sortedVoices(voices, QStringLiteral("fr")))
        order.append(v.identifier);
    // The exact language comes first, by name: Abe, Ann. The regional fr-ca follows, although Amy
    // by name alone would stand between them, and then the other languages.
    EXPECT_EQ(order, (QStringList{"5", "4", "2", "3", "1"}));
}
