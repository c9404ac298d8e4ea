#include "devices-screen/SimulatorView.h"

#include "core/Color.h"
#include "core/ThemeStore.h"
#include "devices-screen/DeviceSkin.h"
#include "devices-screen/LogMirror.h"
#include "devices-screen/ProjectLookup.h"
#include "devices-screen/SimulatorSheet.h"
#include "devices/DeviceSettings.h"
#include "devices/DevicesModel.h"
#include "devices/SimulatorModel.h"
#include "devices/ToolLocator.h"
#include "devices/XcodeTools.h"
#include "render/SymbolIcons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QPushButton *button(const QString &text, QWidget *parent)
{
    auto *made = new QPushButton(text, parent);
    made->setAutoDefault(false);
    return made;
}

} // namespace

SimulatorView::SimulatorView(SimulatorModel &model, std::function<void(double)> widenPanel, Form form,
                             QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_devices(new DevicesModel(ToolRunner::shared(), this))
    , m_widenPanel(std::move(widenPanel))
    , m_menu(new QComboBox(this))
    , m_skin(new DeviceSkin(this))
    , m_inputHint(new QLabel(this))
    , m_boot(button(tr("Boot"), this))
    , m_appearance(button(tr("Appearance"), this))
    , m_screenshot(button(tr("Screenshot"), this))
    , m_record(button(tr("Record"), this))
    , m_home(button(tr("Home"), this))
    , m_type(button(tr("Type…"), this))
    , m_build(button(tr("▶ Build && Run"), this))
    , m_openApp(button(tr("Open in Simulator.app"), this))
    , m_log(new QPlainTextEdit(this))
{
    auto *refresh = button(tr("Refresh"), this);
    auto *top = new QHBoxLayout;
    top->addWidget(m_menu, 1);
    top->addWidget(refresh);
    top->addWidget(m_build);
    if (form == Form::Panel) {
        m_expand = new QToolButton(this);
        m_expand->setObjectName(QStringLiteral("simulatorExpand"));
        m_expand->setAutoRaise(true);
        m_expand->setToolTip(tr("Expand"));
        m_expand->setAccessibleName(tr("Expand"));
        connect(m_expand, &QToolButton::clicked, this, &SimulatorView::expand);
        connect(&ThemeStore::shared(), &ThemeStore::appearanceChanged, this, &SimulatorView::restyle);
        restyle();
        top->addWidget(m_expand);
    }

    auto *commands = new QHBoxLayout;
    for (QPushButton *command : {m_boot, m_appearance, m_screenshot, m_record})
        commands->addWidget(command);
    auto *input = new QHBoxLayout;
    for (QPushButton *command : {m_home, m_type, m_openApp})
        input->addWidget(command);

    m_inputHint->setWordWrap(true);
    m_log->setReadOnly(true);
    m_log->setMaximumBlockCount(0);
    m_log->setMinimumHeight(90);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_skin, 1);
    layout->addLayout(commands);
    layout->addLayout(input);
    layout->addWidget(m_inputHint);
    layout->addWidget(m_log);

    connect(refresh, &QPushButton::clicked, &m_model, &SimulatorModel::refresh);
    connect(refresh, &QPushButton::clicked, this, &SimulatorView::checkProject);
    connect(&m_model, &SimulatorModel::buildFinished, this, &SimulatorView::checkProject);
    connect(m_boot, &QPushButton::clicked, this, [this] {
        const std::optional<Simulator> simulator = m_model.selectedSimulator();
        if (simulator && simulator->isBooted())
            m_model.shutdown();
        else
            m_model.boot();
    });
    connect(m_appearance, &QPushButton::clicked, &m_model, &SimulatorModel::toggleAppearance);
    connect(m_screenshot, &QPushButton::clicked, &m_model, &SimulatorModel::saveScreenshot);
    connect(m_record, &QPushButton::clicked, &m_model, &SimulatorModel::toggleRecording);
    connect(m_home, &QPushButton::clicked, &m_model, &SimulatorModel::pressHome);
    connect(m_type, &QPushButton::clicked, this, &SimulatorView::askForText);
    connect(m_openApp, &QPushButton::clicked, &m_model, &SimulatorModel::openInSimulatorApp);
    connect(m_build, &QPushButton::clicked, this, [this] { m_model.buildAndRun(*m_devices); });
    connect(m_menu, &QComboBox::activated, this, &SimulatorView::chooseSimulator);

    connect(&m_model, &SimulatorModel::simsChanged, this, &SimulatorView::rebuildMenu);
    connect(&m_model, &SimulatorModel::simsChanged, this, &SimulatorView::updateControls);
    connect(&m_model, &SimulatorModel::simsChanged, &m_model, &SimulatorModel::loadScreenPoints);
    // Only the skin repaints for a new frame.
    connect(&m_model, &SimulatorModel::frameChanged, this, [this] { m_skin->setImage(m_model.frame()); });
    connect(&m_model, &SimulatorModel::logChanged, this, &SimulatorView::syncLog);
    for (auto signal : {&SimulatorModel::busyChanged, &SimulatorModel::recordingChanged,
                        &SimulatorModel::idbPathChanged, &SimulatorModel::screenPointsChanged})
        connect(&m_model, signal, this, &SimulatorView::updateControls);
    connect(&DeviceSettings::shared(), &DeviceSettings::simulatorIDChanged, this, [this] {
        rebuildMenu();
        m_model.updatePolling();
        m_model.loadScreenPoints();
        updateControls();
    });

    rebuildMenu();
    syncLog();
    updateControls();
    m_skin->setImage(m_model.frame());
}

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
    lookUpXcodeProject(this, m_devices->projectPath(), [this](const std::optional<XcodeContainer> &container) {
        m_hasProject = container.has_value();
        updateControls();
    });
}

