/*
 * Paints a rounded swatch and, on a click, opens a colour dialog whose picks are shown and
 * reported as they happen. At most one dialog exists at a time, and m_dialog is null whenever none
 * does.
 */
#include "design-screen/ColorWell.h"

#include "core/AssignIfChanged.h"

#include <QColorDialog>
#include <QPainter>
#include <QPainterPath>

ColorWell::ColorWell(QWidget *parent)
    : QToolButton(parent)
{
    setFixedSize(Width, 24);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(tr("Colour"));
    connect(this, &QToolButton::clicked, this, &ColorWell::openDialog);
}

void ColorWell::setColor(const QColor &color)
{
    if (!assignIfChanged(m_color, color))
        return;
    update();
}

void ColorWell::openDialog()
{
    // A click while the dialog is open brings it forward instead of making a second one.
    if (m_dialog) {
        m_dialog->raise();
        return;
    }
    m_dialog = new QColorDialog(m_color, this);
    m_dialog->setOption(QColorDialog::ShowAlphaChannel, false);
    m_dialog->setOption(QColorDialog::DontUseNativeDialog, true);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialog, &QColorDialog::currentColorChanged, this, [this](const QColor &picked) {
        // Skips invalid colours and repeats of the colour shown.
        if (!picked.isValid() || picked == m_color)
            return;
        // Set before the signal, so receivers that call color() get the new value.
        setColor(picked);
        emit colorPicked(picked);
    });
    // The dialog deletes itself on close; resetting the pointer lets the next click open a new
    // one.
    connect(m_dialog, &QObject::destroyed, this, [this] { m_dialog = nullptr; });
    m_dialog->open();
}

void ColorWell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(frame, 6, 6);
    painter.fillPath(shape, m_color);
    painter.setPen(QPen(QColor(128, 128, 128, underMouse() ? 200 : 120), 1));
    painter.drawPath(shape);
}
