#pragma once

#include <QDialog>

class SheetChrome;
class SimulatorModel;
class SimulatorView;
class ThemeStore;

// The larger copy of the simulator page in a window-modal sheet titled
// "iOS Simulator". Its page shares the driver with the panel's and never
// widens the side panel. Deletes itself when closed.
class SimulatorSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MinimumWidth = 480;
    static constexpr int MinimumHeight = 620;
    static constexpr int FirstWidth = 540;
    static constexpr int FirstHeight = 760;

    SimulatorSheet(SimulatorModel &model, ThemeStore &theme, QWidget *parent);

    SheetChrome *chrome() const { return m_chrome; }
    SimulatorView *page() const { return m_page; }

private:
    SimulatorView *m_page;
    SheetChrome *m_chrome;
};
