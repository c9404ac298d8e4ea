/*
 * Passes replies and remarks to the speech engine and turns its reports into speaking, mouth and
 * error state. Text goes through hand(), which records how long the utterance may take.
 * onStarted(), onWord() and onEnded() then follow the engine's signals. Two single-shot timers
 * share the work: one closes the mouth after a word, the other gives up on speech that never
 * begins or never reports its end. The list of outstanding bounds must match the utterances handed
 * over, so stopping clears it too.
 */
#include "voice/VoiceOutput.h"

#include "config/SettingsStore.h"
#include "core/AssignIfChanged.h"
#include "voice/SpeakableText.h"

#include <QDebug>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace {

// Voice-only output implies spoken replies, whatever the replies setting says.
bool spokenRepliesOn(const SettingsStore &settings)
{
    return settings.speakReplies() || settings.voiceOnlyOutput();
}

} // namespace

VoiceOutput::VoiceOutput(const SettingsStore &settings, std::unique_ptr<SpeechEngine> engine, Clock now,
                         QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_engine(std::move(engine))
    , m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, [this] { setMouth(0); });
    m_endBound.setSingleShot(true);
    connect(&m_endBound, &QTimer::timeout, this, &VoiceOutput::onEndOverdue);
    connect(m_engine.get(), &SpeechEngine::started, this, &VoiceOutput::onStarted);
    connect(m_engine.get(), &SpeechEngine::word, this, &VoiceOutput::onWord);
    connect(m_engine.get(), &SpeechEngine::finished, this, &VoiceOutput::onEnded);
    // A cancelled utterance is settled exactly like a finished one, so its bound leaves the list
    // too.
    connect(m_engine.get(), &SpeechEngine::cancelled, this, &VoiceOutput::onEnded);
    connect(m_engine.get(), &SpeechEngine::failed, this, &VoiceOutput::setAudioError);
    connect(m_engine.get(), &SpeechEngine::voicesChanged, this, &VoiceOutput::voicesChanged);
}

VoiceOutput::~VoiceOutput() = default;

// Does not clean the text, unlike speakSpontaneous(). While speech is under way the reply is
// handed over without stopping it. Otherwise stop() runs first, which also resets the spacing of
// remarks.
void VoiceOutput::speak(const QString &text, bool force)
{
    if (!force && !spokenRepliesOn(m_settings)) {
        qInfo().noquote() << QStringLiteral("🔇 not speaking: Speak replies is off");
        return;
    }
    if (text.isEmpty()) {
        qInfo().noquote() << QStringLiteral("🔇 not speaking: nothing speakable in the reply");
        return;
    }
    // The length only: what is said stays out of the log.
    qInfo().noquote() << QStringLiteral("🔊 speaking %1 chars (force=%2)")
                             .arg(text.size())
                             .arg(force ? QStringLiteral("true") : QStringLiteral("false"));
    if (!m_speaking)
        stop(); // drops a remark that was queued but has not started
    hand({text, chosenVoice(), 0});
}

void VoiceOutput::speakSpontaneous(const QString &text)
{
    if (!spokenRepliesOn(m_settings))
        return;
    const QString cleaned = speakableText(text);
    if (cleaned.isEmpty())
        return;
    const QDateTime now = m_now();
    // A remark that comes too early is dropped, not delayed, and does not move the mark. After one
    // at 0 s, a remark at 12 s is lost and one at 20 s is spoken.
    if (m_lastSpontaneousAt && m_lastSpontaneousAt->msecsTo(now) < qint64(SpontaneousSpacingSeconds * 1000))
        return;
    m_lastSpontaneousAt = now;
    hand({cleaned, chosenVoice(), SpontaneousPauseSeconds});
}

// The bounds are cleared before the engine is stopped, so a cancellation reported during the call
// finds an empty list, which onEnded() accepts.
void VoiceOutput::stop()
{
    m_closeTimer.stop();
    m_endBound.stop();
    m_outstandingBounds.clear();
    m_lastSpontaneousAt.reset();
    m_engine->stop();
    setSpeaking(false);
    setMouth(0);
}

// Does not look at the spoken replies setting, so a voice can be tried while replies are off.
void VoiceOutput::preview()
{
    stop();
    hand({QStringLiteral("This is how I will read your replies."), chosenVoice(), 0});
}

// Checks the stored identifier against the engine's current voices, so a voice that has since been
// removed falls back to the default.
QString VoiceOutput::chosenVoice() const
{
    const QString id = m_settings.speechVoiceID();
    if (id.isEmpty())
        return {};
    const QList<SpeechVoice> voices = m_engine->voices();
    const bool installed
        = std::any_of(voices.cbegin(), voices.cend(), [&id](const SpeechVoice &v) { return v.identifier == id; });
    return installed ? id : QString();
}

QList<SpeechVoice> VoiceOutput::availableVoices() const
{
    // The language part of the locale name: "de_DE" gives "de". The "C" locale names no language
    // and falls back to English.
    QString prefix = QLocale().name().section(u'_', 0, 0);
    if (prefix.isEmpty() || prefix == QLatin1String("C"))
        prefix = QStringLiteral("en");
    return sortedVoices(m_engine->voices(), prefix);
}

