/*
 * Shows the panel for one node in a scroll area: its type, the action buttons, a property section
 * chosen by type and the layout section. A change of type or theme runs rebuild, which throws the
 * content away and makes it anew, while changes to props are left to the rows. followParent
 * watches the node's current parent and ends in refreshMoves, so the move buttons match the node's
 * place among its siblings. The content refers to m_rows and m_bindings and has to be deleted
 * before either of them.
 */
#include "design-screen/InspectorView.h"

#include "theme/Color.h"
#include "theme/ThemeStore.h"
#include "design-screen/ButtonSection.h"
#include "design-screen/ImageSection.h"
#include "design-screen/InputSections.h"
#include "design-screen/InspectorBindings.h"
#include "design-screen/InspectorRows.h"
#include "design-screen/LayoutSection.h"
#include "design-screen/MenuSection.h"
#include "design-screen/TextSection.h"
#include "design-screen/AddElementMenu.h"
#include "design-screen/SpecTextFonts.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"
#include "chrome/SymbolIcons.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Qt's "#AARRGGBB" form puts alpha first: red with alpha 38 becomes "#26ff0000".
QString cssColor(const QColor &colour)
{
    return colour.name(QColor::HexArgb);
}

void setDimmedWhenDisabled(QToolButton *button, bool enabled)
{
    button->setEnabled(enabled);
    // The effect from an earlier call is used again, since the button owns it and setting another
    // would delete it. The cast gives null on the first call, when there is none.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(button->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(button);
        button->setGraphicsEffect(effect);
    }
    effect->setOpacity(enabled ? 1.0 : 0.35);
}

} // namespace

InspectorView::InspectorView(SpecNode &node, UISpecStore &store, ThemeStore &theme, ImageFileCache &images,
                             QWidget *parent)
    : QScrollArea(parent)
    , m_theme(theme)
    , m_node(&node)
    , m_store(store)
    , m_images(images)
    , m_bindings(std::make_unique<InspectorBindings>(node, store))
{
    setObjectName(QStringLiteral("inspector"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Runs after the initialiser list, because the rows need m_node and m_bindings.
    rebuild();
    // The type decides the label, whether "Add inside" appears and which property section is used,
    // so a new type needs new content.
    connect(&node, &SpecNode::typeChanged, this, &InspectorView::rebuild);
    connect(&m_theme, &ThemeStore::themeChanged, this, &InspectorView::rebuild);
    connect(&store, &UISpecStore::rootChanged, this, &InspectorView::followParent);
}

// Members are destroyed before the base class deletes its children, so leaving the content to
// QScrollArea would let it outlive what it refers to.
InspectorView::~InspectorView()
{
    // The rows refer to the bindings and rows objects: they go first.
    delete takeWidget();
}

bool InspectorView::isContainer(const QString &type)
{
    // Upper and lower case do not matter, so "Card" counts too. The list holds the stack kinds of
    // InputSections plus its three card kinds.
    static const QStringList containers{"vstack", "hstack", "zstack", "scroll", "list", "card",
                                        "group",  "box",    "v",      "h",      "z"};
    return containers.contains(type.toLower());
}

void InspectorView::rebuild()
{
    // When the node is gone the last content stays up, as there is nothing to build from.
    if (!m_node)
        return;
    const Palette palette = m_theme.palette();
    // Must come before m_rows is replaced: old forms may hold a reference to the rows object that
    // the next line destroys.
    delete takeWidget();
    m_rows = std::make_unique<InspectorRows>(*m_bindings, m_theme);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("inspectorContent"));
    // The object name in the selector keeps the background from spreading to the child widgets.
    m_content->setStyleSheet(QStringLiteral("QWidget#inspectorContent { background: %1; }").arg(palette.surface));
    setStyleSheet(QStringLiteral("QScrollArea#inspector { background: %1; border: none; }").arg(palette.surface));
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(14);
    layout->addWidget(headerRow());
    layout->addWidget(actionRow());
    layout->addWidget(divider());
    layout->addWidget(propertySection());
    layout->addWidget(divider());
    layout->addWidget(LayoutSection::build(*m_rows));
    layout->addStretch(1);
    setWidget(m_content);
    // Comes last because it sets the state of the move buttons, which actionRow has created as
    // enabled.
    followParent();
}

QWidget *InspectorView::headerRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *kind = new QLabel(m_node->type().toUpper(), row);
    kind->setObjectName(QStringLiteral("inspectorKind"));
    kind->setTextFormat(Qt::PlainText);
    QFont bold = SpecTextFonts::font(SpecTextStyle::caption);
    bold.setBold(true);
    kind->setFont(bold);
    const QColor accent = m_rows->accent();
    kind->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 3px 8px;")
                            .arg(cssColor(accent), cssColor(Color::withOpacity(accent, 0.15))));
    layout->addWidget(kind);
    layout->addStretch(1);
    auto *close = new QToolButton(row);
    close->setObjectName(QStringLiteral("inspectorClose"));
    close->setAccessibleName(tr("Close"));
    close->setAutoRaise(true);
    close->setIcon(SymbolIcons::icon(QStringLiteral("xmark.circle.fill"), m_rows->secondary(), 16));
    // Closing clears the selection in the store; this handler neither hides nor deletes the panel.
    connect(close, &QToolButton::clicked, this, [this] { m_store.setSelectedID(std::nullopt); });
    layout->addWidget(close);
    return row;
}

