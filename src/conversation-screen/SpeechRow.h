#pragma once

#include "mascots-screen/AgentAvatar.h"

#include <QWidget>

class QLabel;
class QToolButton;
class Speaker;
class ThemeStore;

// The row under the conversation while the shared speaker speaks: the
// speaking mascot, "Speaking…" and a button that stops all speech at once.
// It shows itself only while the speaker is speaking.
class SpeechRow : public QWidget
{
    Q_OBJECT

public:
    SpeechRow(Speaker &speaker, MascotLinks links, ThemeStore &theme, QWidget *parent = nullptr);

    QToolButton *stopButton() const { return m_stop; }
    QLabel *label() const { return m_label; }

private:
    void restyle();

    ThemeStore &m_theme;
    Speaker &m_speaker;
    QLabel *m_label;
    QToolButton *m_stop;
};
