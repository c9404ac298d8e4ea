/*
 * Shows the chosen simulator's screen between a menu row and a toolbar, with a log that can be
 * folded out. User actions go to the SimulatorModel or the shared settings; their change signals
 * lead back to functions that read the model again and redraw the menu, the controls, the log or
 * the skin. updateControls() is the hub: it works out the state of the buttons, the hint, the
 * touch handlers and the placeholder in one pass. The constructor builds the widgets, then
 * connects them, then draws once; data is requested when the page is shown.
 */
#include "devices-screen/SimulatorView.h"

#include "theme/Color.h"
#include "theme/Theme.h"
#include "theme/ThemeStore.h"
#include "chrome/FilledCircle.h"
#include "chrome/TextPrompt.h"
#include "devices-screen/BusySpinner.h"
#include "devices-screen/DeviceSkin.h"
#include "devices-screen/LogMirror.h"
#include "devices-screen/ProjectLookup.h"
#include "devices-screen/SimulatorMenuButton.h"
#include "devices-screen/SimulatorPlaceholder.h"
#include "devices-screen/SimulatorSheet.h"
#include "devices/DeviceSettings.h"
#include "devices/DevicesModel.h"
#include "devices/SimulatorModel.h"
#include "devices/ToolLocator.h"
#include "devices/XcodeTools.h"
#include "chrome/SymbolIcons.h"

#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// `role` points to a member of Palette, so the caller names the colour, as in &Palette::border,
// and the string is read from the palette in force at that moment.
QColor simulatorPaletteColour(const ThemeStore &theme, QString Palette::*role)
{
    return Color::fromHex(theme.palette().*role);
}

// The rounded pill behind the toolbar's buttons, in the theme's surface
// colour with a thin border line.
class SimulatorToolbarPill : public QWidget
{
public:
    SimulatorToolbarPill(ThemeStore &theme, QWidget *parent)
        : QWidget(parent)
        , m_theme(theme)
    {
        setObjectName(QStringLiteral("simulatorToolbar"));
        connect(&m_theme, &ThemeStore::appearanceChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side puts the one-pixel border on whole pixels and keeps it
        // inside the widget.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // At a height of 42 the frame is 41 high and the radius 20.5, which makes the ends half
        // circles. From a height of 45 on, the radius stays at 22.
        const qreal radius = std::min<qreal>(22, frame.height() / 2);
        painter.setPen(QPen(simulatorPaletteColour(m_theme, &Palette::border), 1));
        painter.setBrush(simulatorPaletteColour(m_theme, &Palette::surface));
        painter.drawRoundedRect(frame, radius, radius);
    }

private:
    const ThemeStore &m_theme;
};

// A 1 x 18 line in the border colour with 4 points either side.
class SimulatorToolbarSeparator : public QWidget
{
public:
    SimulatorToolbarSeparator(ThemeStore &theme, QWidget *parent)
        : QWidget(parent)
        , m_theme(theme)
    {
        setFixedSize(9, 18);
        connect(&m_theme, &ThemeStore::appearanceChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(4, 0, 1, 18), simulatorPaletteColour(m_theme, &Palette::border));
    }

private:
    const ThemeStore &m_theme;
};

// An 8 x 8 circle in its colour.
class SimulatorStatusDot : public QWidget
{
public:
    explicit SimulatorStatusDot(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("simulatorStatusDot"));
        setFixedSize(8, 8);
    }
    void setColour(const QColor &colour)
    {
        m_colour = colour;
        update();
    }
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *) override { paintFilledCircle(this, m_colour); }

private:
    QColor m_colour;
};

} // namespace

