/*
 * Declares the presence check, start and stop of a microphone capture, with the Qt types only
 * forward-declared.
 */
#pragma once

#include "voice/AudioSource.h"

#include <QPointer>

class QAudioSource;
class QIODevice;

// The system's default audio input through Qt Multimedia.
class MicrophoneSource : public AudioSource
{
    Q_OBJECT

public:
    using AudioSource::AudioSource;
    ~MicrophoneSource() override;

    bool isPresent() const override;
    bool start() override;
    void stop() override;

private:
    QAudioSource *m_input = nullptr;
    // Turns null by itself when the device object is destroyed.
    QPointer<QIODevice> m_device;
};
