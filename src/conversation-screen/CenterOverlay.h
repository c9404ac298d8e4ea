#pragma once

#include "mascots-screen/AgentAvatar.h"

#include <QPointer>
#include <QWidget>

class TerminalViewModel;
class ThemeStore;

// What sits in the middle of the transcript: while a request runs, the
// pipeline phase badge while a phase is reported, else the thinking mascot
// until the agent's first reasoning or reply text arrives; while the
// conversation is empty and idle, the welcome wallpaper over the whole area.
class CenterOverlay : public QWidget
{
    Q_OBJECT

public:
    enum class Indicator { none, phase, thinking, wallpaper };

    // Lies over `area`, centred, and follows its size.
    CenterOverlay(TerminalViewModel &vm, MascotLinks links, ThemeStore &theme, QWidget *area);

    Indicator indicator() const { return m_indicator; }
    QWidget *content() const { return m_content; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void centre();
    void showBusyContent();

    ThemeStore &m_theme;
    TerminalViewModel &m_vm;
    MascotLinks m_mascot;
    Indicator m_indicator = Indicator::none;
    QString m_phase;
    QPointer<QWidget> m_content;
    bool m_contentQueued = false;
};
