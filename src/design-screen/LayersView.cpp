/*
 * Shows the store's node tree as a list of LayerRow buttons in a dialog and turns a click into a
 * selection. Changes of the root, selection, version, theme or a watched node go to
 * scheduleRebuild, which queues one rebuild for the next pass of the event loop. The rebuild drops
 * the old rows and connections, then walks the tree twice: watchTree connects to the nodes and
 * addRows makes the rows. A click goes through pick, which writes to the store and closes the
 * dialog. Theme colours reach the labels through applyTheme, but the rows only through a rebuild,
 * since they copy their colours.
 */
#include "design-screen/LayersView.h"

#include "chrome/ClearLayout.h"
#include "chrome/WindowControls.h"
#include "design-screen/SpecTextFonts.h"
#include "design-screen/LayerRow.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"
#include "theme/Color.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr double LayerSecondaryOpacity = 0.6;
constexpr double ControlsSize = 12;
constexpr double ControlsGap = 8;

struct KindSymbol
{
    std::initializer_list<const char *> kinds;
    const char *symbol;
};

// The words must be in lower case, because kindSymbol lowers only the type it is given. The first
// match wins, so a word listed twice would use its earlier entry.
const KindSymbol KindSymbols[] = {
    {{"vstack", "v"}, "rectangle.split.1x2"},
    {{"hstack", "h"}, "rectangle.split.2x1"},
    {{"zstack", "z"}, "square.stack"},
    {{"scroll", "scrollview"}, "arrow.up.and.down.square"},
    {{"list"}, "list.bullet"},
    {{"text", "label"}, "textformat"},
    {{"button"}, "capsule"},
    {{"image", "icon"}, "photo"},
    {{"link"}, "link"},
    {{"textfield", "input"}, "character.cursor.ibeam"},
    {{"toggle", "switch"}, "switch.2"},
    {{"chips", "chip", "segmented"}, "capsule.lefthalf.filled"},
    {{"badge"}, "seal"},
    {{"chart"}, "chart.bar"},
    {{"tabbar", "tabs"}, "squares.below.rectangle"},
    {{"divider"}, "minus"},
    {{"spacer"}, "arrow.up.and.down"},
    {{"card", "group", "box"}, "rectangle.portrait"},
};

const char *const OtherKindSymbol = "square";

} // namespace

LayersView::LayersView(ThemeStore &theme, UISpecStore &store, QWidget *parent)
    : QDialog(parent)
    , m_theme(theme)
    , m_store(store)
{
    setObjectName(QStringLiteral("layersView"));
    setWindowTitle(QString::fromLatin1(Title));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(MinimumWidth, MinimumHeight);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Padding, Padding, Padding, Padding);
    layout->setSpacing(Spacing);
    buildHeader(layout);

    m_hint = new QLabel(QString::fromUtf8(Hint), this);
    m_hint->setObjectName(QStringLiteral("layersHint"));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    m_hint->setFont(SpecTextFonts::font(SpecTextStyle::caption));
    layout->addWidget(m_hint);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("layersScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no sideways scrolling, the resizable list is held to the viewport's width, and long
    // titles are elided instead of widening it.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("layersList"));
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(RowSpacing);
    m_rows->setAlignment(Qt::AlignTop);
    scroll->setWidget(m_list);
    // QScrollArea::setWidget turns the widget's background filling on, so both calls have to
    // follow it. With filling off, the dialog's own background shows behind the rows.
    scroll->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    connect(&m_store, &UISpecStore::rootChanged, this, &LayersView::scheduleRebuild);
    connect(&m_store, &UISpecStore::selectedIDChanged, this, &LayersView::scheduleRebuild);
    connect(&m_store, &UISpecStore::versionChanged, this, &LayersView::scheduleRebuild);
    // The labels are recoloured at once, and the rows follow with the queued rebuild.
    connect(&m_theme, &ThemeStore::appearanceChanged, this, [this] {
        applyTheme();
        scheduleRebuild();
    });
    // The order matters: rebuild may make the empty label, which copies the hint's palette, and
    // applyTheme has to set that palette first.
    applyTheme();
    rebuild();
}

void LayersView::buildHeader(QVBoxLayout *layout)
{
    auto *header = new QHBoxLayout;
    m_controls = new WindowControls([this] { reject(); }, nullptr, nullptr, ControlsSize, ControlsGap, this);
    header->addWidget(m_controls);
    m_title = new QLabel(QString::fromLatin1(Title), this);
    m_title->setFont(SpecTextFonts::font(SpecTextStyle::title3, SpecFontWeight::bold));
    header->addWidget(m_title);
    header->addStretch(1);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setObjectName(QStringLiteral("layersDone"));
    m_done->setFlat(true);
    m_done->setCursor(Qt::PointingHandCursor);
    // Done and the close control both reject, while picking a row accepts, so the dialog's result
    // tells whether a row was picked.
    connect(m_done, &QPushButton::clicked, this, &LayersView::reject);
    header->addWidget(m_done);
    layout->addLayout(header);
}

