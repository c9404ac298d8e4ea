#pragma once

#include "voice/SpeechEngine.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class SettingsStore;

// The one speaker of the program: speaks replies and unprompted remarks with
// the voice the user picked, and publishes whether speech is under way and
// how far the mouth is open, driven by the synthesiser's word boundaries.
// Main thread only; the engine's reports arrive there too.
class VoiceOutput : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isSpeaking READ isSpeaking NOTIFY isSpeakingChanged)
    Q_PROPERTY(double mouthOpen READ mouthOpen NOTIFY mouthOpenChanged)
    Q_PROPERTY(QString audioError READ audioError NOTIFY audioErrorChanged)

public:
    using Clock = std::function<QDateTime()>;

    static constexpr double SpontaneousSpacingSeconds = 20.0;
    static constexpr double SpontaneousPauseSeconds = 0.25;

    // `settings` (spoken replies, the chosen voice) outlives the output.
    VoiceOutput(const SettingsStore &settings, std::unique_ptr<SpeechEngine> engine, Clock now = {},
                QObject *parent = nullptr);
    ~VoiceOutput() override;

    bool isSpeaking() const { return m_speaking; }
    double mouthOpen() const { return m_mouth; }
    // Why speech could not be played; empty until a failure and again once
    // an utterance begins.
    QString audioError() const { return m_audioError; }

    // `text` is already speakable; `force` speaks with spoken replies off.
    void speak(const QString &text, bool force);
    // Raw agent or companion text, cleaned here and spaced 20 s apart.
    void speakSpontaneous(const QString &text);
    void resetSpontaneousSpacing() { m_lastSpontaneousAt.reset(); }
    void stop();
    // The settings page's preview of the chosen voice.
    void preview();

    // The chosen voice's identifier when it is installed; empty for the default.
    QString chosenVoice() const;
    // Voices of the locale's language first, then by language and name.
    QList<SpeechVoice> availableVoices() const;
    static QList<SpeechVoice> sortedVoices(QList<SpeechVoice> voices, const QString &preferredPrefix);
    // How long the mouth stays open for a word of `length` UTF-16 units.
    static int holdMilliseconds(int length);
    // How long an utterance may go without reporting its end, from its beginning.
    static int endBoundMilliseconds(const QString &text, double pauseAfterSeconds);
    // How long the synthesiser may take to begin speaking what it was handed.
    static constexpr int StartBoundMilliseconds = 60'000;

    SpeechEngine &engine() { return *m_engine; }
    // Tests shorten the bound after which an unfinished utterance is dropped.
    void setEndBoundForTesting(std::function<int(const QString &, double)> bound) { m_endBoundFor = std::move(bound); }
    void setStartBoundForTesting(int milliseconds) { m_startBound = milliseconds; }

signals:
    void isSpeakingChanged();
    void mouthOpenChanged();
    void audioErrorChanged();
    void voicesChanged();

private:
    void hand(const SpeechEngine::Utterance &utterance);
    void onStarted();
    void onWord(int length);
    void onEnded();
    void onEndOverdue();
    int outstandingBound() const;
    void setSpeaking(bool speaking);
    void setMouth(double open);
    void setAudioError(const QString &text);

    const SettingsStore &m_settings;
    std::unique_ptr<SpeechEngine> m_engine;
    Clock m_now;
    bool m_speaking = false;
    double m_mouth = 0;
    QString m_audioError;
    QTimer m_closeTimer;
    QTimer m_endBound;
    // The end bound of each utterance handed over and not yet ended, oldest first.
    std::deque<int> m_outstandingBounds;
    int m_startBound = StartBoundMilliseconds;
    std::optional<QDateTime> m_lastSpontaneousAt;
    std::function<int(const QString &, double)> m_endBoundFor = &VoiceOutput::endBoundMilliseconds;
};
