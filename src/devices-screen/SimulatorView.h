#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class DeviceSkin;
class DevicesModel;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class SimulatorModel;
class SimulatorSheet;

// The simulator page: the simulator menu by runtime, the live screen in the
// device skin, the commands, Build & Run and the activity log. A thin view
// over the shared SimulatorModel; it has its own DevicesModel for the
// project folder. The panel's copy can show a larger one in a sheet.
class SimulatorView : public QWidget
{
    Q_OBJECT

public:
    // The panel is at least this wide while the page shows.
    static constexpr double PanelWidth = 420;

    // The side panel's copy, or the one inside the expanded sheet.
    enum class Form { Panel, Sheet };

    // `widenPanel` is asked for PanelWidth when the page shows.
    SimulatorView(SimulatorModel &model, std::function<void(double)> widenPanel, Form form, QWidget *parent = nullptr);

    SimulatorModel &model() const { return m_model; }
    DeviceSkin *skin() const { return m_skin; }
    QComboBox *simulatorMenu() const { return m_menu; }
    // None in the sheet's copy.
    QToolButton *expandButton() const { return m_expand; }
    // The open expanded sheet, if any.
    SimulatorSheet *sheet() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildMenu();
    void chooseSimulator(int index);
    void updateControls();
    void updateSkin();
    void syncLog();
    void askForText();
    void expand();
    void restyle();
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
    QToolButton *m_expand = nullptr;
    QPointer<SimulatorSheet> m_sheet;
    QString m_shownLog;
    bool m_hasProject = false;
};
