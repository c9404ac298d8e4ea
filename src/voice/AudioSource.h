#pragma once

#include <QByteArray>
#include <QObject>

// Where dictation hears from: 16 kHz mono signed 16-bit little-endian audio,
// handed out in pieces on the thread the source lives on.
class AudioSource : public QObject
{
    Q_OBJECT

public:
    static constexpr int SampleRate = 16000;

    using QObject::QObject;

    // Whether there is anything to hear from at all (a device, a file).
    virtual bool isPresent() const = 0;
    // False when it cannot start; then it sends nothing.
    virtual bool start() = 0;
    // Closes at once; nothing is sent after it returns.
    virtual void stop() = 0;

signals:
    void audio(const QByteArray &samples);
    // The source broke off while running.
    void failed();
};
