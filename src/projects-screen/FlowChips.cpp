/*
 * Makes one flat button per string and keeps the buttons in a grid whose column count follows the
 * widget's width. The constructor makes them once; later resizes only move them between cells, and
 * a click hands the button's string to the callback.
 */
#include "projects-screen/FlowChips.h"

#include "projects-screen/SheetText.h"

#include <QGridLayout>
#include <QPushButton>
#include <QResizeEvent>

FlowChips::FlowChips(QStringList items, std::function<void(const QString &)> onTap, QWidget *parent)
    : QWidget(parent)
    , m_items(std::move(items))
    , m_grid(new QGridLayout(this))
{
    setObjectName(QStringLiteral("flowChips"));
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(Spacing);
    for (const QString &item : std::as_const(m_items)) {
        auto *chip = new QPushButton(item, this);
        chip->setObjectName(QStringLiteral("chip"));
        chip->setFont(SheetText::caption());
        chip->setAutoDefault(false);
        // The width decides the columns, never the other way round.
        chip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        chip->setStyleSheet(QStringLiteral("QPushButton#chip { border: none; border-radius: 11px; padding: 6px 10px; "
                                           "background: palette(alternate-base); color: palette(text); "
                                           "text-align: left; }"));
        connect(chip, &QPushButton::clicked, this, [onTap, item] {
            if (onTap)
                onTap(item);
        });
        m_chips.append(chip);
    }
    arrange(MinColumnWidth);
}

void FlowChips::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void FlowChips::arrange(int width)
{
    // n columns need n * 150 + (n - 1) * 8, so one extra gap on the width makes the division
    // exact: 466 gives 474 / 158 = 3 columns, 465 gives 2. Anything narrower than 150 still gets
    // one.
    const int columns = std::max(1, (width + Spacing) / (MinColumnWidth + Spacing));
    if (columns == m_columns)
        return;
    m_columns = columns;
    for (QPushButton *chip : std::as_const(m_chips))
        m_grid->removeWidget(chip);
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_grid->addWidget(m_chips[i], int(i / columns), int(i % columns));
}
