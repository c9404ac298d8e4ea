#pragma once

#include "design-tab/DesignToolbarActions.h"

#include <QWidget>

class QToolButton;
class UISpecStore;

// A plain row of the toolbar's commands over the canvas, until the floating
// toolbar takes its place: Undo, Redo, Layers, Save, Save As and Done.
class DesignToolbarStandIn : public QWidget
{
    Q_OBJECT

public:
    DesignToolbarStandIn(UISpecStore &store, DesignToolbarActions actions, QWidget *parent = nullptr);

    QToolButton *button(const QString &name) const;

private:
    void refresh();

    UISpecStore &m_store;
    DesignToolbarActions m_actions;
};