// The view makes a DevicesModel of its own on the simulator model's runner and settings. It
// supplies the project folder for checkProject() and is handed to buildAndRun(). The
// SimulatorModel belongs to the caller and must outlive the view, which keeps a reference to it.
SimulatorView::SimulatorView(SimulatorModel &model, std::function<void(double)> widenPanel, Form form,
                             ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_devices(new DevicesModel(model.runner(), model.settings(), this))
    , m_widenPanel(std::move(widenPanel))
    , m_menu(new SimulatorMenuButton(m_theme, this))
    , m_simulators(new QMenu(m_menu))
    , m_skin(new DeviceSkin(this))
    , m_placeholder(new SimulatorPlaceholder(m_theme))
    , m_inputHint(new QLabel(this))
    , m_toolbar(new SimulatorToolbarPill(m_theme, this))
    , m_spinner(nullptr)
    , m_logArea(new QWidget(this))
    , m_log(new QPlainTextEdit(m_logArea))
{
    m_simulators->setObjectName(QStringLiteral("simulatorMenuList"));
    m_menu->setMenu(m_simulators);
    m_skin->setPlaceholder(m_placeholder);
    connect(m_placeholder, &SimulatorPlaceholder::bootRequested, &m_model, &SimulatorModel::boot);
    m_display = new QToolButton(this);
    m_display->setObjectName(QStringLiteral("simulatorDisplayMenu"));
    m_display->setText(tr("Display"));
    m_display->setAutoRaise(true);
    m_display->setPopupMode(QToolButton::InstantPopup);
    // Drops the style's menu arrow; restyle() sets a width that has no room for one.
    m_display->setStyleSheet(QStringLiteral("QToolButton { padding: 2px 4px; } QToolButton::menu-indicator { image: none; width: 0; }"));
    auto *displayMenu = new QMenu(m_display);
    m_appearanceAction = displayMenu->addAction(tr("Dark appearance"));
    QAction *openApp = displayMenu->addAction(tr("Open in Simulator.app"));
    m_display->setMenu(displayMenu);
    connect(m_appearanceAction, &QAction::triggered, &m_model, &SimulatorModel::toggleAppearance);
    connect(openApp, &QAction::triggered, &m_model, &SimulatorModel::openInSimulatorApp);
    m_dot = new SimulatorStatusDot(this);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(12, 8, 12, 8);
    top->setSpacing(6);
    top->addWidget(m_menu);
    top->addWidget(m_display);
    top->addStretch(1);
    top->addWidget(m_dot);
    // Only the panel form gets this button, so restyle() tests m_expand before using it.
    if (form == Form::Panel) {
        m_expand = new QToolButton(this);
        m_expand->setObjectName(QStringLiteral("simulatorExpand"));
        m_expand->setAutoRaise(true);
        m_expand->setToolTip(tr("Expand"));
        m_expand->setAccessibleName(tr("Expand"));
        connect(m_expand, &QToolButton::clicked, this, &SimulatorView::expand);
        top->addWidget(m_expand);
    }

    // One row of icon buttons in four groups on a rounded pill.
    auto *row = new QHBoxLayout(m_toolbar);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(2);
    const auto group = [&](std::initializer_list<Command> commands) {
        // A separator goes before each group but the first, whose row is still empty: four groups
        // make three separators.
        if (row->count() > 0)
            row->addWidget(new SimulatorToolbarSeparator(m_theme, m_toolbar));
        for (Command command : commands)
            addCommand(command, row);
    };
    // The groups must be made before the first use of toolbarButton() below, as addCommand()
    // creates the buttons.
    group({Command::BuildAndRun});
    group({Command::Screenshot, Command::Record, Command::Appearance});
    group({Command::Home, Command::Type, Command::OpenApp, Command::Log});
    group({Command::Power});
    // A child of the play button and in no layout, so that it lies over the icon and moves with
    // the button.
    auto *spinner = new BusySpinner(14, toolbarButton(Command::BuildAndRun));
    spinner->setObjectName(QStringLiteral("simulatorBuildSpinner"));
    // 34 and 30 are the button size fixed in addCommand(). A spinner 14 wide and 14 high lands at
    // 10, 8, the middle of the button.
    spinner->move((34 - spinner->width()) / 2, (30 - spinner->height()) / 2);
    spinner->hide();
    m_spinner = spinner;
    auto *toolbarRow = new QHBoxLayout;
    toolbarRow->setContentsMargins(10, 10, 10, 10);
    toolbarRow->addStretch(1);
    toolbarRow->addWidget(m_toolbar);
    toolbarRow->addStretch(1);

    m_inputHint->setObjectName(QStringLiteral("simulatorInputHint"));
    m_inputHint->setWordWrap(true);
    m_inputHint->setAlignment(Qt::AlignHCenter);
    m_inputHint->setContentsMargins(14, 6, 14, 0);
    m_inputHint->setFont(m_theme.font(0.85));

    // The log, under a divider, only while the log button is on.
    m_logArea->setObjectName(QStringLiteral("simulatorLogArea"));
    auto *divider = new QFrame(m_logArea);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    m_log->setReadOnly(true);
    m_log->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Zero means no limit, so the view does not drop old lines as the log grows.
    m_log->setMaximumBlockCount(0);
    m_log->setFixedHeight(120);
    m_log->setFrameShape(QFrame::NoFrame);
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_log->setPlaceholderText(tr("Nothing yet."));
    m_log->document()->setDocumentMargin(8);
    auto *logLayout = new QVBoxLayout(m_logArea);
    logLayout->setContentsMargins(0, 0, 0, 0);
    logLayout->setSpacing(0);
    logLayout->addWidget(divider);
    logLayout->addWidget(m_log);
    m_logArea->setVisible(m_showLog);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top);
    auto *screenArea = new QVBoxLayout;
    screenArea->setContentsMargins(10, 4, 10, 0);
    screenArea->addWidget(m_skin);
    // The screen area alone has a stretch factor, so it takes the height the other rows leave.
    layout->addLayout(screenArea, 1);
    layout->addWidget(m_inputHint);
    layout->addLayout(toolbarRow);
    layout->addWidget(m_logArea);

    connect(&m_theme, &ThemeStore::appearanceChanged, this, &SimulatorView::restyle);
    connect(&m_theme, &ThemeStore::textSizeChanged, this, &SimulatorView::restyle);
    // The project may have come or gone by the end of a build, so it is looked up again.
    connect(&m_model, &SimulatorModel::buildFinished, this, &SimulatorView::checkProject);
    // The state is read at the click, so one button serves both ways. Without a chosen simulator
    // this would ask to boot, but updateControls() disables the button in that case.
    connect(toolbarButton(Command::Power), &QToolButton::clicked, this, [this] {
        const std::optional<Simulator> simulator = m_model.selectedSimulator();
        if (simulator && simulator->isBooted())
            m_model.shutdown();
        else
            m_model.boot();
    });
    connect(toolbarButton(Command::Appearance), &QToolButton::clicked, &m_model, &SimulatorModel::toggleAppearance);
    connect(toolbarButton(Command::Screenshot), &QToolButton::clicked, &m_model, &SimulatorModel::saveScreenshot);
    connect(toolbarButton(Command::Record), &QToolButton::clicked, &m_model, &SimulatorModel::toggleRecording);
    connect(toolbarButton(Command::Home), &QToolButton::clicked, this, &SimulatorView::pressHomeButton);
    connect(toolbarButton(Command::Type), &QToolButton::clicked, this, &SimulatorView::askForText);
    connect(toolbarButton(Command::OpenApp), &QToolButton::clicked, &m_model, &SimulatorModel::openInSimulatorApp);
    connect(toolbarButton(Command::Log), &QToolButton::clicked, this, &SimulatorView::toggleLog);
    connect(toolbarButton(Command::BuildAndRun), &QToolButton::clicked, this,
            [this] { m_model.buildAndRun(*m_devices); });

    connect(&m_model, &SimulatorModel::simsChanged, this, &SimulatorView::rebuildMenu);
    connect(&m_model, &SimulatorModel::simsChanged, this, &SimulatorView::updateControls);
    // Qt runs these three in the order they were connected: the menu and the controls first follow
    // the new list, then the screen size is requested.
    connect(&m_model, &SimulatorModel::simsChanged, &m_model, &SimulatorModel::loadScreenPoints);
    // Only the skin repaints for a new frame.
    connect(&m_model, &SimulatorModel::frameChanged, this, [this] { m_skin->setImage(m_model.frame()); });
    connect(&m_model, &SimulatorModel::logChanged, this, &SimulatorView::syncLog);
    // The braces need pointers of one type, so just signals with the same signature can join this
    // list.
    for (auto signal : {&SimulatorModel::busyChanged, &SimulatorModel::recordingChanged,
                        &SimulatorModel::idbPathChanged, &SimulatorModel::screenPointsChanged})
        connect(&m_model, signal, this, &SimulatorView::updateControls);
    connect(&m_model, &SimulatorModel::darkChanged, this, &SimulatorView::updateControls);
    // The choice lives in the settings and not in this view, so the panel and its sheet follow
    // each other's menu.
    connect(&m_model.settings(), &DeviceSettings::simulatorIDChanged, this, &SimulatorView::handleSelectionChange);

    // The model may have a log, a list and a picture already, for instance when a sheet opens
    // beside the panel. No signal announces those again, so the view fetches them here; restyle()
    // covers the menu and the controls.
    syncLog();
    restyle();
    m_skin->setImage(m_model.frame());
}