// "VStack" is lowered to "vstack" and gives "rectangle.split.1x2". Only whole words match, so
// "vstack2" gets the fallback symbol.
QString LayersView::kindSymbol(const QString &type)
{
    const QString kind = type.toLower();
    for (const KindSymbol &entry : KindSymbols) {
        for (const char *word : entry.kinds) {
            if (kind == QLatin1String(word))
                return QString::fromLatin1(entry.symbol);
        }
    }
    return QString::fromLatin1(OtherKindSymbol);
}

QList<LayerRow *> LayersView::rows() const
{
    QList<LayerRow *> shown;
    for (int i = 0; i < m_rows->count(); ++i) {
        // The cast leaves out the "no screen" label, which sits in the same layout, so the list is
        // empty when no screen is loaded.
        if (auto *row = qobject_cast<LayerRow *>(m_rows->itemAt(i)->widget()))
            shown.append(row);
    }
    return shown;
}

void LayersView::scheduleRebuild()
{
    // Coalesced, and never under the row whose click caused the change.
    if (std::exchange(m_rebuildPending, true))
        return;
    // With `this` as the context, a queued rebuild is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, &LayersView::rebuild);
}

void LayersView::rebuild()
{
    // Cleared before the work starts, so a change signalled from here on can queue another
    // rebuild.
    m_rebuildPending = false;
    for (const QPointer<SpecNode> &node : std::as_const(m_watched)) {
        // Nodes may have been deleted since the last rebuild, and the QPointer then reads null.
        // For the living ones, all connections to this view are cut; otherwise each rebuild would
        // add a second set for the nodes that stay.
        if (node)
            disconnect(node, nullptr, this, nullptr);
    }
    m_watched.clear();
    clearLayoutLater(m_rows);
    // The old label goes with the cleared layout, and applyTheme tests this pointer before using
    // it.
    m_empty = nullptr;

    if (SpecNode *root = m_store.root()) {
        watchTree(*root);
        addRows(*root, 0);
        return;
    }
    m_empty = new QLabel(QString::fromLatin1(NoScreenText), m_list);
    m_empty->setObjectName(QStringLiteral("layersEmpty"));
    m_empty->setPalette(m_hint->palette());
    m_rows->addWidget(m_empty);
}

// Connects to the node and everything below it. Nodes added later need no extra step: their
// parent's childrenChanged queues a rebuild, which watches the whole tree afresh.
void LayersView::watchTree(SpecNode &node)
{
    m_watched.append(&node);
    connect(&node, &SpecNode::typeChanged, this, &LayersView::scheduleRebuild);
    connect(&node, &SpecNode::propsChanged, this, &LayersView::scheduleRebuild);
    connect(&node, &SpecNode::childrenChanged, this, &LayersView::scheduleRebuild);
    for (SpecNode *child : node.children())
        watchTree(*child);
}

// The node's row is added before those of its children, which gives the pre-order. The root has
// depth 0, and each level below it adds one.
void LayersView::addRows(SpecNode &node, int depth)
{
    const Palette palette = m_theme.palette();
    const LayerRow::Look look{Color::fromHex(palette.accent), Color::fromHex(palette.plain), Color::fromName(QStringLiteral("orange")).value_or(Qt::darkYellow)};
    const std::optional<QUuid> selected = m_store.selectedID();
    // The optional is tested first, so with nothing selected no row is marked.
    auto *row = new LayerRow(node, depth, selected && *selected == node.id(), look, m_list);
    connect(row, &QAbstractButton::clicked, this, [this, row] { pick(row); });
    m_rows->addWidget(row);
    for (SpecNode *child : node.children())
        addRows(*child, depth + 1);
}

// Setting the selection can signal a change, but the rebuild it causes is queued, so the clicked
// row still exists while this runs.
void LayersView::pick(LayerRow *row)
{
    m_store.setSelectedID(row->nodeID());
    m_store.setEditing(true);
    accept();
}

// Starts from the dialog's current palette, so the roles not set here keep their colours. The hint
// and the empty label take a second palette in which the text has an opacity of 0.6.
void LayersView::applyTheme()
{
    const Palette palette = m_theme.palette();
    const QColor background = Color::fromHex(palette.background);
    const QColor text = Color::fromHex(palette.plain);
    const QColor accent = Color::fromHex(palette.accent);
    QPalette colours = this->palette();
    colours.setColor(QPalette::Window, background);
    colours.setColor(QPalette::WindowText, text);
    colours.setColor(QPalette::ButtonText, accent);
    colours.setColor(QPalette::Button, background);
    setPalette(colours);

    QPalette secondary = colours;
    secondary.setColor(QPalette::WindowText, Color::withOpacity(text, LayerSecondaryOpacity));
    m_hint->setPalette(secondary);
    // The label exists only while no screen is loaded.
    if (m_empty)
        m_empty->setPalette(secondary);
}
