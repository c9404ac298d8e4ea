/*
 * Runs dictation from an audio source through the recogniser to a growing transcript. start()
 * opens a source and takes a new run number, samples are fed under that number, and the
 * recogniser's reports come back tagged with it. stop() moves the number on before closing
 * anything, so reports from an ended run are ignored. The transcript is the committed text joined
 * with the latest partial text of the current segment.
 */
#include "voice/VoiceInput.h"

#include "core/AssignIfChanged.h"
#include "voice/SpokenSendCode.h"
#include "voice/VoiceOutput.h"

VoiceInput::VoiceInput(std::unique_ptr<SpeechRecognizer> recognizer, SourceFactory makeSource, VoiceOutput *speaker,
                       QObject *parent)
    : QObject(parent)
    , m_recognizer(std::move(recognizer))
    , m_makeSource(std::move(makeSource))
    , m_speaker(speaker)
{
    connect(m_recognizer.get(), &SpeechRecognizer::result, this, [this](int run, const QString &text, bool isFinal) {
        if (run == m_run)
            applyResult(text, isFinal);
    });
    connect(m_recognizer.get(), &SpeechRecognizer::error, this, [this](int run) {
        if (run == m_run)
            applyError();
    });
}

VoiceInput::~VoiceInput()
{
    stop();
}

// Builds a source just to ask whether a device is present; it is destroyed on return without being
// started.
bool VoiceInput::canStartSilently() const
{
    if (!m_recognizer->isAvailable() || !m_makeSource)
        return false;
    const auto probe = m_makeSource();
    return probe && probe->isPresent();
}

bool VoiceInput::authorize()
{
    if (!m_recognizer->isAvailable()) {
        setUnavailable(NoRecognizerMessage);
        return false;
    }
    setUnavailable({});
    return true;
}

void VoiceInput::start(bool interactive)
{
    // Leaves before authorize(), so a silent attempt without a recogniser or device sets no
    // message.
    if (!interactive && !canStartSilently())
        return;
    if (m_listening || !authorize())
        return;
    if (m_speaker)
        m_speaker->stop();
    setTranscript({});
    m_committed.clear();
    m_lastPartial.clear();
    // A missing factory, an absent device and a failed start all end in the same message, with no
    // source kept.
    m_source = m_makeSource ? m_makeSource() : nullptr;
    if (!m_source || !m_source->isPresent() || !m_source->start()) {
        m_source.reset();
        setUnavailable(NoMicrophoneMessage);
        return;
    }
    const int run = ++m_run;
    connect(m_source.get(), &AudioSource::audio, this, [this, run](const QByteArray &samples) {
        if (m_listening && run == m_run)
            m_recognizer->feed(run, samples);
    });
    connect(m_source.get(), &AudioSource::failed, this, [this, run] {
        if (run == m_run)
            applyError();
    });
    // The run begins before listening is switched on. The audio handler drops samples until then,
    // so none is fed to a run that has not begun.
    m_recognizer->begin(run);
    setListening(true);
}

QString VoiceInput::stop()
{
    if (m_listening) {
        // The run ends first: the transcript is the one shown when the stop
        // came. Closing the audio input may deliver pending events, and a late
        // revision of the recogniser's guess must not replace it meanwhile.
        const int ended = m_run++;
        if (m_source) {
            m_source->disconnect(this);
            m_source->stop();
            m_source.reset();
        }
        m_recognizer->end(ended);
        m_committed.clear();
        m_lastPartial.clear();
        setListening(false);
    }
    // When nothing was running, this is the transcript left from the last dictation.
    return m_transcript;
}

void VoiceInput::applyResult(const QString &text, bool isFinal)
{
    if (!m_listening)
        return;
    using SpokenSendCode::joinTranscript;
    // The recogniser started over: keep what it had said so far.
    if (!m_lastPartial.isEmpty() && !text.startsWith(m_lastPartial) && !m_lastPartial.startsWith(text))
        m_committed = joinTranscript(m_committed, m_lastPartial);
    // After "hello wor", the text "hello world" or "hello" only revises the segment. "how are"
    // shares no prefix, so "hello wor" is committed and the transcript reads "hello wor how are".
    m_lastPartial = text;
    setTranscript(joinTranscript(m_committed, text));
    // The whole transcript becomes the base for the next segment. Clearing the partial keeps that
    // segment from being taken for a restart, which would commit the same words twice.
    if (isFinal) {
        m_committed = m_transcript;
        m_lastPartial.clear();
    }
}

void VoiceInput::applyError()
{
    if (m_listening)
        stop();
}

void VoiceInput::setTranscript(const QString &text)
{
    if (assignIfChanged(m_transcript, text))
        emit transcriptChanged();
}

void VoiceInput::setUnavailable(const QString &reason)
{
    if (assignIfChanged(m_unavailable, reason))
        emit unavailableChanged();
}

void VoiceInput::setListening(bool listening)
{
    if (assignIfChanged(m_listening, listening))
        emit isListeningChanged();
}
