/*
 * Shows one of two pages under a tab switch, with the stored setting as the single source of
 * truth. A click only writes the setting; the setting's change signal then runs showChosenPage(),
 * which sets the switch and replaces the page, so a change made elsewhere takes the same path.
 */
#include "devices-screen/DevicesPanel.h"

#include "chrome/SegmentButton.h"
#include "theme/ThemeStore.h"

#include "devices-screen/DevicesView.h"
#include "devices-screen/SimulatorView.h"
#include "devices/DeviceSettings.h"
#include "devices/SimulatorModel.h"

#include <QTabBar>
#include <QVBoxLayout>

namespace {

bool simulatorChosen(const DeviceSettings &settings)
{
    const QString tab = settings.devicesTab();
    // With nothing stored yet, the simulator is the default.
    return tab.isEmpty() || tab == QLatin1String(DevicesPanel::SimulatorTab);
}

} // namespace

DevicesPanel::DevicesPanel(SimulatorModel &simulators, std::function<void(double)> widenPanel, ThemeStore &theme,
                           QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_simulators(simulators)
    , m_widenPanel(std::move(widenPanel))
    , m_switch(new QTabBar(this))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("devicesPanel"));
    m_switch->addTab(tr("Simulator"));
    m_switch->addTab(tr("Devices"));
    m_switch->setExpanding(true);
    styleSegmentTabs(m_switch, m_theme.palette());
    connect(&m_theme, &ThemeStore::appearanceChanged, this,
            [this] { styleSegmentTabs(m_switch, m_theme.palette()); });
    m_switch->setCurrentIndex(simulatorChosen(simulators.settings()) ? 0 : 1);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    auto *switchRow = new QVBoxLayout;
    switchRow->setContentsMargins(10, 10, 10, 10);
    switchRow->addWidget(m_switch);
    m_layout->addLayout(switchRow);

    // Connected after the tabs and the first index are set, so building the switch does not write
    // the setting.
    connect(m_switch, &QTabBar::currentChanged, this, [this](int index) {
        m_simulators.settings().setDevicesTab(QString::fromLatin1(index == 0 ? SimulatorTab : DevicesTab));
    });
    connect(&simulators.settings(), &DeviceSettings::devicesTabChanged, this, &DevicesPanel::showChosenPage);
    showChosenPage();
}

void DevicesPanel::showChosenPage()
{
    const bool simulator = simulatorChosen(m_simulators.settings());
    {
        // Without the blocker, following the setting would emit currentChanged and write it back.
        const QSignalBlocker blocker(m_switch);
        m_switch->setCurrentIndex(simulator ? 0 : 1);
    }
    // Null on the first call, which delete accepts; later it also takes the old page out of the
    // layout.
    delete m_page;
    if (simulator)
        m_page = new SimulatorView(m_simulators, m_widenPanel, SimulatorView::Form::Panel, m_theme, this);
    else
        m_page = new DevicesView(m_simulators.runner(), m_simulators.settings(), m_theme, this);
    m_layout->addWidget(m_page, 1);
}
