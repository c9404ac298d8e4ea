#pragma once

#include "conversation-model/AgentFeeling.h"
#include "mascots/AvatarFrame.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class AgentPoke;
class MascotVoice;
class QTimer;
class SettingsStore;
class ThemeStore;

// What every avatar of one screen shares: the pokes, the speech output's
// voice and the settings that choose the style. The program's are made by
// the composition root.
struct MascotLinks
{
    AgentPoke &poke;
    MascotVoice &voice;
    SettingsStore &settings;
};

// The agent's mascot wherever the agent is shown. Twenty times a second
// while it is visible it works out a frame (avatarFrame) from the mood, the
// voice, the latest poke and its own clock, and hands it to the drawing of
// the chosen style. A double click pokes the shared AgentPoke, so every avatar
// on screen bounces and reacts.
class AgentAvatar : public QWidget
{
    Q_OBJECT

public:
    using Now = std::function<QDateTime()>;

    AgentAvatar(AgentFeeling::Mood mood, double baseSize, MascotLinks links, ThemeStore &theme,
                QWidget *parent = nullptr);

    // The pokes and voice this avatar shares with the others on its screen.
    MascotLinks links() const { return m_links; }
    AgentFeeling::Mood mood() const { return m_mood; }
    void setMood(AgentFeeling::Mood mood);
    std::optional<AgentFeeling> feeling() const { return m_feeling; }
    void setFeeling(std::optional<AgentFeeling> feeling) { m_feeling = std::move(feeling); }
    bool pokeOnDoubleTap() const { return m_pokeOnDoubleTap; }
    void setPokeOnDoubleTap(bool poke) { m_pokeOnDoubleTap = poke; }
    // Large-display layouts make every avatar half as large again.
    void setRoomy(bool roomy);

    // The frame as it stands now, or at another moment.
    AvatarFrame frame() const;
    AvatarFrame frameAt(const QDateTime &now) const;
    bool isAnimating() const;

    QSize sizeHint() const override;

    // Every avatar made afterwards reads this instead of the real time (null restores it).
    static void setNowForTesting(Now now);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QDateTime now() const;

    AgentFeeling::Mood m_mood;
    MascotLinks m_links;
    std::optional<AgentFeeling> m_feeling;
    double m_baseSize;
    bool m_roomy = false;
    bool m_pokeOnDoubleTap = true;
    Now m_now;
    QDateTime m_start;
    QTimer *m_timer;
};