QToolButton *InspectorView::iconButton(const QString &symbol, const QColor &tint, const QString &name)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setAccessibleName(symbol);
    button->setFixedSize(30, 28);
    button->setIcon(SymbolIcons::icon(symbol, tint, 14));
    button->setIconSize(QSize(14, 14));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 7px; background: %1; }")
                              .arg(cssColor(Color::withOpacity(m_rows->plain(), 0.07))));
    // Installs the opacity effect at full strength, so later calls just change its value.
    setDimmedWhenDisabled(button, true);
    return button;
}

QWidget *InspectorView::actionRow()
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("inspectorActions"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QColor blue = *Color::fromName(QStringLiteral("blue"));
    const QColor red = *Color::fromName(QStringLiteral("red"));
    // The handlers keep the id instead of the node, so a click does not touch a node that may be
    // gone.
    const QUuid id = m_node->id();

    if (isContainer(m_node->type()))
        layout->addWidget(addInsideMenu(row));

    QToolButton *duplicate = iconButton(QStringLiteral("plus.square.on.square"), blue, QStringLiteral("duplicate"));
    connect(duplicate, &QToolButton::clicked, this, [this, id] { m_store.duplicateNode(id); });
    // The up arrow moves by -1 and the down arrow by +1. refreshMoves asks canMoveNode about the
    // same steps, so a change to one must be made in both.
    m_up = iconButton(QStringLiteral("arrow.up"), blue, QStringLiteral("moveUp"));
    connect(m_up, &QToolButton::clicked, this, [this, id] { m_store.moveNode(id, -1); });
    m_down = iconButton(QStringLiteral("arrow.down"), blue, QStringLiteral("moveDown"));
    connect(m_down, &QToolButton::clicked, this, [this, id] { m_store.moveNode(id, +1); });
    QToolButton *remove = iconButton(QStringLiteral("trash"), red, QStringLiteral("delete"));
    connect(remove, &QToolButton::clicked, this, [this, id] { m_store.deleteNode(id); });

    layout->addWidget(duplicate);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    layout->addStretch(1);
    layout->addWidget(remove);
    return row;
}

QWidget *InspectorView::addInsideMenu(QWidget *parent)
{
    // The menu hands over a function that makes a node, not a finished one, so when the check
    // fails it is dropped uncalled.
    auto *menu = new AddElementMenu(
        m_theme, tr("Add inside"),
        [this](const AddElementMenu::NodeMaker &make) {
            // A node no longer in the document takes no children.
            if (m_bindings->isInDocument())
                m_store.appendNode(make, m_node);
        },
        parent);
    menu->setObjectName(QStringLiteral("addInside"));
    return menu;
}

void InspectorView::followParent()
{
    if (!m_node)
        return;
    // Without a root, or when no parent is found, the parent stays null and there is nothing to
    // watch.
    const auto place = m_store.root() ? UISpecStore::findParent(m_node->id(), m_store.root()) : std::nullopt;
    SpecNode *parent = place ? place->first : nullptr;
    if (parent != m_parent) {
        // The old parent's connection is cut first, so its later changes no longer call here. The
        // signal leads back to followParent instead of straight to refreshMoves because the change
        // may have put the node under another parent.
        disconnect(m_parentConnection);
        m_parent = parent;
        if (parent)
            m_parentConnection = connect(parent, &SpecNode::childrenChanged, this, &InspectorView::followParent);
    }
    // Also needed when the parent is the same, since the node's position among its siblings may
    // have changed.
    refreshMoves();
}

void InspectorView::refreshMoves()
{
    // Without both buttons there is nothing to update.
    if (!m_node || !m_up || !m_down)
        return;
    setDimmedWhenDisabled(m_up, m_store.canMoveNode(m_node->id(), -1));
    setDimmedWhenDisabled(m_down, m_store.canMoveNode(m_node->id(), +1));
}

QWidget *InspectorView::propertySection()
{
    // Lower case is what the comparisons here and in InputSections::forKind expect: "Switch"
    // becomes "switch" and gets the label and state key rows.
    const QString kind = m_node->type().toLower();
    if (kind == u"text" || kind == u"label")
        return TextSection::build(*m_rows);
    if (kind == u"button")
        return ButtonSection::build(*m_rows);
    if (kind == u"image" || kind == u"icon")
        return ImageSection::build(*m_rows, m_images);
    if (kind == u"menu" || kind == u"popupmenu")
        return MenuSection::build(*m_rows);
    // Tried after the kinds with a section of their own; null means no section knows the kind, and
    // a caption line takes its place.
    if (QWidget *section = InputSections::forKind(*m_rows, kind))
        return section;
    return m_rows->caption(QString::fromUtf8(NoPropertiesText));
}

QWidget *InspectorView::divider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(Color::withOpacity(m_rows->plain(), 0.1))));
    return line;
}
