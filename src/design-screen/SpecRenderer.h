#pragma once

#include "design-screen/SpecResizeHandle.h"
#include "design-screen/SpecElementBody.h"
#include "design-screen/SpecSelectionOutline.h"
#include "design/SpecNode.h"
#include "design/SpecState.h"

#include <QJsonObject>
#include <QLabel>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <optional>

class ImageFileCache;
class UISpecStore;

// One rendered element of a UI spec. The renderer is the element's slot in
// its container's layout; its body (the element's view) fills the slot, or
// floats over the screen in the overlay layer when the element is drawn at
// an "x"/"y" offset, the slot kept so siblings stay put.
//
// In edit mode it adds the canvas's affordances, inside out: tap to select,
// the resize handle and the move drag, plus the dashed outline of the
// selection and a placeholder in empty containers. Containers render each
// child with a renderer of its own, sharing the screen's state and store.
//
// Rebuilds its view when the node or the store's edit mode changes; the
// element views follow the state themselves, so typing keeps its focus.
class SpecRenderer : public QWidget
{
    Q_OBJECT

public:
    // Container kinds that show the placeholder when empty in edit mode.
    static const QStringList placeholderKinds;
    // Kinds that move but never resize.
    static const QStringList fixedSizeKinds;

    // Pictures come from `images`, which outlives the renderer.
    SpecRenderer(SpecNode &node, SpecState &state, UISpecStore &store, ImageFileCache &images,
                 QWidget *parent = nullptr);
    ~SpecRenderer() override;

    SpecNode &node() const { return *m_node; }
    // The node while it lives; null once it was deleted.
    SpecNode *nodeIfAlive() const { return m_node.data(); }
    SpecState &state() const { return *m_state; }
    UISpecStore &store() const { return *m_store; }
    // The node's own view inside the affordances.
    QWidget *content() const { return m_content; }
    SpecElementBody *body() const { return m_body; }
    bool isSelected() const;
    bool isEmptyContainer() const;
    bool canResize() const;
    // The text of the empty-container placeholder, when shown.
    QLabel *placeholder() const { return m_placeholder; }
    SpecSelectionOutline *selectionOutline() const { return m_outline; }
    SpecResizeHandle *resizeHandle() const { return m_handle; }
    QLabel *sizeLabel() const { return m_sizeLabel; }

    // Where the element is drawn: "x"/"y" plus a move in progress.
    QPointF drawnOffset() const;
    // The body sits in the overlay layer rather than in the slot.
    bool isFloating() const;

    void selectNode();
    // This element when selected, else the nearest selected one it lies in.
    SpecRenderer *moveTarget();
    // A move drag: drawn offset while it runs, written on release.
    void setTranslation(QPointF translation);
    void finishMove(QPointF translation);
    // A resize drag from the element's size when it began.
    void resizeBy(QPointF translation);
    void endResize();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    // A widget above the slot moved, was resized, shown or hidden.
    void followSlot();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    QWidget *kindView();
    // Follows the slot: places the floating body and the decorations.
    void updateOverlays();
    void updateFloating();
    void attachToHost();
    void startFollowing();
    void stopFollowing();
    void hideOverlays();
    // An old view on its way out: follows nothing and leaves the overlay
    // layer, with every element inside it. Once only.
    void retire();
    // Retires every renderer below `view`.
    static void retireInside(QObject *view);
    int depth() const;
    // The outline, handle and size label made so far.
    QList<QWidget *> decorations() const;
    // Writes attributes and reports the edit.
    void writeProps(const QJsonObject &values);

    QPointer<SpecNode> m_node;
    // The screen's owner may go first while an old view waits to be deleted.
    QPointer<SpecState> m_state;
    UISpecStore *m_store;
    ImageFileCache *m_images;
    QPointer<SpecElementBody> m_body;
    QPointer<QWidget> m_content;
    QPointer<QLabel> m_placeholder;
    QPointer<QWidget> m_host;
    QList<QPointer<QWidget>> m_watched;
    QPointer<SpecSelectionOutline> m_outline;
    QPointer<SpecResizeHandle> m_handle;
    QPointer<QLabel> m_sizeLabel;
    bool m_floating = false;
    bool m_retired = false;
    QPointF m_translation;
    std::optional<QSize> m_startSize;
};