// Each show event asks for fresh data, as simulators, idb and the project can change while the
// page is hidden. The answers come back through the connected signals and the lookup's callback.
// The widen callback is empty in the sheet, hence the test.
void SimulatorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_widenPanel)
        m_widenPanel(PanelWidth);
    m_model.refresh();
    m_model.locateIdb();
    m_model.loadScreenPoints();
    m_devices->refresh();
    checkProject();
}

void SimulatorView::checkProject()
{
    // The answer comes later; until then m_hasProject and the play button keep their former state.
    // With `this` as the context, an answer that arrives after the view is gone is dropped.
    lookUpXcodeProject(this, m_devices->projectPath(), [this](const std::optional<XcodeContainer> &container) {
        m_hasProject = container.has_value();
        updateControls();
    });
}

// Builds the whole list anew: one section for each runtime with its simulators, then the refresh
// entry. It also serves a theme change, since the row icons are drawn in a fixed colour.
void SimulatorView::rebuildMenu()
{
    // Deletes the old rows, which the menu owns, and their connections with them, so that repeated
    // rebuilds do not pile up handlers.
    m_simulators->clear();
    const QColor plain = simulatorPaletteColour(m_theme, &Palette::plain);
    for (const RuntimeGroup &group : m_model.runtimeGroups()) {
        m_simulators->addSection(group.first);
        for (const Simulator &simulator : group.second) {
            const QString mark = simulator.isBooted() ? QStringLiteral("  ●") : QString();
            QAction *row = m_simulators->addAction(
                SymbolIcons::icon(Simulator::symbolOf(simulator.kind()), plain, 16), simulator.name + mark);
            row->setData(simulator.id);
            // Copied for the handler below: `simulator` refers to a list that is gone by the time
            // the row is clicked.
            const QString id = simulator.id;
            // Writes just the setting. The view itself changes in handleSelectionChange(), once
            // simulatorIDChanged comes back.
            connect(row, &QAction::triggered, this, [this, id] { m_model.settings().setSimulatorID(id); });
        }
    }
    m_simulators->addSeparator();
    QAction *refresh = m_simulators->addAction(tr("Refresh list"));
    connect(refresh, &QAction::triggered, &m_model, &SimulatorModel::refresh);
    connect(refresh, &QAction::triggered, this, &SimulatorView::checkProject);
    // The chosen simulator may have been renamed or may be missing from the new list, so the
    // button's label is set again too.
    updateMenuLabel();
}

