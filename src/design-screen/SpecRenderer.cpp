/*
 * Shows one spec node as a widget and keeps it in step with the node, the store's edit mode and
 * the selection. Changes to the node or the edit mode rebuild the view inside the body, while a
 * new selection only refreshes what lies over the screen. A body with an offset leaves its slot
 * for the host's overlay layer, and this slot keeps the space and dictates its geometry. The host
 * is found when the renderer is shown, so nothing floats before that. Drags change a temporary
 * translation first and are written to the props at the end, whereas resizing writes as it goes.
 */
#include "design-screen/SpecRenderer.h"

#include "chrome/DetachAndDeleteLater.h"
#include "core/TabularDigits.h"
#include "design-screen/SpecResizeHandle.h"
#include "design-screen/SpecContainerViews.h"
#include "design-screen/SpecContentViews.h"
#include "design-screen/SpecEditGeometry.h"
#include "design-screen/SpecElementBody.h"
#include "design-screen/SpecElementWrapper.h"
#include "design-screen/SpecGeometryWatch.h"
#include "design-screen/SpecHug.h"
#include "design-screen/SpecOverlayLayer.h"
#include "design-screen/SpecSelectionOutline.h"
#include "design-screen/SpecTextFonts.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

// Types are lowercased before the lookup, so the entries here must be lower case.
const QStringList SpecRenderer::placeholderKinds = {
    QStringLiteral("vstack"), QStringLiteral("hstack"), QStringLiteral("zstack"), QStringLiteral("scroll"),
    QStringLiteral("list"),   QStringLiteral("card"),   QStringLiteral("group"),  QStringLiteral("box"),
    QStringLiteral("v"),      QStringLiteral("h"),      QStringLiteral("z"),
};

// Elements of these kinds can be selected but get no resize handle.
const QStringList SpecRenderer::fixedSizeKinds = {
    QStringLiteral("scroll"), QStringLiteral("scrollview"), QStringLiteral("spacer"),
};

SpecRenderer::SpecRenderer(SpecNode &node, SpecState &state, UISpecStore &store, ImageFileCache &images,
                           QWidget *parent)
    : QWidget(parent), m_node(&node), m_state(&state), m_store(&store), m_images(&images)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_body = new SpecElementBody(*this);
    layout->addWidget(m_body);
    connect(&node, &SpecNode::typeChanged, this, &SpecRenderer::rebuild);
    connect(&node, &SpecNode::propsChanged, this, &SpecRenderer::rebuild);
    connect(&node, &SpecNode::childrenChanged, this, &SpecRenderer::rebuild);
    connect(&store, &UISpecStore::editingChanged, this, &SpecRenderer::rebuild);
    // A selection changes nothing in the view itself, so no rebuild is needed.
    connect(&store, &UISpecStore::selectedIDChanged, this, &SpecRenderer::updateOverlays);
    rebuild();
}

SpecRenderer::~SpecRenderer()
{
    // The watches hold plain pointers to their followers, so this renderer must leave them before
    // it is gone.
    stopFollowing();
    // What floats in the overlay layer belongs to this element.
    if (isFloating())
        delete m_body;
    qDeleteAll(decorations());
}

bool SpecRenderer::isSelected() const
{
    // Outside edit mode nothing counts as selected, which also hides the outline and the handle.
    return m_node && m_store->editing() && m_store->selectedID() == m_node->id();
}

bool SpecRenderer::isEmptyContainer() const
{
    return m_node && m_store->editing() && placeholderKinds.contains(m_node->type().toLower())
        && m_node->children().isEmpty();
}

bool SpecRenderer::canResize() const
{
    // isSelected() has already made sure that there is a node.
    return isSelected() && !fixedSizeKinds.contains(m_node->type().toLower());
}

QPointF SpecRenderer::drawnOffset() const
{
    if (!m_node)
        return {};
    const QJsonObject props = m_node->props();
    const QPointF offset(SpecEditGeometry::offset(props.value(QLatin1String("x"))),
                         SpecEditGeometry::offset(props.value(QLatin1String("y"))));
    // The stored offset plus that of a running drag: a stored x of 10 and a drag of 5 draw at 15.
    return offset + m_translation;
}

bool SpecRenderer::isFloating() const
{
    // Callers use the body straight after this test, so it has to cover a missing body as well.
    return m_body && m_floating;
}

void SpecRenderer::selectNode()
{
    if (m_node && m_store->editing())
        m_store->setSelectedID(m_node->id());
}

