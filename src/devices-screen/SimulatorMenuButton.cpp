/*
 * Draws a tool button whose label has two parts in different weights and colours, which a plain
 * button text can't do. setLabel() stores the parts, sizeHint() measures them with the same fonts
 * that paintEvent() draws them in, and paintEvent() lets the style draw just the button's panel.
 * When room runs short, the second part gives way before the name.
 */
#include "devices-screen/SimulatorMenuButton.h"

#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QtMath>

SimulatorMenuButton::SimulatorMenuButton(ThemeStore &theme, QWidget *parent)
    : QToolButton(parent)
    , m_theme(theme)
{
    setObjectName(QStringLiteral("simulatorMenu"));
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Colours are read while painting, so a repaint is enough for a new theme; a new text size
    // changes the measured width and needs a new layout.
    connect(&m_theme, &ThemeStore::appearanceChanged, this, qOverload<>(&QWidget::update));
    connect(&m_theme, &ThemeStore::textSizeChanged, this, &QWidget::updateGeometry);
}

void SimulatorMenuButton::setLabel(const QString &name, const QString &detail)
{
    // The same label may be set again and again; leaving here spares the layout and the repaint.
    if (name == m_name && detail == m_detail)
        return;
    m_name = name;
    m_detail = detail;
    // The joined text is not what gets drawn, as paintEvent() clears it from the style option, but
    // it keeps the button's own text in step with the label.
    setText(name + detail);
    setAccessibleName(name + detail);
    updateGeometry();
    update();
}

QColor SimulatorMenuButton::detailColour() const
{
    return Color::withOpacity(Color::fromHex(m_theme.palette().plain), 0.6);
}

QFont SimulatorMenuButton::nameFont() const
{
    // Derived from font(), so both parts of the label share family and size and differ in weight
    // only.
    QFont semibold = font();
    semibold.setWeight(QFont::DemiBold);
    return semibold;
}

QSize SimulatorMenuButton::sizeHint() const
{
    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF detailMetrics(font());
    // Rounded up, with a pixel to spare, so that the whole label fits unelided.
    const int width = qCeil(nameMetrics.horizontalAdvance(m_name) + detailMetrics.horizontalAdvance(m_detail)) + 1;
    // The two weights may differ in height; the taller one decides. For example, a name 80.4 wide
    // and a detail 60.2 wide give 141 + 1, and 154 with the padding. paintEvent() then has 142
    // inside, uses 81 for the name and leaves 61 for the detail.
    const int height = qCeil(std::max(nameMetrics.height(), detailMetrics.height()));
    return {width + 2 * HorizontalPadding, height + 2 * VerticalPadding};
}

QSize SimulatorMenuButton::minimumSizeHint() const
{
    // Narrower than the label only when the header has no more room.
    return {QFontMetrics(nameFont()).horizontalAdvance(QStringLiteral("iPhone…")) + 2 * HorizontalPadding,
            sizeHint().height()};
}

void SimulatorMenuButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    // Brings in the button's current state, such as hovered or pressed, which the style needs for
    // the panel.
    initStyleOption(&option);
    // The hover panel only: the label is drawn below, and no arrow.
    option.text.clear();
    option.icon = QIcon();
    option.features &= ~(QStyleOptionToolButton::HasMenu | QStyleOptionToolButton::MenuButtonPopup);
    painter.drawComplexControl(QStyle::CC_ToolButton, option);

    const QRect area = rect().adjusted(HorizontalPadding, 0, -HorizontalPadding, 0);
    const QColor plain = Color::fromHex(m_theme.palette().plain);
    const QFontMetrics nameMetrics(nameFont());
    // The name is cut against the whole width first; the detail gets only what is left.
    const QString name = nameMetrics.elidedText(m_name, Qt::ElideRight, area.width());
    painter.setFont(nameFont());
    painter.setPen(isEnabled() ? plain : Color::withOpacity(plain, 0.35));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, name);
    // Measured on the cut name and rounded up, so that the detail can't start inside the name's
    // last letter.
    const int used = qCeil(QFontMetricsF(nameFont()).horizontalAdvance(name));
    const QRect rest = area.adjusted(used, 0, 0, 0);
    if (rest.width() <= 0)
        return;
    painter.setFont(font());
    painter.setPen(detailColour());
    painter.drawText(rest, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font()).elidedText(m_detail, Qt::ElideRight, rest.width()));
}
