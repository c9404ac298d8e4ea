/*
 * Stacks rows in a vertical layout and paints the box and separators behind them. The layout's
 * margins and spacing leave one-pixel gaps, and paintEvent() draws its lines in exactly those
 * gaps, so the two have to be changed together. A plain group uses wider spacing and skips the
 * painting.
 */
#include "chrome/SettingsGroup.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

SettingsGroup::SettingsGroup(bool plain, QWidget *parent)
    : QFrame(parent)
    , m_plain(plain)
{
    setObjectName(QStringLiteral("settingsGroup"));
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(plain ? 0 : 1, plain ? 0 : 1, plain ? 0 : 1, plain ? 0 : 1);
    m_rows->setSpacing(plain ? 8 : 1);
}

void SettingsGroup::addRow(QWidget *row)
{
    row->setParent(this);
    m_rows->addWidget(row);
}

QList<QWidget *> SettingsGroup::rows() const
{
    QList<QWidget *> result;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (QWidget *widget = m_rows->itemAt(i)->widget())
            result.append(widget);
    }
    return result;
}

void SettingsGroup::paintEvent(QPaintEvent *)
{
    if (m_plain)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the one-pixel pen on pixel centres, so the border is sharp and is
    // not cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(box, CornerRadius, CornerRadius);
    painter.fillPath(outline, palette().color(QPalette::Base));
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawPath(outline);
    // Hairlines in the gaps between visible rows.
    const QList<QWidget *> visible = [this] {
        QList<QWidget *> shown;
        for (QWidget *row : rows()) {
            // Only rows hidden on their own account are left out, so no line is drawn for them.
            // isVisible() would also depend on the group's ancestors.
            if (!row->isHidden())
                shown.append(row);
        }
        return shown;
    }();
    for (int i = 1; i < visible.size(); ++i) {
        // The middle of the one-pixel gap above the row: a row whose top is 41 gets its line at
        // 40.5. Starting at index 1 leaves the first row without one.
        const qreal y = visible.at(i)->geometry().top() - 0.5;
        painter.drawLine(QPointF(12, y), QPointF(width() - 1, y));
    }
}
