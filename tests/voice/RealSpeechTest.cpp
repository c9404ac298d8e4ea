// Speech and dictation against the real engines: speech-dispatcher speaking
// into a private PulseAudio null sink, and PocketSphinx hearing flite audio
// from a file or from the sink's monitor as the microphone.
#include "LogCapture.h"
#include "support/NoSpeechDispatcher.h"
#include "support/PulseNullSink.h"
#include "config/SettingsStore.h"
#include "support/QtPrinters.h"
#include "support/SpokenAudio.h"
#include "support/Wait.h"
#include "voice/MicrophoneSource.h"
#include "voice/PocketSphinxRecognizer.h"
#include "voice/SpeechDispatcherEngine.h"
#include "voice/SpokenSendCode.h"
#include "voice/VoiceInput.h"
#include "voice/VoiceOutput.h"
#include "voice/WavFileSource.h"
#include "support/TestSettings.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using vantle::test::waitUntil;

namespace {

// Dictates `wav` through the file source until `heard` accepts the
// transcript (or a minute and a half passed) and gives the transcript back.
QString dictate(const QString &wav, const std::function<bool(const QString &)> &heard)
{
    VoiceInput input(std::make_unique<PocketSphinxRecognizer>(),
                     [wav] { return std::make_unique<WavFileSource>(wav); });
    // With true a failed start leaves its reason in unavailable(), which the next lines hand back
    // in place of a transcript.
    input.start(true);
    if (!input.isListening())
        return QStringLiteral("<not listening: %1>").arg(input.unavailable());
    // The result is not looked at: after a timeout the transcript so far is returned, and the
    // caller's comparison fails showing what was heard.
    waitUntil([&] { return heard(input.transcript()); }, 90'000);
    return input.stop();
}

} // namespace

TEST(RealDictationTest, flite_audio_from_a_file_is_dictated)
{
    QTemporaryDir dir;
    const QString open = spokenWav(dir, QStringLiteral("open the file"), QStringLiteral("kal16"));
    // An empty path means there is no audio to dictate, so the test ends here and not after a long
    // wait.
    ASSERT_FALSE(open.isEmpty());
    const QString expected = QStringLiteral("open the file");
    // Only the whole sentence ends the wait, so a partial such as "open the" lets the dictation
    // run on.
    EXPECT_EQ(dictate(open, [&](const QString &t) { return t == expected; }), expected);

    const QString fix = spokenWav(dir, QStringLiteral("please fix it one two three"), QStringLiteral("rms"));
    ASSERT_FALSE(fix.isEmpty());
    // Waits for the code at the end and not for the whole sentence, so wrongly heard words before
    // it show in the comparison below without using up the full wait.
    const QString heard
        = dictate(fix, [](const QString &t) { return stripSpokenSendCode(t, QStringLiteral("123")).has_value(); });
    EXPECT_EQ(stripSpokenSendCode(heard, QStringLiteral("123")), QStringLiteral("please fix it")) << qPrintable(heard);
}

TEST(RealDictationTest, no_model_or_no_file_says_why)
{
    // Both the model and the file are missing here, and the recogniser's message is the one
    // expected: it takes precedence over the microphone's.
    VoiceInput noModel(std::make_unique<PocketSphinxRecognizer>(QStringLiteral("/nonexistent/model")),
                       [] { return std::make_unique<WavFileSource>(QStringLiteral("/nonexistent.wav")); });
    EXPECT_FALSE(noModel.canStartSilently());
    noModel.start(true);
    EXPECT_EQ(noModel.unavailable(), VoiceInput::NoRecognizerMessage);

    // With the default model the start gets past the recogniser and fails on the file that isn't
    // there.
    VoiceInput noInput(std::make_unique<PocketSphinxRecognizer>(),
                       [] { return std::make_unique<WavFileSource>(QStringLiteral("/nonexistent.wav")); });
    noInput.start(true);
    EXPECT_EQ(noInput.unavailable(), VoiceInput::NoMicrophoneMessage);
    EXPECT_FALSE(noInput.isListening());
}

TEST(RealDictationTest, the_sink_monitor_heard_as_the_microphone)
{
    // The sink has to be up before the microphone source and the player are made, as both are to
    // use it.
    PulseNullSink sink;
    ASSERT_TRUE(sink.isReady());
    QTemporaryDir dir;
    const QString open = spokenWav(dir, QStringLiteral("open the file"), QStringLiteral("kal16"));
    ASSERT_FALSE(open.isEmpty());
    VoiceInput input(std::make_unique<PocketSphinxRecognizer>(), [] { return std::make_unique<MicrophoneSource>(); });
    input.start(true);
    ASSERT_TRUE(input.isListening()) << qPrintable(input.unavailable());
    // Played in a child process while this one listens.
    QProcess player;
    // The player names the sink whose monitor the input is listening to.
    player.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("nullsink"), open});
    // A failure here doesn't end the test, so the player is still waited for and the input
    // stopped.
    EXPECT_TRUE(waitUntil([&] { return input.transcript() == QStringLiteral("open the file"); }, 90'000))
        << qPrintable(input.transcript());
    // A QProcess destroyed while its program runs kills it, so the player gets up to 10 s to end
    // by itself.
    player.waitForFinished(10'000);
    input.stop();
}

TEST(RealSpeechTest, speech_dispatcher_speaks_into_the_null_sink)
{
    PulseNullSink sink;
    ASSERT_TRUE(sink.isReady());
    QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("heard.wav"));
    vantle::test::TestSettings stored;
    // The replies below are spoken unforced, so the setting has to let them through.
    stored.settings.setSpeakReplies(true);
    {
        VoiceOutput voice(stored.settings, std::make_unique<SpeechDispatcherEngine>());
        // Both lists take down every change as it is signalled, so a state that is over between
        // two polls is still seen.
        QList<bool> speaking;
        QList<double> mouth;
        QObject::connect(&voice, &VoiceOutput::isSpeakingChanged, &voice, [&] { speaking.append(voice.isSpeaking()); });
        QObject::connect(&voice, &VoiceOutput::mouthOpenChanged, &voice, [&] { mouth.append(voice.mouthOpen()); });

        // Recording begins before the speech so that the first words are in the file.
        sink.startRecording(recording);
        voice.speak(QStringLiteral("Open the file and read it to me."), false);
        // Looks in the list and not at isSpeaking(), which could already be false again after a
        // short utterance.
        ASSERT_TRUE(waitUntil([&] { return speaking.contains(true); }, 60'000))
            << "speech-dispatcher's log:\n" << qPrintable(sink.speechDispatcherLog());
        ASSERT_TRUE(waitUntil([&] { return !voice.isSpeaking(); }, 30'000));
        sink.stopRecording();
        // One utterance gives exactly one beginning and one end, with no flicker between its
        // words.
        EXPECT_EQ(speaking, (QList<bool>{true, false}));
        // A word of four letters or more opens the mouth fully, a shorter one to 0.6; the sentence
        // has both kinds.
        EXPECT_TRUE(mouth.contains(1.0)); // "Open", "file", "read"
        EXPECT_TRUE(mouth.contains(0.6)); // "the", "and", "it", "to"
        EXPECT_EQ(voice.mouthOpen(), 0);
        // The reports could come without any sound, so the loudness of the recording is checked
        // too.
        EXPECT_GT(PulseNullSink::rmsAmplitude(recording), 0.01);
        EXPECT_EQ(voice.audioError(), QString());

        // stop() silences at once: the daemon reports the cancellation and
        // nothing more is played.
        QSignalSpy cancelled(&voice.engine(), &SpeechEngine::cancelled);
        // The sentence has to be long enough that it is still being spoken when stop() comes.
        voice.speak(QStringLiteral("This is a much longer sentence that would take several seconds to say "
                                   "if nobody stopped it halfway through its many words."),
                    false);
        ASSERT_TRUE(waitUntil([&] { return voice.isSpeaking(); }, 30'000));
        voice.stop();
        // Checked without waiting: stop() changes the state itself, and the daemon's report of the
        // cancellation follows later.
        EXPECT_FALSE(voice.isSpeaking());
        EXPECT_EQ(voice.mouthOpen(), 0);
        ASSERT_TRUE(waitUntil([&] { return cancelled.count() > 0; }, 10'000));
        const QString after = dir.filePath(QStringLiteral("after.wav"));
        // Recorded only after the cancellation was reported, so sound from before the stop is not
        // in this file.
        sink.startRecording(after);
        // The condition is never true, so this waits out the full second while the recording runs.
        waitUntil([] { return false; }, 1000); // a second of what the sink plays now
        sink.stopRecording();
        EXPECT_LT(PulseNullSink::rmsAmplitude(after), 0.01);
        EXPECT_FALSE(voice.isSpeaking());

        // With both settings off nothing is spoken, and the log says so.
        stored.settings.setSpeakReplies(false);
        // The capture has to be in place before speak(), which writes the reason as it turns the
        // reply down.
        LogCapture log;
        voice.speak(QStringLiteral("Not to be heard."), false);
        EXPECT_TRUE(log.contains(QStringLiteral("🔇 not speaking: Speak replies is off")));
        EXPECT_FALSE(voice.isSpeaking());
    }
}

// With no speech-dispatcher to be had, speaking says why as the speaker's
// audio error, once, and nothing is played.
TEST(RealSpeechTest, an_unreachable_speech_dispatcher_is_the_audio_error)
{
    // Stands before the engine is made, so that the engine finds no daemon from its first attempt
    // on.
    vantle::test::NoSpeechDispatcher noDaemon;
    vantle::test::TestSettings stored;
    VoiceOutput voice(stored.settings, std::make_unique<SpeechDispatcherEngine>());
    QSignalSpy errors(&voice, &VoiceOutput::audioErrorChanged);
    QSignalSpy cancelled(&voice.engine(), &SpeechEngine::cancelled);
    QList<bool> speaking;
    QObject::connect(&voice, &VoiceOutput::isSpeakingChanged, &voice, [&] { speaking.append(voice.isSpeaking()); });

    // Forced, so the settings can't be why nothing is spoken.
    voice.speak(QStringLiteral("Can anyone hear me?"), true);
    // A failed utterance ends as cancelled, as a stopped one does, so callers get an end for it
    // either way.
    ASSERT_TRUE(waitUntil([&] { return cancelled.count() == 1; }, 120'000));
    // Only the fixed beginning is compared; the detail in the parentheses is left open and printed
    // on failure.
    EXPECT_TRUE(
        voice.audioError().startsWith(QStringLiteral("Replies can't be spoken: speech-dispatcher is not available (")))
        << qPrintable(voice.audioError());
    EXPECT_EQ(errors.count(), 1);
    // Speaking is never announced for an utterance that didn't begin, not even for a moment.
    EXPECT_TRUE(speaking.isEmpty());

    // The next utterance fails the same way; the error stays as it was.
    const QString first = voice.audioError();
    voice.speak(QStringLiteral("Still nothing?"), true);
    // Two cancellations but still one audioErrorChanged: each utterance gets its own end, while an
    // unchanged error is not signalled again.
    ASSERT_TRUE(waitUntil([&] { return cancelled.count() == 2; }));
    EXPECT_EQ(voice.audioError(), first);
    EXPECT_EQ(errors.count(), 1);
    EXPECT_FALSE(voice.isSpeaking());
}