void SimulatorView::updateMenuLabel()
{
    const std::optional<Simulator> selected = m_model.selectedSimulator();
    const QString blanks = QStringLiteral("  ");
    // The blanks belong to the second text: a name "Phone" and a runtime "iOS" become "Phone" and
    // "  iOS". Without a simulator the second text is blanks only.
    if (selected)
        m_menu->setLabel(selected->name, blanks + selected->runtime);
    else
        m_menu->setLabel(tr("No simulator"), blanks);
}

// Follows a change of the stored simulator id, whichever copy of the page made it. The label and
// the controls come last and are read from the model under the new id.
void SimulatorView::handleSelectionChange()
{
    // The old simulator's picture must not stand for the new one.
    m_model.clearFrame();
    m_model.updatePolling();
    m_model.loadScreenPoints();
    updateMenuLabel();
    updateControls();
}

void SimulatorView::pressHomeButton()
{
    const QString idb = m_model.idbPath();
    // Without idb there is no way to send the press, so the click does nothing.
    if (idb.isEmpty())
        return;
    // Runs on its own; nothing comes back to the view.
    m_model.pressHome(idb, m_model.settings().simulatorID());
}

// Tells two causes of an empty list apart: without xcrun the simulators can't be listed at all,
// and advice to install one would not help.
QString SimulatorView::noSimulatorCaption() const
{
    if (locateTool(QString::fromLatin1(XcodeTools::Xcrun)).isEmpty())
        return tr("xcrun is not installed on this computer (Xcode's tools run only on macOS).");
    return tr("Install one in Xcode → Settings → Components.");
}