SpecRenderer *SpecRenderer::moveTarget()
{
    // Up through the bodies: a floating body's parent is the host, not
    // the slot of the element that holds it.
    for (QWidget *widget = this; widget; widget = widget->parentWidget()) {
        // Goes on from the body's renderer, which is tested in this same step. The walk starts at
        // this renderer, so a selected element is its own target.
        if (auto *body = qobject_cast<SpecElementBody *>(widget))
            widget = &body->renderer();
        auto *renderer = qobject_cast<SpecRenderer *>(widget);
        if (renderer && renderer->isSelected())
            return renderer;
    }
    return nullptr;
}

void SpecRenderer::setTranslation(QPointF translation)
{
    // Only the drawing moves. The props stay untouched until finishMove, so a drag causes no
    // rebuild on its way.
    m_translation = translation;
    updateFloating();
}

void SpecRenderer::finishMove(QPointF translation)
{
    // Cleared before the write, because the rebuild that follows adds it to the stored offset: a
    // drag of 5 would otherwise count twice.
    m_translation = {};
    const QJsonObject props = m_node ? m_node->props() : QJsonObject();
    const auto x = SpecEditGeometry::movedOffset(SpecEditGeometry::offset(props.value(QLatin1String("x"))), translation.x());
    const auto y = SpecEditGeometry::movedOffset(SpecEditGeometry::offset(props.value(QLatin1String("y"))), translation.y());
    // If either side gives no value, nothing is written and the body goes back to its stored
    // place.
    if (!x || !y) {
        updateFloating();
        return;
    }
    writeProps({{QStringLiteral("x"), *x}, {QStringLiteral("y"), *y}});
}

void SpecRenderer::resizeBy(QPointF translation)
{
    // Both sides are worked out from the size at the first call, since size() changes with each
    // write. The translation must therefore be the total since the drag began.
    if (!m_startSize)
        m_startSize = size();
    const auto width = SpecEditGeometry::resizedSide(m_startSize->width(), translation.x());
    const auto height = SpecEditGeometry::resizedSide(m_startSize->height(), translation.y());
    if (!width || !height)
        return;
    writeProps({{QStringLiteral("width"), *width}, {QStringLiteral("height"), *height}});
    updateOverlays();
}

void SpecRenderer::endResize()
{
    // Hides the size label through updateOverlays and lets the next drag record its own start.
    m_startSize.reset();
    updateOverlays();
}

void SpecRenderer::writeProps(const QJsonObject &values)
{
    if (!m_node)
        return;
    // The new values go into a copy of the current props, so the other attributes are kept.
    QJsonObject props = m_node->props();
    for (auto it = values.begin(); it != values.end(); ++it)
        props.insert(it.key(), it.value());
    UISpecStore *store = m_store;
    // Setting the attributes may rebuild this element; the store outlives it.
    m_node->setProps(props);
    store->noteEdit();
}

QSize SpecRenderer::sizeHint() const
{
    // The slot's own layout is empty while the body floats, so the body gives the hint that keeps
    // the space.
    return isFloating() ? m_body->sizeHint() : QWidget::sizeHint();
}

QSize SpecRenderer::minimumSizeHint() const
{
    return isFloating() ? m_body->minimumSizeHint() : QWidget::minimumSizeHint();
}

bool SpecRenderer::hasHeightForWidth() const
{
    // A layout asks an emptied slot's own layout for the height, which is
    // none: the floating body's size hint keeps the slot instead.
    return !isFloating() && QWidget::hasHeightForWidth();
}

int SpecRenderer::heightForWidth(int width) const
{
    return isFloating() ? m_body->heightForWidth(width) : QWidget::heightForWidth(width);
}

void SpecRenderer::followSlot()
{
    // This may end or begin following, which changes the follower sets of the watches while they
    // deliver an event.
    updateOverlays();
}

void SpecRenderer::startFollowing()
{
    // Any ancestor that moves or resizes may move the slot on the host.
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        SpecGeometryWatch::follow(widget, this);
        // The walked chain is remembered, so that stopFollowing reaches the same widgets even if
        // the parents have changed since.
        m_watched.append(widget);
        // The host itself is included. A renderer that is its own host does not meet it here, so
        // the walk runs up to the window.
        if (widget == m_host)
            break;
    }
}

void SpecRenderer::stopFollowing()
{
    for (const QPointer<QWidget> &watched : std::as_const(m_watched)) {
        // A widget that is gone took its watch along, so there is nothing to leave.
        if (watched)
            SpecGeometryWatch::unfollow(watched, this);
    }
    m_watched.clear();
}

void SpecRenderer::mousePressEvent(QMouseEvent *event)
{
    // A floating element left its slot: the empty slot takes no clicks.
    if (!m_body || isFloating())
        event->ignore();
    else
        m_body->mousePressEvent(event);
}

