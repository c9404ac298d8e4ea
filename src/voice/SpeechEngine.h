#pragma once

#include <QList>
#include <QObject>
#include <QString>

// One installed synthesiser voice.
struct SpeechVoice
{
    QString identifier;
    QString name;
    QString language;

    bool operator==(const SpeechVoice &) const = default;
};

// What the speaker asks of a speech synthesiser. Utterances queue behind each
// other; each reports its start, every word it is about to say (the word's
// length in UTF-16 units) and its end or cancellation, always on the thread
// the engine lives on. An utterance that cannot be played reports why
// (failed) before its cancellation.
class SpeechEngine : public QObject
{
    Q_OBJECT

public:
    struct Utterance
    {
        QString text;
        QString voiceIdentifier; // empty: the synthesiser's default voice
        double pauseAfterSeconds = 0;
    };

    using QObject::QObject;

    virtual void speak(const Utterance &utterance) = 0;
    // Silences the current utterance and drops every queued one.
    virtual void stop() = 0;
    // The installed voices, as far as the engine knows them yet.
    virtual QList<SpeechVoice> voices() const = 0;

signals:
    void started();
    void word(int length);
    void finished();
    void cancelled();
    // `reason`: what stands in the way, in words for the user.
    void failed(const QString &reason);
    void voicesChanged();
};
