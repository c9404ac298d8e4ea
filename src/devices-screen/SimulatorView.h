#pragma once

#include "chrome/TextPrompt.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class DeviceSkin;
class DevicesModel;
class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class SimulatorMenuButton;
class SimulatorModel;
class SimulatorPlaceholder;
class SimulatorSheet;
class ThemeStore;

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

    // The toolbar's icon buttons, left to right.
    enum class Command { BuildAndRun, Screenshot, Record, Appearance, Home, Type, OpenApp, Log, Power };
    static constexpr int CommandCount = 9;

    // `widenPanel` is asked for PanelWidth when the page shows.
    SimulatorView(SimulatorModel &model, std::function<void(double)> widenPanel, Form form, ThemeStore &theme,
                  QWidget *parent = nullptr);

    SimulatorModel &model() const { return m_model; }
    DeviceSkin *skin() const { return m_skin; }
    // The simulators by runtime, then "Refresh list".
    SimulatorMenuButton *simulatorMenu() const { return m_menu; }
    // What the skin shows while there is no screen picture.
    SimulatorPlaceholder *screenPlaceholder() const { return m_placeholder; }
    // The open typing prompt, if any.
    TextPrompt *typingPrompt() const { return m_typing; }
    // None in the sheet's copy.
    QToolButton *expandButton() const { return m_expand; }
    // The appearance and Simulator.app menu, open while a simulator is booted.
    QToolButton *displayMenu() const { return m_display; }
    // Green while the simulator is booted, else gray.
    QWidget *statusDot() const { return m_dot; }
    // The open expanded sheet, if any.
    SimulatorSheet *sheet() const;
    // The pill that holds the toolbar's icon buttons.
    QWidget *toolbar() const { return m_toolbar; }
    QToolButton *toolbarButton(Command command) const { return m_buttons[static_cast<int>(command)].button; }
    // The symbol a toolbar button shows now and the colour it is drawn in.
    QString symbolOf(Command command) const { return m_buttons[static_cast<int>(command)].symbol; }
    QColor colourOf(Command command) const { return m_buttons[static_cast<int>(command)].colour; }
    // Lies over Build & Run while a build or run is under way.
    QWidget *buildSpinner() const { return m_spinner; }
    // The activity log; shown only while the log button is on.
    QPlainTextEdit *logView() const { return m_log; }
    bool showsLog() const { return m_showLog; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildMenu();
    void updateMenuLabel();
    void handleSelectionChange();
    void pressHomeButton();
    void updateControls();
    void updateSkin();
    void syncLog();
    void askForText();
    void sendTypedText();
    void expand();
    void restyle();
    void toggleLog();
    QToolButton *addCommand(Command command, QLayout *row);
    void setCommand(Command command, const QString &symbol, std::optional<QColor> tint, bool enabled,
                    const QString &toolTip);
    // Looks for the Xcode project on a worker: never per frame, never on the window's thread.
    void checkProject();
    // Without xcrun the empty list says which tool is missing.
    QString noSimulatorCaption() const;

    ThemeStore &m_theme;
    SimulatorModel &m_model;
    DevicesModel *m_devices;
    std::function<void(double)> m_widenPanel;
    SimulatorMenuButton *m_menu;
    QMenu *m_simulators;
    DeviceSkin *m_skin;
    SimulatorPlaceholder *m_placeholder;
    QLabel *m_inputHint;
    struct ToolbarButton
    {
        QToolButton *button = nullptr;
        QString symbol;
        QColor colour;
    };
    QWidget *m_toolbar;
    std::array<ToolbarButton, CommandCount> m_buttons;
    QWidget *m_spinner;
    QWidget *m_logArea;
    QPlainTextEdit *m_log;
    QToolButton *m_expand = nullptr;
    QToolButton *m_display;
    QAction *m_appearanceAction;
    QWidget *m_dot;
    QPointer<SimulatorSheet> m_sheet;
    QPointer<TextPrompt> m_typing;
    QString m_shownLog;
    bool m_hasProject = false;
    bool m_showLog = false;
};
