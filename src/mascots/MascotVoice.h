#pragma once

#include <QObject>

// What the avatars need of the speech output: whether it is speaking and how
// far the mouth is open (0 to 1). The speech output reports into the
// program's one instance, made by the composition root; the avatars read it
// on every frame.
class MascotVoice : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isSpeaking READ isSpeaking NOTIFY changed)
    Q_PROPERTY(double mouthOpen READ mouthOpen NOTIFY changed)

public:
    explicit MascotVoice(QObject *parent = nullptr);

    bool isSpeaking() const { return m_speaking; }
    double mouthOpen() const { return m_mouthOpen; }
    void setSpeaking(bool speaking);
    // Kept within 0 and 1.
    void setMouthOpen(double open);

signals:
    void changed();

private:
    bool m_speaking = false;
    double m_mouthOpen = 0;
};
