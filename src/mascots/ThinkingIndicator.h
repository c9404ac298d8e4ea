#pragma once

#include "conversation-model/AgentFeeling.h"
#include "mascots/BusyCard.h"
#include "mascots/MascotClock.h"

#include <optional>

class AgentAvatar;
class QLabel;
class QTimer;

// The card shown while a request runs: the mascot, a spinner, a word that
// changes every three seconds and the seconds since the card came up.
class ThinkingIndicator : public BusyCard
{
    Q_OBJECT

public:
    static const QStringList &words();
    static const QStringList &spinnerFrames();
    static constexpr double FrameSeconds = 0.08;
    static constexpr double WordSeconds = 3.0;
    static constexpr double LongHaulSeconds = 90.0;

    ThinkingIndicator(AgentFeeling::Mood mood, std::optional<AgentFeeling> feeling, QWidget *parent = nullptr,
                      std::optional<int> seed = std::nullopt);

    // What the card shows after t seconds.
    static QString spinnerAt(double t);
    static QString wordAt(double t, int seed);
    static QString secondsTextAt(double t);
    static AgentFeeling::Mood avatarMoodAt(AgentFeeling::Mood mood, double t);

    int seed() const { return m_seed; }
    QString shownWord() const;
    QString shownSpinner() const;
    QString shownSeconds() const;
    AgentFeeling::Mood shownMood() const;
    AgentAvatar *avatar() const { return m_avatar; }
    // Redraws from the clock now (the timer does this every 0.08 s).
    void tick();
    // A new mood for the mascot; the clock, word and seed go on.
    void setMood(AgentFeeling::Mood mood, std::optional<AgentFeeling> feeling);

private:
    MascotClock m_clock;
    int m_seed;
    AgentFeeling::Mood m_mood;
    AgentAvatar *m_avatar;
    QLabel *m_spinner;
    QLabel *m_word;
    QLabel *m_seconds;
    QTimer *m_timer;
};
