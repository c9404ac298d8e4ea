#pragma once

#include "voice/AudioSource.h"

#include <QTimer>

// Plays a 16 kHz mono 16-bit WAV file as if it were heard, a piece at a time
// and faster than real time, followed by a second of silence so that the end
// of speech is noticed. For trying dictation without a microphone.
class WavFileSource : public AudioSource
{
    Q_OBJECT

public:
    explicit WavFileSource(QString path, QObject *parent = nullptr);

    bool isPresent() const override;
    bool start() override;
    void stop() override;

    // The samples of a WAV file of the dictation format, or empty.
    static QByteArray readSamples(const QString &path);

private:
    QString m_path;
    QByteArray m_samples;
    qsizetype m_position = 0;
    QTimer m_pace;
};