void SimulatorView::rebuildMenu()
{
    const QSignalBlocker blocker(m_menu);
    m_menu->clear();
    auto *items = qobject_cast<QStandardItemModel *>(m_menu->model());
    const std::optional<Simulator> selected = m_model.selectedSimulator();
    for (const RuntimeGroup &group : m_model.runtimeGroups()) {
        m_menu->addItem(group.first);
        items->item(m_menu->count() - 1)->setEnabled(false);
        for (const Simulator &simulator : group.second) {
            const QString mark = simulator.isBooted() ? QStringLiteral("● ") : QStringLiteral("   ");
            m_menu->addItem(mark + simulator.name, simulator.id);
            if (selected && selected->id == simulator.id)
                m_menu->setCurrentIndex(m_menu->count() - 1);
        }
    }
    if (m_menu->count() == 0)
        m_menu->addItem(tr("No simulators"));
}

void SimulatorView::chooseSimulator(int index)
{
    const QString udid = m_menu->itemData(index).toString();
    if (!udid.isEmpty())
        DeviceSettings::shared().setSimulatorID(udid);
}

QString SimulatorView::emptyScreenText() const
{
    if (locateTool(QString::fromLatin1(XcodeTools::Xcrun)).isEmpty())
        return tr("No simulators: xcrun is not installed on this computer (Xcode's tools run only on macOS).");
    if (m_model.sims().isEmpty())
        return tr("No simulators found. Add one in Xcode's Devices and Simulators window.");
    const std::optional<Simulator> selected = m_model.selectedSimulator();
    if (selected && !selected->isBooted())
        return tr("%1 is shut down. Press Boot.").arg(selected->name);
    return tr("Waiting for the screen…");
}

void SimulatorView::updateControls()
{
    const std::optional<Simulator> selected = m_model.selectedSimulator();
    const bool booted = selected && selected->isBooted();
    m_boot->setEnabled(selected.has_value());
    m_boot->setText(booted ? tr("Shut Down") : tr("Boot"));
    m_appearance->setEnabled(booted);
    m_screenshot->setEnabled(booted);
    m_record->setEnabled(booted || m_model.recording());
    m_record->setText(m_model.recording() ? tr("Stop Recording") : tr("Record"));
    m_openApp->setEnabled(selected.has_value());
    m_build->setEnabled(selected.has_value() && m_hasProject && m_model.busy().isEmpty());
    m_build->setText(m_model.busy().isEmpty() ? tr("▶ Build && Run") : tr("Building…"));
    const bool input = m_model.canInteract();
    m_home->setEnabled(!m_model.idbPath().isEmpty() && booted);
    m_type->setEnabled(input);
    if (m_model.idbPath().isEmpty())
        m_inputHint->setText(tr("Touch input needs idb; without it, use Simulator.app."));
    else if (booted && !m_model.screenPoints().isValid())
        m_inputHint->setText(tr("Reading the screen size…"));
    else
        m_inputHint->clear();
    m_inputHint->setVisible(!m_inputHint->text().isEmpty());
    if (input) {
        m_skin->setHandlers([this](double x, double y) { m_model.tap(x, y); },
                            [this](double x1, double y1, double x2, double y2) { m_model.swipe(x1, y1, x2, y2); });
    } else {
        m_skin->setHandlers({}, {});
    }
    updateSkin();
}

void SimulatorView::updateSkin()
{
    const std::optional<Simulator> selected = m_model.selectedSimulator();
    m_skin->setKind(selected ? selected->kind() : Simulator::Kind::Phone);
    m_skin->setPlaceholder(emptyScreenText());
}

void SimulatorView::syncLog()
{
    mirrorLog(*m_log, m_shownLog, m_model.log());
    m_log->moveCursor(QTextCursor::End);
}

void SimulatorView::restyle()
{
    const QColor plain = Color::withOpacity(Color::fromHex(ThemeStore::shared().palette().plain), 0.6);
    m_expand->setIcon(SymbolIcons::icon(QStringLiteral("arrow.up.left.and.arrow.down.right"), plain, 14));
}

SimulatorSheet *SimulatorView::sheet() const
{
    return m_sheet.data();
}

void SimulatorView::expand()
{
    if (!m_sheet)
        m_sheet = new SimulatorSheet(m_model, this);
    m_sheet->open();
}

void SimulatorView::askForText()
{
    auto *dialog = new QInputDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setLabelText(tr("Text to type on the simulator:"));
    connect(dialog, &QInputDialog::textValueSelected, &m_model, &SimulatorModel::typeText);
    dialog->open();
}
