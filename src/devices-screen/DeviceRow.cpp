/*
 * Builds one device's row in a four-column grid and keeps its last cell, the action, where it
 * fits. The constructor fixes the texts, colours and kind of action from its arguments, and
 * nothing here updates them later. After that only the width matters: each resize measures the
 * room left for the name and moves the action between the first line and a second one.
 */
#include "devices-screen/DeviceRow.h"

#include "chrome/ElidedLabel.h"
#include "devices-screen/BusySpinner.h"
#include "devices-screen/CapsuleBadge.h"
#include "devices-screen/SymbolLabel.h"
#include "devices-screen/TextInk.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

DeviceRow::DeviceRow(const IOSDevice &device, bool deploying, bool installable, const ThemeStore &theme,
                     QWidget *parent)
    : QWidget(parent)
    , m_symbol(new SymbolLabel(18, this))
    , m_name(new ElidedLabel(this))
    , m_detail(new ElidedLabel(this))
    , m_badge(new CapsuleBadge(this))
{
    setObjectName(QStringLiteral("deviceRow"));
    const Palette palette = theme.palette();
    const QColor plain = Color::fromHex(palette.plain);
    const QColor secondary = Color::withOpacity(plain, 0.6);
    const QColor accent = Color::fromHex(palette.accent);

    m_symbol->setSymbol(QStringLiteral("iphone"), secondary);

    QFont body = theme.font(1.0);
    body.setWeight(QFont::Medium);
    m_name->setFont(body);
    m_name->setFullText(device.name, Qt::ElideRight);
    setTextInk(*m_name, plain);
    QString detail = device.model;
    if (!device.osVersion.isEmpty())
        detail += QStringLiteral(" · iOS ") + device.osVersion;
    m_detail->setFont(theme.font(0.85));
    m_detail->setFullText(detail, Qt::ElideRight);
    setTextInk(*m_detail, secondary);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(m_name);
    names->addWidget(m_detail);

    const bool connected = isConnected(device);
    m_badge->setObjectName(QStringLiteral("deviceStateBadge"));
    m_badge->setText(connected ? tr("connected") : tr("unavailable"));
    QFont small = theme.font(0.75);
    small.setWeight(QFont::DemiBold);
    m_badge->setFont(small);
    if (connected)
        m_badge->setColours(Color::withOpacity(accent, 0.2), accent);
    else
        m_badge->setColours(Color::fromHex(palette.border), secondary);

    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(12, 4, 12, 4);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(4);
    m_grid->addWidget(m_symbol, 0, 0, Qt::AlignVCenter);
    m_grid->addLayout(names, 0, 1);
    m_grid->setColumnStretch(1, 1);
    m_grid->addWidget(m_badge, 0, 2, Qt::AlignVCenter);
    if (deploying) {
        auto *spinner = new BusySpinner(16, this);
        spinner->setObjectName(QStringLiteral("deviceProgress"));
        setTextInk(*spinner, secondary);
        m_progress = spinner;
    } else {
        // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut.
        m_install = new QPushButton(tr("Build && Install"), this);
        m_install->setObjectName(QStringLiteral("deviceInstall"));
        m_install->setAutoDefault(false);
        m_install->setEnabled(installable);
        connect(m_install, &QPushButton::clicked, this, &DeviceRow::installRequested);
    }
    // Needs the branch above to have run, since action() returns whichever of the two widgets was
    // made.
    m_grid->addWidget(action(), 0, 3, Qt::AlignVCenter);
    // The page decides the width; the action moves down rather than widen the row.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QWidget *DeviceRow::action() const
{
    // The constructor sets exactly one of the two, so the result is not null once it has chosen.
    return m_install ? static_cast<QWidget *>(m_install) : m_progress;
}

bool DeviceRow::actionBeside() const
{
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    // The grid itself holds the current placement, so no separate flag can fall out of step with
    // it. Row 0 is the shared line, where the constructor puts the action.
    m_grid->getItemPosition(m_grid->indexOf(action()), &row, &column, &rowSpan, &columnSpan);
    return row == 0;
}

void DeviceRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAction();
}

void DeviceRow::placeAction()
{
    // Beside the capsule while the name keeps room for about ten letters.
    const QMargins margins = m_grid->contentsMargins();
    // Four columns have three gaps. With a width of 400, margins of 24, symbol 18, capsule 80,
    // action 110 and gaps of 12, the name gets 400 - 24 - 18 - 80 - 110 - 36 = 132. At 7 per
    // average letter it needs 70, so the action stays beside; at a width of 330 only 62 is left
    // and it moves down.
    const int nameRoom = width() - margins.left() - margins.right() - m_symbol->width()
                         - m_badge->sizeHint().width() - action()->sizeHint().width()
                         - 3 * m_grid->horizontalSpacing();
    const bool beside = nameRoom >= 10 * m_name->fontMetrics().averageCharWidth();
    // Most resizes change nothing, and returning here avoids rearranging the grid for them.
    if (beside == actionBeside())
        return;
    // Takes only the layout item away; the widget stays a child of the row and is placed again at
    // once. Below, it spans columns 1 to 3 at the right edge.
    m_grid->removeWidget(action());
    if (beside)
        m_grid->addWidget(action(), 0, 3, Qt::AlignVCenter);
    else
        m_grid->addWidget(action(), 1, 1, 1, 3, Qt::AlignRight);
}

bool DeviceRow::isConnected(const IOSDevice &device)
{
    return device.state.toLower() == QLatin1String(IOSDevice::Connected);
}
