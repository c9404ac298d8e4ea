#pragma once

#include "conversation-model/AgentFeeling.h"

#include <QWidget>

// The agent's mascot: a small face whose eyes and mouth show a mood. It draws
// in the theme's accent colour and bounces briefly when poked.
class AgentAvatar : public QWidget
{
    Q_OBJECT

public:
    AgentAvatar(AgentFeeling::Mood mood, int baseSize, QWidget *parent = nullptr);

    AgentFeeling::Mood mood() const { return m_mood; }
    void setMood(AgentFeeling::Mood mood);
    void setPokeOnDoubleTap(bool poke) { m_pokeOnDoubleTap = poke; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    AgentFeeling::Mood m_mood;
    int m_baseSize;
    bool m_pokeOnDoubleTap = false;
    qint64 m_pokedAtMs = -1;
};
