#pragma once

#include "voice/AudioSource.h"
#include "voice/SpeechRecognizer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class VoiceOutput;

// The one dictation engine: microphone audio turned into text on this
// computer. The transcript grows while the user speaks and survives the
// recogniser's segment ends. Main thread only.
class VoiceInput : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isListening READ isListening NOTIFY isListeningChanged)
    Q_PROPERTY(QString transcript READ transcript NOTIFY transcriptChanged)
    Q_PROPERTY(QString unavailable READ unavailable NOTIFY unavailableChanged)

public:
    using SourceFactory = std::function<std::unique_ptr<AudioSource>()>;

    static inline const QString NoRecognizerMessage
        = QStringLiteral("Speech recognition is not available on this device.");
    static inline const QString NoMicrophoneMessage = QStringLiteral("Could not start the microphone.");

    // `speaker` is silenced before listening, so the agent is not heard by
    // its own microphone.
    VoiceInput(std::unique_ptr<SpeechRecognizer> recognizer, SourceFactory makeSource, VoiceOutput *speaker = nullptr,
               QObject *parent = nullptr);
    ~VoiceInput() override;

    bool isListening() const { return m_listening; }
    QString transcript() const { return m_transcript; }
    // Why dictation cannot run; empty when it can.
    QString unavailable() const { return m_unavailable; }

    // `interactive` is the microphone button; the watchdog's silent start
    // needs a recogniser and an input device and never sets a message.
    void start(bool interactive);
    // Ends dictation and closes the audio source at once; returns the transcript.
    QString stop();
    bool authorize();
    // A recogniser model and an audio input are both there.
    bool canStartSilently() const;

    // The recogniser's report for the current run: the segment's text so far.
    void applyResult(const QString &text, bool isFinal);
    void applyError();

signals:
    void isListeningChanged();
    void transcriptChanged();
    void unavailableChanged();

private:
    void setTranscript(const QString &text);
    void setUnavailable(const QString &reason);
    void setListening(bool listening);

    std::unique_ptr<SpeechRecognizer> m_recognizer;
    SourceFactory m_makeSource;
    QPointer<VoiceOutput> m_speaker;
    std::unique_ptr<AudioSource> m_source;
    bool m_listening = false;
    QString m_transcript;
    QString m_unavailable;
    QString m_committed;
    QString m_lastPartial;
    int m_run = 0;
};
