#pragma once

#include <QWidget>

#include <functional>

class QTabBar;
class QVBoxLayout;
class SimulatorModel;
class ThemeStore;

// The devices side panel: a switch between the simulator page and the
// iPhone page, the choice kept in "devices.tab". Each switch builds the
// chosen page anew; the simulator driver is shared and keeps its state.
class DevicesPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr auto SimulatorTab = "sim";
    static constexpr auto DevicesTab = "dev";

    DevicesPanel(SimulatorModel &simulators, std::function<void(double)> widenPanel, ThemeStore &theme,
                 QWidget *parent = nullptr);

    QWidget *page() const { return m_page; }
    QTabBar *pageSwitch() const { return m_switch; }

private:
    void showChosenPage();

    ThemeStore &m_theme;
    SimulatorModel &m_simulators;
    std::function<void(double)> m_widenPanel;
    QTabBar *m_switch;
    QVBoxLayout *m_layout;
    QWidget *m_page = nullptr;
};
