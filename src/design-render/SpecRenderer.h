#pragma once

#include "design/SpecNode.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class SpecSelectionOutline;
class SpecState;
class UISpecStore;

// One rendered element of a UI spec with, in edit mode, the canvas's
// affordances: the dashed outline of the selection, a placeholder in empty
// containers and tap to select. Containers render each child with a
// renderer of its own, sharing the screen's state and store.
//
// Rebuilds its view when the node or the store's edit mode changes; the
// element views follow the state themselves, so typing keeps its focus.
class SpecRenderer : public QWidget
{
    Q_OBJECT

public:
    // Container kinds that show the placeholder when empty in edit mode.
    static const QStringList placeholderKinds;

    SpecRenderer(SpecNode &node, SpecState &state, UISpecStore &store, QWidget *parent = nullptr);

    SpecNode &node() const { return *m_node; }
    // The node while it lives; null once it was deleted.
    SpecNode *nodeIfAlive() const { return m_node.data(); }
    SpecState &state() const { return *m_state; }
    UISpecStore &store() const { return *m_store; }
    // The node's own view inside the affordances.
    QWidget *content() const { return m_content; }
    bool isSelected() const;
    bool isEmptyContainer() const;
    // The text of the empty-container placeholder, when shown.
    QLabel *placeholder() const { return m_placeholder; }

    void selectNode();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *kindView();
    void updateOverlays();

    QPointer<SpecNode> m_node;
    SpecState *m_state;
    UISpecStore *m_store;
    QWidget *m_content = nullptr;
    QLabel *m_placeholder = nullptr;
    SpecSelectionOutline *m_outline = nullptr;
};