// Makes the bare button and files it in m_buttons under the command's number, where setCommand()
// finds it again. Icon, tooltip and enabled state are missing until the constructor's closing
// restyle() reaches updateControls().
QToolButton *SimulatorView::addCommand(Command command, QLayout *row)
{
    auto *made = new QToolButton(m_toolbar);
    made->setAutoRaise(true);
    made->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The constructor centres the build spinner with these same two numbers; change both places
    // together.
    made->setFixedSize(34, 30);
    made->setIconSize(QSize(15, 15));
    // The button can be reached with Tab, but a click on it does not take the keyboard focus from
    // where it is.
    made->setFocusPolicy(Qt::TabFocus);
    made->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    m_buttons[static_cast<int>(command)].button = made;
    row->addWidget(made);
    return made;
}

// Gives a command's button its whole look at once and records symbol and colour in its entry.
// addCommand() must have run for the command, or there is no button to dress.
void SimulatorView::setCommand(Command command, const QString &symbol, std::optional<QColor> tint, bool enabled,
                               const QString &toolTip)
{
    ToolbarButton &entry = m_buttons[static_cast<int>(command)];
    const QColor plain = simulatorPaletteColour(m_theme, &Palette::plain);
    entry.symbol = symbol;
    // A tint wins even on a disabled button. Without one the plain colour is used, at 35 % when
    // disabled.
    entry.colour = tint ? *tint : (enabled ? plain : Color::withOpacity(plain, 0.35));
    QIcon icon;
    // One picture for normal and one for double density, so the icon stays sharp on either kind of
    // display.
    for (qreal ratio : {1.0, 2.0}) {
        // Drawn solid, then faded as a whole, so that overlapping strokes
        // do not darken where they meet.
        QColor solid = entry.colour;
        solid.setAlphaF(1.0);
        const QPixmap full = SymbolIcons::pixmap(symbol, solid, 15, ratio);
        QPixmap drawn(full.size());
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(Qt::transparent);
        {
            QPainter fader(&drawn);
            // Fading once gives 0.35 everywhere. Two strokes drawn at 0.35 each would reach 1 -
            // 0.65 x 0.65, about 0.58, where they cross.
            fader.setOpacity(entry.colour.alphaF());
            fader.drawPixmap(0, 0, full);
        }
        // The same picture serves all three modes; otherwise the style would grey the disabled
        // icon a second time.
        icon.addPixmap(drawn, QIcon::Normal);
        icon.addPixmap(drawn, QIcon::Active);
        icon.addPixmap(drawn, QIcon::Disabled);
    }
    entry.button->setIcon(icon);
    entry.button->setEnabled(enabled);
    entry.button->setToolTip(toolTip);
    // The button shows no text, so a screen reader has only this name to go by.
    entry.button->setAccessibleName(toolTip);
}

