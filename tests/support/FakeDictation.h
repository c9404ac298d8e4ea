#pragma once

#include "voice/AudioSource.h"
#include "voice/SpeechRecognizer.h"

#include <functional>

// A recogniser the test speaks for, and a microphone that may be missing or
// refuse to start. The rules of dictation are tested on them; the real
// recogniser and file source have tests of their own.
class FakeRecognizer : public SpeechRecognizer
{
public:
    bool available = true;
    int run = -1;
    int fed = 0;
    QList<int> ended;

    bool isAvailable() const override { return available; }
    void begin(int r) override { run = r; }
    void feed(int, const QByteArray &) override { ++fed; }
    void end(int r) override { ended.append(r); }

    void hear(const QString &text, bool isFinal = false) { emit result(run, text, isFinal); }
    void hearLate(int oldRun, const QString &text) { emit result(oldRun, text, true); }
};

class FakeMicrophone : public AudioSource
{
public:
    struct State
    {
        bool present = true;
        bool startable = true;
        int open = 0; // sources started and not yet stopped
        // Runs while a running source closes, as pending events may be
        // delivered while a real audio input stops.
        std::function<void()> whileStopping;
    };

    explicit FakeMicrophone(State &state)
        : m_state(state)
    {
    }
    ~FakeMicrophone() override { stop(); }

    bool isPresent() const override { return m_state.present; }
    bool start() override
    {
        if (!m_state.present || !m_state.startable)
            return false;
        m_running = true;
        ++m_state.open;
        return true;
    }
    void stop() override
    {
        if (!m_running)
            return;
        if (m_state.whileStopping)
            m_state.whileStopping();
        --m_state.open;
        m_running = false;
    }
    void send() { emit audio(QByteArray(2048, '\0')); }

private:
    State &m_state;
    bool m_running = false;
};