void SpecRenderer::mouseMoveEvent(QMouseEvent *event)
{
    // Unlike a press, a move is passed on while the body floats: a drag that began on the slot may
    // be what made the body leave it.
    if (m_body)
        m_body->mouseMoveEvent(event);
}

void SpecRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_body)
        m_body->mouseReleaseEvent(event);
}

void SpecRenderer::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    updateOverlays();
}

void SpecRenderer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateOverlays();
}

void SpecRenderer::showEvent(QShowEvent *event)
{
    // The chain of parents is in place once the widget is shown, so the host is looked up now and
    // again at each later show.
    QWidget::showEvent(event);
    attachToHost();
}

void SpecRenderer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The overlays are children of the host, so hiding this widget does not hide them.
    hideOverlays();
}

void SpecRenderer::attachToHost()
{
    QWidget *host = SpecOverlayLayer::hostOf(this);
    // The widgets above may be others now: following starts again when needed.
    stopFollowing();
    if (m_host != host) {
        m_host = host;
        if (isFloating()) {
            SpecOverlayLayer::place(m_body, host, depth());
            // Changing a widget's parent hides it, so it has to be shown again.
            m_body->show();
        }
        for (QWidget *decoration : decorations())
            SpecOverlayLayer::place(decoration, host, SpecOverlayLayer::decorationRank);
    }
    // Needed even if the host is the same. On the first show this is where an element with an
    // offset starts to float.
    updateFloating();
}

QList<QWidget *> SpecRenderer::decorations() const
{
    // The decorations are made when first needed, so some or all may be absent.
    QList<QWidget *> shown;
    for (QWidget *decoration : {static_cast<QWidget *>(m_outline), static_cast<QWidget *>(m_handle),
                                static_cast<QWidget *>(m_sizeLabel)}) {
        if (decoration)
            shown.append(decoration);
    }
    return shown;
}

int SpecRenderer::depth() const
{
    // Counts the renderers above this one, passing from a body to its renderer as moveTarget does.
    // An element in a stack in the root has depth 2, which ranks it above the stack in the overlay
    // layer.
    int depth = 0;
    for (const QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto *body = qobject_cast<const SpecElementBody *>(widget))
            widget = &body->renderer();
        if (qobject_cast<const SpecRenderer *>(widget))
            ++depth;
    }
    return depth;
}

void SpecRenderer::updateFloating()
{
    if (!m_body || !m_node)
        return;
    // Without a host there is no layer to float in, so the body stays in its slot whatever its
    // offset.
    const bool floats = m_host && !drawnOffset().isNull();
    if (floats && !m_floating) {
        m_floating = true;
        // The slot's layout must let go of the body, or it would go on setting its geometry.
        layout()->removeWidget(m_body);
        SpecOverlayLayer::place(m_body, m_host, depth());
        m_body->show();
        // Elements inside that float themselves stay above this one, unless
        // a layer of their own (a scroll view's) holds them.
        for (SpecRenderer *inner : m_body->findChildren<SpecRenderer *>()) {
            if (inner->isFloating() && inner->m_host == m_host)
                SpecOverlayLayer::place(inner->m_body, m_host, inner->depth());
        }
        // The size hints come from the body now, so the layout above has to ask again.
        updateGeometry();
    } else if (!floats && m_floating) {
        m_floating = false;
        // The rank is dropped before the layout takes the body back as a child of this renderer.
        SpecOverlayLayer::release(m_body);
        layout()->addWidget(m_body);
        // The alignment was lost when the body left the layout.
        layout()->setAlignment(m_body, SpecHug::vertical(m_body));
        m_body->show();
        updateGeometry();
    }
    // Runs without a switch too: this is how a body that already floats follows each step of a
    // drag.
    updateOverlays();
}

void SpecRenderer::retireInside(QObject *view)
{
    // One pass over the widgets: a renderer met on the way retires what lies
    // inside it itself, and a floating body is its renderer's to retire, so
    // every widget is visited once however deep the elements nest.
    QObjectList pending = view->children();
    while (!pending.isEmpty()) {
        // Taking from the end lets children be appended without disturbing the walk.
        QObject *object = pending.takeLast();
        if (auto *inner = qobject_cast<SpecRenderer *>(object))
            inner->retire();
        else if (!qobject_cast<SpecElementBody *>(object))
            pending += object->children();
    }
}