// Sets all controls from the model's present state, m_hasProject and m_showLog. Any change calls
// it as a whole, so no control depends on which signal came first, and calling it again without a
// change gives the same result.
void SimulatorView::updateControls()
{
    const std::optional<Simulator> selected = m_model.selectedSimulator();
    const bool booted = selected && selected->isBooted();
    // Apart from `booted`: a simulator can run and show its screen while taps and typing are not
    // possible yet. Home, Type and the skin's handlers follow `input`; the screenshot, recording
    // and appearance buttons need just `booted`.
    const bool input = m_model.canInteract();
    const bool recording = m_model.recording();
    const bool busy = !m_model.busy().isEmpty();
    const QColor red = *Color::fromName(QStringLiteral("red"));
    const QColor green = *Color::fromName(QStringLiteral("green"));
    // Needs a project but no booted simulator; a running job locks it, and the spinner then turns
    // over it.
    setCommand(Command::BuildAndRun, QStringLiteral("play.fill"), {}, m_hasProject && !busy,
               tr("Build & Run the current iOS project"));
    setCommand(Command::Screenshot, QStringLiteral("camera"), {}, booted, tr("Save a screenshot to screenshots/"));
    setCommand(Command::Record, recording ? QStringLiteral("stop.circle.fill") : QStringLiteral("video"),
               recording ? std::optional<QColor>(red) : std::nullopt, booted,
               recording ? tr("Stop recording") : tr("Record video to screenshots/"));
    setCommand(Command::Appearance, m_model.dark() ? QStringLiteral("sun.max") : QStringLiteral("moon"), {}, booted,
               tr("Toggle light / dark"));
    setCommand(Command::Home, QStringLiteral("house"), {}, input, tr("Home button"));
    setCommand(Command::Type, QStringLiteral("keyboard"), {}, input, tr("Type into the simulator"));
    setCommand(Command::OpenApp, QStringLiteral("macwindow.on.rectangle"), {}, booted, tr("Open in Simulator.app"));
    setCommand(Command::Log, QStringLiteral("terminal"), {}, true, m_showLog ? tr("Hide log") : tr("Show log"));
    // Enabled for any chosen simulator, as a shut-down one can be booted. Green while it is
    // booted, otherwise in the plain colour.
    setCommand(Command::Power, QStringLiteral("power"), booted ? std::optional<QColor>(green) : std::nullopt,
               selected.has_value(), booted ? tr("Shut down") : tr("Boot"));
    m_spinner->setVisible(busy);
    m_display->setEnabled(booted);
    m_appearanceAction->setText(m_model.dark() ? tr("Light appearance") : tr("Dark appearance"));
    // The dot's class is local to this file, so the member is held as a more general type. The
    // cast is right because the constructor puts a SimulatorStatusDot there and nothing else.
    static_cast<SimulatorStatusDot *>(m_dot)->setColour(*Color::fromName(booted ? QStringLiteral("green")
                                                                                : QStringLiteral("gray")));
    m_dot->setToolTip(booted ? tr("Booted") : tr("Shut down"));
    // Why a booted simulator does not take taps yet.
    if (!booted || input)
        m_inputHint->clear();
    else if (!m_model.idbPath().isEmpty())
        m_inputHint->setText(tr("Reading the device size… taps will work in a moment."));
    else
        m_inputHint->setText(
            tr("This panel shows the screen but can't tap or type — macOS has no way to send input to a simulator "
               "on its own. Install Meta's idb (brew install facebook/fb/idb) to enable it, or open Simulator.app."));
    // An empty hint is hidden, so that its margins take no height from the screen.
    m_inputHint->setVisible(!m_inputHint->text().isEmpty());
    // Handlers exist only while input can be delivered. They are taken away again when it can't,
    // for instance after a shutdown, so that touches on the picture are not passed to the model.
    if (input) {
        m_skin->setHandlers([this](double x, double y) { m_model.tap(x, y); },
                            [this](double x1, double y1, double x2, double y2) { m_model.swipe(x1, y1, x2, y2); });
    } else {
        m_skin->setHandlers({}, {});
    }
    updateSkin();
}

