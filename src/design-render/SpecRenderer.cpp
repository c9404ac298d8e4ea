/*
 * Draws one spec node as a widget and keeps it in step with the node and the store. A change of
 * type, props, children or edit mode throws the content away and builds it anew through
 * kindView(), which picks the view by the node's type. A selection change or a resize only moves
 * and shows the overlays: the selection outline and, for an empty container in edit mode, a
 * placeholder label. In edit mode a left press selects the node.
 */
#include "design-render/SpecRenderer.h"

#include "design-render/SpecContainerViews.h"
#include "design-render/SpecContentViews.h"
#include "design-render/SpecElementWrapper.h"
#include "design-render/SpecSelectionOutline.h"
#include "design-render/SpecTextFonts.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

// Compared with the lower-cased type, so entries must be lower case. The short names are listed as
// well because kindView() accepts them for the same stacks.
const QStringList SpecRenderer::placeholderKinds = {
    QStringLiteral("vstack"), QStringLiteral("hstack"), QStringLiteral("zstack"), QStringLiteral("scroll"),
    QStringLiteral("list"),   QStringLiteral("card"),   QStringLiteral("group"),  QStringLiteral("box"),
    QStringLiteral("v"),      QStringLiteral("h"),      QStringLiteral("z"),
};

SpecRenderer::SpecRenderer(SpecNode &node, SpecState &state, UISpecStore &store, QWidget *parent)
    : QWidget(parent), m_node(&node), m_state(&state), m_store(&store)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Edit mode needs a full rebuild because the placeholder and the wrapped context menu depend
    // on it; a new selection affects nothing but the outline.
    connect(&node, &SpecNode::typeChanged, this, &SpecRenderer::rebuild);
    connect(&node, &SpecNode::propsChanged, this, &SpecRenderer::rebuild);
    connect(&node, &SpecNode::childrenChanged, this, &SpecRenderer::rebuild);
    connect(&store, &UISpecStore::editingChanged, this, &SpecRenderer::rebuild);
    connect(&store, &UISpecStore::selectedIDChanged, this, &SpecRenderer::updateOverlays);
    // Comes last because rebuild() adds the content to the layout created above.
    rebuild();
}

bool SpecRenderer::isSelected() const
{
    // Outside edit mode nothing counts as selected, even if the store still holds an ID.
    return m_node && m_store->editing() && m_store->selectedID() == m_node->id();
}

bool SpecRenderer::isEmptyContainer() const
{
    return m_node && m_store->editing() && placeholderKinds.contains(m_node->type().toLower())
        && m_node->children().isEmpty();
}

void SpecRenderer::selectNode()
{
    if (m_node)
        m_store->setSelectedID(m_node->id());
}

void SpecRenderer::mousePressEvent(QMouseEvent *event)
{
    if (!m_store->editing() || event->button() != Qt::LeftButton) {
        // An ignored press travels on to the parent widget, whereas the accepted one below stops
        // here, so a renderer around this one does not select its own node instead.
        event->ignore();
        return;
    }
    selectNode();
    event->accept();
}

void SpecRenderer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateOverlays();
}

void SpecRenderer::rebuild()
{
    // Without a node there is nothing to build from, and kindView() dereferences it unchecked.
    if (!m_node)
        return;
    // Deleting a widget also takes it out of the layout, so the new content is the layout's sole
    // item.
    delete m_content;
    delete m_placeholder;
    m_placeholder = nullptr;
    m_content = kindView();
    layout()->addWidget(m_content);
    // The renderer stands in for its content in the parent's layout, so it must stretch the way
    // the content does; DesignCanvas reads this policy to decide whether the root fills the
    // height.
    setSizePolicy(m_content->sizePolicy());
    const bool empty = isEmptyContainer();
    // An empty container could shrink to nothing and leave no area to see or press. The minimum
    // goes back to zero once it has children or edit mode ends, since the same renderer is reused.
    setMinimumSize(empty ? QSize(80, 44) : QSize(0, 0));
    if (empty) {
        m_placeholder = new QLabel(QStringLiteral("empty ") + m_node->type(), this);
        m_placeholder->setObjectName(QStringLiteral("specPlaceholder"));
        m_placeholder->setAlignment(Qt::AlignCenter);
        m_placeholder->setFont(SpecTextFonts::font(SpecTextStyle::caption2));
        // The label covers the whole renderer, so presses have to pass through it.
        m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_placeholder->setStyleSheet(QStringLiteral("color: gray; background: rgba(255,255,255,0.03);"));
    }
    // The outline is made once and outlives the rebuilds; updateOverlays() lifts it over the new
    // content.
    if (!m_outline)
        m_outline = new SpecSelectionOutline(this);
    updateOverlays();
}

void SpecRenderer::updateOverlays()
{
    if (m_placeholder) {
        // The overlays are outside the layout, so their geometry is set by hand here, on every
        // resize and after every rebuild.
        m_placeholder->setGeometry(rect());
        // A child created after its parent is already on screen stays hidden until it is shown
        // explicitly.
        m_placeholder->show();
        m_placeholder->raise();
    }
    if (m_outline) {
        m_outline->setGeometry(rect());
        m_outline->setVisible(isSelected());
        // Raised after the placeholder, so the outline is on top of both it and the content.
        m_outline->raise();
    }
}

QWidget *SpecRenderer::kindView()
{
    const SpecNode &node = *m_node;
    // Type names match in any case: "VStack" and "vstack" give the same view.
    const QString kind = node.type().toLower();
    const SpecViewContext context{node, *m_state, *m_store};
    // Adds the shared layout attributes and context menu. Kinds returned below without it, such as
    // stacks, lists, dividers and spacers, get neither from here.
    const auto wrapped = [&](QWidget *view) { return SpecElementWrapper::wrap(view, context); };
    const auto is = [&](std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (kind == QLatin1String(name))
                return true;
        }
        return false;
    };
    // Both stack kinds share one builder; only the flag tells them apart.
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
    // rebuild() uses the result without a null check, so a type that matches no name still has to
    // yield a widget.
    return SpecContentViews::unknownView(context);
}
