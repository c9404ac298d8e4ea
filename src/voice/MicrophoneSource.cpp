/*
 * Captures the default microphone through Qt and passes on the samples as they arrive. start()
 * picks the device anew on each call, and stop() undoes it from any stage, so restarting, failed
 * starts and destruction share one cleanup.
 */
#include "voice/MicrophoneSource.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

namespace {

QAudioFormat dictationFormat()
{
    QAudioFormat format;
    format.setSampleRate(AudioSource::SampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

} // namespace

MicrophoneSource::~MicrophoneSource()
{
    stop();
}

bool MicrophoneSource::isPresent() const
{
    return !QMediaDevices::defaultAudioInput().isNull();
}

bool MicrophoneSource::start()
{
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull() || !device.isFormatSupported(dictationFormat()))
        return false;
    m_input = new QAudioSource(device, dictationFormat(), this);
    m_device = m_input->start();
    // A device can accept the format and still fail to open, so the half-made input is removed
    // before reporting failure.
    if (!m_device || m_input->error() != QAudio::NoError) {
        stop();
        return false;
    }
    connect(m_device, &QIODevice::readyRead, this, [this] {
        if (m_device)
            emit audio(m_device->readAll());
    });
    connect(m_input, &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && m_input && m_input->error() != QAudio::NoError)
            emit failed();
    });
    return true;
}

void MicrophoneSource::stop()
{
    if (!m_input)
        return;
    // Both disconnects come before stopping, so neither late samples nor the resulting state
    // change can emit a signal.
    if (m_device)
        disconnect(m_device, nullptr, this, nullptr);
    disconnect(m_input, nullptr, this, nullptr);
    m_input->stop();
    delete m_input;
    m_input = nullptr;
    // The audio source owns this device, so it is only cleared.
    m_device = nullptr;
}
