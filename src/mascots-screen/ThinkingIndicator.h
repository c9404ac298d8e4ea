#pragma once

#include "conversation-model/AgentFeeling.h"
#include "mascots-screen/AgentAvatar.h"
#include "mascots-screen/BusyCard.h"
#include "mascots/MascotClock.h"

#include <optional>

class CountUpText;
class QLabel;
class QTimer;
class ThemeStore;

// The card shown while a request runs: the mascot, a spinner, a word that
// changes every three seconds and the seconds since the card came up. Its
// clock runs while it is shown; its colours and fonts follow the theme.
class ThinkingIndicator : public BusyCard
{
    Q_OBJECT

public:
    static const QStringList &words();
    static const QStringList &spinnerFrames();
    static constexpr double FrameSeconds = 0.08;
    static constexpr double WordSeconds = 3.0;
    static constexpr double LongHaulSeconds = 90.0;

    ThinkingIndicator(AgentFeeling::Mood mood, std::optional<AgentFeeling> feeling, MascotLinks links,
                      ThemeStore &theme, QWidget *parent = nullptr, std::optional<int> seed = std::nullopt);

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
    QLabel *spinnerLabel() const { return m_spinner; }
    QLabel *wordLabel() const { return m_word; }
    CountUpText *secondsText() const { return m_seconds; }
    // Redraws from the clock now (the timer does this every 0.08 s while shown).
    void tick();
    // A new mood for the mascot; the clock, word and seed go on.
    void setMood(AgentFeeling::Mood mood, std::optional<AgentFeeling> feeling);

signals:
    // The whole seconds shown went on (once a second while the card is up).
    void secondsChanged(qint64 seconds);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void restyle();

    MascotClock m_clock;
    int m_seed;
    AgentFeeling::Mood m_mood;
    AgentAvatar *m_avatar;
    QLabel *m_spinner;
    QLabel *m_word;
    CountUpText *m_seconds;
    qint64 m_shownSeconds = -1;
    QTimer *m_timer;
};