void SpecRenderer::retire()
{
    // A second call must not schedule or disconnect anything again.
    if (m_retired)
        return;
    m_retired = true;
    // Deletion comes later, and until then a signal of the store or the node would rebuild a view
    // that has been replaced.
    disconnect(m_store, nullptr, this, nullptr);
    if (m_node)
        disconnect(m_node, nullptr, this, nullptr);
    if (m_body)
        retireInside(m_body);
    // deleteLater waits for the event loop, so the overlays are hidden now to leave the screen at
    // once. A body still in its slot goes with this renderer.
    hideOverlays();
    // What floats over the screen goes now: the screen may outlive this view.
    if (isFloating())
        m_body->deleteLater();
    for (QWidget *decoration : decorations())
        decoration->deleteLater();
}

void SpecRenderer::hideOverlays()
{
    if (isFloating())
        m_body->hide();
    for (QWidget *decoration : decorations())
        decoration->hide();
}

void SpecRenderer::updateOverlays()
{
    // Most elements sit in their slots unselected: nothing of theirs is laid
    // over the screen, so they follow nothing above them. Following them all
    // made every move of a widget high in a deep screen reach every element
    // below it.
    const bool overlays = m_body && m_host && (isFloating() || isSelected() || !decorations().isEmpty());
    // Decorations are kept once made, so an element that was selected before goes on following
    // even while they are hidden.
    if (!overlays) {
        stopFollowing();
        hideOverlays();
        return;
    }
    // An empty list means not following. attachToHost clears it so that the chain is walked again
    // from the present parents.
    if (m_watched.isEmpty())
        startFollowing();
    // A hidden slot keeps following, so that the overlays return when a widget above is shown.
    if (!isVisible()) {
        hideOverlays();
        return;
    }
    // The slot's place on the host plus the drawn offset, at the slot's size. mapTo needs the host
    // to be this widget or one above it, which attachToHost provides.
    const QRect onHost(mapTo(m_host, QPoint()) + SpecEditGeometry::drawable(drawnOffset()), size());
    if (isFloating()) {
        m_body->setGeometry(onHost);
        m_body->show();
    }
    // Made at the first selection and afterwards only shown or hidden.
    if (isSelected() && !m_outline) {
        m_outline = new SpecSelectionOutline;
        SpecOverlayLayer::place(m_outline, m_host, SpecOverlayLayer::decorationRank);
    }
    if (m_outline) {
        // The stroke runs 2 points outside the element.
        m_outline->setGeometry(onHost.adjusted(-3, -3, 3, 3));
        m_outline->setVisible(isSelected());
        if (isSelected())
            m_outline->raise();
    }
    const bool handle = canResize();
    if (handle && !m_handle) {
        m_handle = new SpecResizeHandle(*this);
        SpecOverlayLayer::place(m_handle, m_host, SpecOverlayLayer::decorationRank);
    }
    if (m_handle) {
        // QRect::bottomRight() lies one point inside: a rectangle at 0 with width 100 ends at 99,
        // while the corner meant here is at 100.
        const QPoint corner = onHost.topLeft() + QPoint(onHost.width(), onHost.height());
        m_handle->move(corner - QPoint(SpecResizeHandle::side / 2, SpecResizeHandle::side / 2));
        m_handle->setVisible(handle);
        // Raised after the outline, so the handle stays above its stroke. The size label follows
        // last and lies above both.
        if (handle)
            m_handle->raise();
    }
    // A start size exists only during a resize, so the label shows just for that time.
    const bool label = handle && m_startSize;
    if (label && !m_sizeLabel) {
        m_sizeLabel = new QLabel;
        m_sizeLabel->setObjectName(QStringLiteral("specSizeLabel"));
        // Even digits: the label keeps its width while the numbers change under the drag.
        m_sizeLabel->setFont(TabularDigits::font(SpecTextFonts::font(SpecTextStyle::caption2)));
        m_sizeLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_sizeLabel->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0,0,0,0.7);"
                                                  " border-radius: 5px; padding: 2px 6px; }"));
        SpecOverlayLayer::place(m_sizeLabel, m_host, SpecOverlayLayer::decorationRank);
    }
    if (m_sizeLabel) {
        m_sizeLabel->setText(SpecEditGeometry::sizeLabel(width(), height()));
        // The box below takes the label's size, so the label must fit its new text first.
        m_sizeLabel->adjustSize();
        QRect box(QPoint(), m_sizeLabel->size());
        // Centred 30 points left of the right edge and 18 below the bottom: for a 100 by 50
        // element at the origin that is (70, 68).
        box.moveCenter(onHost.topLeft() + QPoint(onHost.width() - 30, onHost.height() + 18));
        m_sizeLabel->setGeometry(box);
        m_sizeLabel->setVisible(label);
        if (label)
            m_sizeLabel->raise();
    }
}