QList<SpeechVoice> VoiceOutput::sortedVoices(QList<SpeechVoice> voices, const QString &preferredPrefix)
{
    // By Unicode scalar value, canonically equivalent spellings alike.
    const auto scalars = [](const QString &s) { return s.normalized(QString::NormalizationForm_C).toUcs4(); };
    const auto key = [&preferredPrefix, &scalars](const SpeechVoice &v) {
        // False sorts before true, so languages with the preferred prefix lead. With "de", the
        // order de-DE, en-GB, fr-FR results.
        return std::make_tuple(!v.language.startsWith(preferredPrefix), scalars(v.language), scalars(v.name));
    };
    std::stable_sort(voices.begin(), voices.end(),
                     [&key](const SpeechVoice &a, const SpeechVoice &b) { return key(a) < key(b); });
    return voices;
}

// A word of 1 unit holds for 75 ms, one of 5 for 175 ms and one of 10 for 300 ms. From 11 units on
// the cap of 320 ms applies. Zero and negative lengths count as 1.
int VoiceOutput::holdMilliseconds(int length)
{
    const int n = length < 2 ? 1 : length;
    return std::min(50 + 25 * n, 320);
}

int VoiceOutput::endBoundMilliseconds(const QString &text, double pauseAfterSeconds)
{
    // Far beyond any real speaking rate (about 15 characters a second), so
    // only a synthesiser that lost its audio reaches it.
    return 10'000 + int(text.size()) * 250 + int(pauseAfterSeconds * 1000);
}

void VoiceOutput::hand(const SpeechEngine::Utterance &utterance)
{
    // Recorded before the engine gets the utterance, so a start reported from within speak()
    // already finds its bound.
    m_outstandingBounds.push_back(m_endBoundFor(utterance.text, utterance.pauseAfterSeconds));
    // Until speech begins, the synthesiser may still be starting up (a fresh
    // speech server takes seconds on a busy machine): that wait has a bound
    // of its own, and the utterances' bounds count from their beginning.
    if (!m_speaking)
        m_endBound.start(m_startBound + outstandingBound());
    m_engine->speak(utterance);
}

int VoiceOutput::outstandingBound() const
{
    return std::accumulate(m_outstandingBounds.cbegin(), m_outstandingBounds.cend(), 0);
}

// Restarts the timer without the start allowance, covering the utterance now beginning and those
// still waiting behind it. Speech that begins also clears an earlier error.
void VoiceOutput::onStarted()
{
    if (!m_outstandingBounds.empty())
        m_endBound.start(outstandingBound());
    setAudioError({});
    setSpeaking(true);
}

// Each word restarts the closing timer, so the previous word's timeout cannot shut the mouth
// early. Words of four units or more open it fully, shorter ones to 0.6.
void VoiceOutput::onWord(int length)
{
    m_closeTimer.stop();
    const int n = length < 2 ? 1 : length;
    setMouth(n >= 4 ? 1.0 : 0.6);
    m_closeTimer.start(holdMilliseconds(n));
}

void VoiceOutput::onEnded()
{
    if (!m_outstandingBounds.empty())
        m_outstandingBounds.pop_front();
    // With utterances still waiting the timer keeps running, so a next one that never starts is
    // noticed. With bounds of 20 s and 15 s it began at 35 s, and the second start sets it to 15
    // s.
    if (m_outstandingBounds.empty())
        m_endBound.stop();
    m_closeTimer.stop();
    setSpeaking(false);
    setMouth(0);
}

void VoiceOutput::onEndOverdue()
{
    qWarning().noquote() << (m_speaking ? QStringLiteral("🔇 speech never reported its end; cancelled")
                                        : QStringLiteral("🔇 speech never began; cancelled"));
    // m_speaking must be read before it is reset below: it tells speech that never began, which
    // the user is told about, from speech that lost its end, which is only logged.
    if (!m_speaking)
        setAudioError(tr("Replies can't be spoken: the speech synthesiser never began to speak."));
    m_outstandingBounds.clear();
    m_closeTimer.stop();
    m_engine->stop();
    setSpeaking(false);
    setMouth(0);
}

void VoiceOutput::setSpeaking(bool speaking)
{
    if (assignIfChanged(m_speaking, speaking))
        emit isSpeakingChanged();
}

void VoiceOutput::setMouth(double open)
{
    // qFuzzyCompare does not work against zero, and zero is the closed mouth, so both sides are
    // shifted by one.
    if (qFuzzyCompare(m_mouth + 1, open + 1))
        return;
    m_mouth = open;
    emit mouthOpenChanged();
}

void VoiceOutput::setAudioError(const QString &text)
{
    if (m_audioError == text)
        return;
    if (!text.isEmpty())
        qWarning().noquote() << QStringLiteral("🔇 %1").arg(text);
    m_audioError = text;
    emit audioErrorChanged();
}
