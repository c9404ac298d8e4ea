#pragma once

#include "voice/SpeechEngine.h"

// A synthesiser that records what it is handed; the test plays its reports.
class FakeSpeechEngine : public SpeechEngine
{
public:
    QList<Utterance> handed;
    int stops = 0;
    QList<SpeechVoice> installed;

    void speak(const Utterance &utterance) override { handed.append(utterance); }
    void stop() override
    {
        ++stops;
        handed.clear();
    }
    QList<SpeechVoice> voices() const override { return installed; }

    void begin() { emit started(); }
    void say(int length) { emit word(length); }
    void finish()
    {
        if (!handed.isEmpty())
            handed.removeFirst();
        emit finished();
    }
};
