#pragma once

#include <QMenu>

// The menu of a spec element (its context menu or a menu element). Entries
// marked destructive read in red, as the platform's destructive entries do.
class SpecMenu : public QMenu
{
    Q_OBJECT

public:
    static const QColor destructiveColor;

    explicit SpecMenu(QWidget *parent = nullptr);

    static void markDestructive(QAction *action, bool destructive);
    static bool isDestructive(const QAction *action);

    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
};
