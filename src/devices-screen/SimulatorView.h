#pragma once

#include <QWidget>

#include <functional>

class DeviceSkin;
class DevicesModel;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class SimulatorModel;

// The simulator page: the simulator menu by runtime, the live screen in the
// device skin, the commands, Build & Run and the activity log. A thin view
// over the shared SimulatorModel; it has its own DevicesModel for the
// project folder.
class SimulatorView : public QWidget
{
    Q_OBJECT

public:
    // The panel is at least this wide while the page shows.
    static constexpr double PanelWidth = 420;

    // `widenPanel` is asked for PanelWidth when the page shows.
    SimulatorView(SimulatorModel &model, std::function<void(double)> widenPanel, QWidget *parent = nullptr);

    SimulatorModel &model() const { return m_model; }
    DeviceSkin *skin() const { return m_skin; }
    QComboBox *simulatorMenu() const { return m_menu; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildMenu();
    void chooseSimulator(int index);
    void updateControls();
    void updateSkin();
    void syncLog();
    void askForText();
    // Looks for the Xcode project on a worker: never per frame, never on the window's thread.
    void checkProject();
    QString emptyScreenText() const;

    SimulatorModel &m_model;
    DevicesModel *m_devices;
    std::function<void(double)> m_widenPanel;
    QComboBox *m_menu;
    DeviceSkin *m_skin;
    QLabel *m_inputHint;
    QPushButton *m_boot;
    QPushButton *m_appearance;
    QPushButton *m_screenshot;
    QPushButton *m_record;
    QPushButton *m_home;
    QPushButton *m_type;
    QPushButton *m_build;
    QPushButton *m_openApp;
    QPlainTextEdit *m_log;
    QString m_shownLog;
    bool m_hasProject = false;
};
