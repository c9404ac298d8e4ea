/*
 * Keeps two checkable buttons in step with the model's backend. A click only asks the model to
 * change; the buttons' state and the description are set in refresh, which runs when the model
 * reports backendChanged. Colours and fonts follow the theme store in the same way through
 * restyle.
 */
#include "notebooks-screen/RunOnPicker.h"

#include "chrome/SegmentButton.h"

#include "notebooks/NotebookEditorModel.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

RunOnPicker::RunOnPicker(NotebookEditorModel &model, ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_theme(theme)
    , m_device(new QToolButton(this))
    , m_remote(new QToolButton(this))
    , m_description(new QLabel(this))
{
    setObjectName(QStringLiteral("runOnPicker"));
    setAccessibleName(tr("Run on"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(4);
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    segments->addStretch(1);
    // A button group is exclusive by default, so checking one segment unchecks the other.
    auto *group = new QButtonGroup(this);
    m_device->setText(tr("On device"));
    m_remote->setText(tr("Remote host"));
    for (QToolButton *segment : {m_device, m_remote}) {
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setMinimumWidth(120);
        group->addButton(segment);
        segments->addWidget(segment);
    }
    segments->addStretch(1);
    layout->addLayout(segments);
    m_description->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_description);
    connect(m_device, &QToolButton::clicked, this, [this] { m_model.setBackend(KernelBackend::device); });
    connect(m_remote, &QToolButton::clicked, this, [this] { m_model.setBackend(KernelBackend::remote); });
    connect(&m_model, &NotebookEditorModel::backendChanged, this, &RunOnPicker::refresh);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &RunOnPicker::restyle);
    // Both signals report later changes only, so the first look and the first state are set by
    // hand.
    restyle();
    refresh();
}

void RunOnPicker::refresh()
{
    const bool device = m_model.backend() == KernelBackend::device;
    // setChecked does not emit clicked, so showing the model's state here cannot call setBackend
    // again.
    m_device->setChecked(device);
    m_remote->setChecked(!device);
    m_description->setText(device ? tr(DeviceDescription) : tr(RemoteDescription));
}

void RunOnPicker::restyle()
{
    const Palette palette = m_theme.palette();
    const QFont font = m_theme.font(0.85);
    m_device->setFont(font);
    m_remote->setFont(font);
    m_description->setFont(m_theme.font(0.75));
    QColor secondary = Color::fromHex(palette.plain);
    secondary.setAlphaF(0.6);
    // HexArgb keeps the 60% opacity in the style sheet; the default form of name() would drop the
    // alpha.
    m_description->setStyleSheet(u"color: %1;"_qs.arg(secondary.name(QColor::HexArgb)));
    styleSegments({m_device, m_remote}, palette);
    // paintEvent reads the palette itself, so a new theme needs a repaint to show the new surface
    // colour.
    update();
}

void RunOnPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Color::fromHex(m_theme.palette().surface));
}