// Picks the device shape and readies the placeholder for the time without a picture. With no
// simulator chosen the shape falls back to a phone, which leaves the caption a frame to stand in.
// A booted simulator gets the waiting text, since only its first picture is still to come.
void SimulatorView::updateSkin()
{
    const std::optional<Simulator> selected = m_model.selectedSimulator();
    m_skin->setKind(selected ? selected->kind() : Simulator::Kind::Phone);
    if (!selected)
        m_placeholder->showNoSimulator(noSimulatorCaption());
    else if (!selected->isBooted())
        m_placeholder->showShutDown(*selected);
    else
        m_placeholder->showWaiting();
}

void SimulatorView::syncLog()
{
    // Only new text is added; the view keeps the reader's place.
    mirrorLog(*m_log, m_shownLog, m_model.log());
}

// Applies colours and fonts that widgets hold as fixed values and would not update by themselves.
// It ends with the menu and the controls, whose icons are drawn in the theme's colour, and so
// doubles as the first drawing at the end of the constructor.
void SimulatorView::restyle()
{
    const QColor plain = simulatorPaletteColour(m_theme, &Palette::plain);
    // As wide as its word: the style would keep room for a menu arrow it does not draw.
    m_display->setFixedWidth(m_display->fontMetrics().horizontalAdvance(m_display->text()) + 2 * 8);
    if (m_expand)
        m_expand->setIcon(SymbolIcons::icon(QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                            Color::withOpacity(plain, 0.6), 14));
    // The system monospace, or its fixed-pitch stand-in, at the caption size of the current text size.
    m_log->setFont(appFont(AppFont::systemMono, m_theme.font(0.85).pointSizeF()));
    m_log->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; }")
                             .arg(m_theme.palette().surface, m_theme.palette().plain));
    m_logArea->findChild<QFrame *>()->setStyleSheet(
        QStringLiteral("QFrame { background: %1; border: none; }").arg(m_theme.palette().border));
    // The rows' symbols take the new colours.
    rebuildMenu();
    updateControls();
}

void SimulatorView::toggleLog()
{
    // The hidden log keeps being filled by syncLog(), so it is complete when it unfolds.
    // updateControls() then swaps the button's tooltip between showing and hiding.
    m_showLog = !m_showLog;
    m_logArea->setVisible(m_showLog);
    updateControls();
}

SimulatorSheet *SimulatorView::sheet() const
{
    return m_sheet.data();
}

void SimulatorView::expand()
{
    // A sheet that still exists is opened again instead of making a second one. It gets this
    // view's model, so both show the same simulator and the same picture.
    if (!m_sheet)
        m_sheet = new SimulatorSheet(m_model, m_theme, this);
    m_sheet->open();
}

void SimulatorView::askForText()
{
    // One prompt at a time: while there is one, further clicks do nothing.
    if (m_typing)
        return;
    m_typing = new TextPrompt(tr("Type into the simulator"),
                              tr("Sent as keystrokes to whatever field is focused on the device."), tr("Text"),
                              tr("Send"), this);
    m_typing->setObjectName(QStringLiteral("simulatorTypingPrompt"));
    connect(m_typing, &QDialog::accepted, this, &SimulatorView::sendTypedText);
    // Cancel drops the text; Send has sent it.
    connect(m_typing, &QDialog::finished, m_typing->field(), &QLineEdit::clear);
    // Returns at once instead of waiting for the user; the outcome arrives through the signals
    // connected above.
    m_typing->open();
}

void SimulatorView::sendTypedText()
{
    // Has to read the field before the clearing tied to finished(), which would leave nothing to
    // send.
    m_model.typeText(m_typing->field()->text());
}