void SpecRenderer::rebuild()
{
    if (!m_node || !m_body || !m_state)
        return;
    // Later: a gesture of the old view may be what changed the node.
    if (m_content) {
        // Elements inside the old view must stop reacting at once, and their floating bodies,
        // which belong to the host, would otherwise stay on the screen until the view is deleted.
        retireInside(m_content);
        detachAndDeleteLater(m_content);
    }
    if (m_placeholder) {
        m_placeholder->hide();
        m_placeholder->deleteLater();
    }
    m_content = kindView();
    m_body->setContent(m_content);
    // The layout above sees only this renderer, so it takes over the policy of its view.
    setSizePolicy(m_content->sizePolicy());
    // A floating body is not in the layout. updateFloating sets the alignment when it returns.
    if (!m_floating)
        layout()->setAlignment(m_body, SpecHug::vertical(m_body));
    const bool empty = isEmptyContainer();
    // An empty container would shrink to almost nothing, so it gets room for its placeholder and
    // for clicks. The limit is lifted again at the rebuild that follows its first child.
    setMinimumSize(empty ? QSize(80, 44) : QSize(0, 0));
    QLabel *placeholder = nullptr;
    if (empty) {
        placeholder = new QLabel(QStringLiteral("empty ") + m_node->type());
        placeholder->setObjectName(QStringLiteral("specPlaceholder"));
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setFont(SpecTextFonts::font(SpecTextStyle::caption2));
        // Clicks pass through the label to the body, which handles selection and moves.
        placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
        placeholder->setStyleSheet(QStringLiteral("color: gray; background: rgba(255,255,255,0.03);"));
    }
    m_placeholder = placeholder;
    m_body->setPlaceholder(placeholder);
    // The props may have gained or lost an offset, so whether the body floats is decided anew, and
    // the overlays are refreshed with it.
    updateFloating();
}

// Picks the view by the lowercased type, with several names for some kinds. Stacks, scroll views,
// lists, dividers, spacers and unknown types are returned as built, while the rest go through the
// wrapper for layout and context menu. The caller uses the result without a null check, so each
// branch must give a widget.
QWidget *SpecRenderer::kindView()
{
    const SpecNode &node = *m_node;
    const QString kind = node.type().toLower();
    const SpecViewContext context{node, *m_state, *m_store, *m_images};
    const auto wrapped = [&](QWidget *view) { return SpecElementWrapper::wrap(view, context); };
    const auto is = [&](std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (kind == QLatin1String(name))
                return true;
        }
        return false;
    };
    if (is({"vstack", "v"}))
        return SpecContainerViews::stackView(context, true);
    if (is({"hstack", "h"}))
        return SpecContainerViews::stackView(context, false);
    if (is({"zstack", "z"}))
        return wrapped(SpecContainerViews::overlayStackView(context));
    if (is({"scroll", "scrollview"}))
        return SpecContainerViews::scrollView(context);
    if (is({"list"}))
        return SpecContainerViews::listView(context);
    if (is({"text", "label"}))
        return wrapped(SpecContentViews::textView(context));
    if (is({"image", "icon"}))
        return wrapped(SpecContentViews::imageView(context));
    if (is({"button"}))
        return wrapped(SpecContentViews::buttonView(context));
    if (is({"link"}))
        return wrapped(SpecContentViews::linkView(context));
    if (is({"textfield", "input"}))
        return wrapped(SpecContentViews::textFieldView(context));
    if (is({"toggle", "switch"}))
        return wrapped(SpecContentViews::toggleView(context));
    if (is({"chips", "chip", "segmented"}))
        return wrapped(SpecContainerViews::chipsView(context));
    if (is({"badge"}))
        return wrapped(SpecContentViews::badgeView(context));
    if (is({"streak"}))
        return wrapped(SpecContentViews::streakView(context));
    if (is({"heatmap", "calendar"}))
        return wrapped(SpecContainerViews::heatmapView(context));
    if (is({"chart"}))
        return wrapped(SpecContainerViews::chartView(context));
    if (is({"tabbar", "tabs"}))
        return wrapped(SpecContainerViews::tabBarView(context));
    if (is({"menu", "popupmenu"}))
        return wrapped(SpecContainerViews::menuView(context));
    if (is({"divider"}))
        return SpecContentViews::dividerView(context);
    if (is({"spacer"}))
        return SpecContentViews::spacerView(context);
    if (is({"card", "group", "box", "container", "section", "view"}))
        return wrapped(SpecContainerViews::cardView(context));
    // A type that matches no name still gets a view, so the element keeps its place on the screen.
    return SpecContentViews::unknownView(context);
}
