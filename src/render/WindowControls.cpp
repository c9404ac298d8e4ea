/*
 * Lays out a row of round buttons, one for each action supplied, and runs the matching action on a
 * click.
 */
#include "render/WindowControls.h"

#include <QHBoxLayout>
#include <QToolButton>

WindowControls::WindowControls(Actions actions, int size, int gap, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(gap);
    // An empty std::function tests false, so its button is not made and its pointer stays null;
    // callers of the button getters must allow for that.
    if (actions.close)
        row->addWidget(m_close = addControl(QStringLiteral("close"), QColor(0xff, 0x5f, 0x57), actions.close, size));
    if (actions.minimise)
        row->addWidget(m_minimise = addControl(QStringLiteral("minimise"), QColor(0xfe, 0xbc, 0x2e), actions.minimise, size));
    if (actions.zoom)
        row->addWidget(m_zoom = addControl(QStringLiteral("zoom"), QColor(0x28, 0xc8, 0x40), actions.zoom, size));
}

QToolButton *WindowControls::addControl(const QString &name, const QColor &color, std::function<void()> action, int size)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name + QStringLiteral("Control"));
    button->setToolTip(name == QLatin1String("zoom") ? tr("Zoom") : name == QLatin1String("close") ? tr("Close") : tr("Minimise"));
    button->setFixedSize(size, size);
    button->setCursor(Qt::PointingHandCursor);
    // A radius of half the size makes the square button a circle: size 12 gives 6px. The darker
    // shade serves as both the border and the hover fill.
    button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: %3px; }"
                                         "QToolButton:hover { background: %2; }")
                              .arg(color.name(), color.darker(125).name())
                              .arg(size / 2));
    // The lambda holds its own copy of the action, so it outlives the constructor's argument.
    connect(button, &QToolButton::clicked, this, [action] { action(); });
    return button;
}
