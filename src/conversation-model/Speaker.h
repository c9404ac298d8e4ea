#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The one speaker the screens share: what reads replies aloud and whether it
// is speaking now. Speech itself is done by the function it is given (the
// voice output of the program); whoever plays the speech reports its start
// and end through setSpeaking, so every view following `isSpeaking` shows the
// same state.
class Speaker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isSpeaking READ isSpeaking NOTIFY isSpeakingChanged)
    Q_PROPERTY(QString audioError READ audioError NOTIFY audioErrorChanged)

public:
    using SpeakFunction = std::function<void(const QString &text, bool force)>;
    using StopFunction = std::function<void()>;

    explicit Speaker(SpeakFunction speak = {}, StopFunction stop = {}, QObject *parent = nullptr);

    bool isSpeaking() const { return m_speaking; }
    void setSpeaking(bool speaking);
    // Why speech could not be played, as whoever plays it reports; empty while it works.
    QString audioError() const { return m_audioError; }
    void setAudioError(const QString &text);

    // `force` speaks even with spoken replies switched off. An empty text
    // speaks nothing.
    void speak(const QString &text, bool force);
    // Stops all speech at once.
    void stop();

signals:
    void isSpeakingChanged();
    void audioErrorChanged();

private:
    SpeakFunction m_speak;
    StopFunction m_stop;
    bool m_speaking = false;
    QString m_audioError;
};
