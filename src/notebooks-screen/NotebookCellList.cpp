/*
 * Lays out one slot widget per cell, with an add-cell bar after each, and fills a slot with its
 * real row only when it is needed. A change to the cells runs a rebuild, which reuses the slots of
 * cells that remain and drops the others; scrolling, resizing and the end of a rebuild then build
 * the rows near the viewport. The slot map is the shared state, and a property on each slot tells
 * whether its row is still to be built. The cell being edited gets its row at once, wherever it
 * is.
 */
#include "notebooks-screen/NotebookCellList.h"

#include "notebooks-screen/AddCellBar.h"
#include "notebooks-screen/NotebookCellRow.h"
#include "notebooks/NotebookEditorModel.h"
#include "theme/ThemeStore.h"

#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// True on a slot that has no row yet. It is cleared just before the row is added, so a slot gets
// only one row.
constexpr auto PlaceholderProperty = "cellPlaceholder";

// A rough height is enough, since it only places the slots until their rows are built. A cell that
// is not code counts as 30 + 40 = 70 pixels, whatever its text.
int estimatedHeight(const Notebook::Cell &cell)
{
    const int header = 30;
    if (cell.kind == Notebook::Cell::Kind::code)
        return header + NotebookEditorModel::codeCellHeight(cell.source);
    return header + 40;
}

} // namespace

NotebookCellList::NotebookCellList(NotebookEditorModel &model, ThemeStore &theme, QWidget *parent)
    : QScrollArea(parent)
    , m_model(model)
    , m_theme(theme)
    , m_content(new QWidget)
    , m_layout(new QVBoxLayout(m_content))
{
    setObjectName(QStringLiteral("notebookCellList"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_content->setObjectName(QStringLiteral("notebookCellListContent"));
    m_content->setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    m_layout->setContentsMargins(10, 12, 10, 12);
    m_layout->setSpacing(10);
    setWidget(m_content);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &NotebookCellList::buildVisibleRows);
    connect(&m_model, &NotebookEditorModel::cellsChanged, this, &NotebookCellList::rebuild);
    connect(&m_model, &NotebookEditorModel::editingChanged, this, &NotebookCellList::revealEditing);
    rebuild();
}

// Null for an unknown id, for a slot that has been deleted and for one that is still a
// placeholder.
NotebookCellRow *NotebookCellList::row(const QUuid &id) const
{
    const QPointer<QWidget> slot = m_slots.value(id);
    return slot ? slot->findChild<NotebookCellRow *>() : nullptr;
}

qsizetype NotebookCellList::builtRows() const
{
    return m_content->findChildren<NotebookCellRow *>().size();
}

// The id must belong to a cell in the model, because the lookup for the height is not checked.
// rebuild() passes only ids it has just read from the notebook.
QWidget *NotebookCellList::slotFor(const QUuid &id)
{
    if (QPointer<QWidget> slot = m_slots.value(id))
        return slot;
    auto *slot = new QWidget(m_content);
    slot->setObjectName(QStringLiteral("cellSlot"));
    slot->setProperty(PlaceholderProperty, true);
    auto *layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    slot->setMinimumHeight(estimatedHeight(*m_model.cell(id)));
    m_slots.insert(id, slot);
    return slot;
}

void NotebookCellList::rebuild()
{
    // Slots are not in place until the end; nothing is built meanwhile.
    const QScopedValueRollback<bool> rebuilding(m_rebuilding, true);
    // The exchange empties the member first, so the bars added below start a new list.
    // deleteLater() lets a bar finish its own click when that click caused the rebuild.
    for (QWidget *bar : std::exchange(m_bars, {}))
        bar->deleteLater();
    // This deletes the layout items, not their widgets: the slots remain children of the content
    // and are added again below in the new order.
    while (m_layout->count() > 0)
        delete m_layout->takeAt(0);

    QHash<QUuid, QPointer<QWidget>> kept;
    const auto addBar = [this](std::optional<QUuid> after) {
        auto *bar = new AddCellBar(m_model, m_theme, after, m_content);
        m_bars.append(bar);
        m_layout->addWidget(bar);
        bar->show();
    };
    if (m_model.notebook().cells.isEmpty())
        addBar(std::nullopt);
    for (const Notebook::Cell &cell : m_model.notebook().cells) {
        QWidget *slot = slotFor(cell.id);
        kept.insert(cell.id, slot);
        m_layout->addWidget(slot);
        // Shown now, not when the layout gets round to it, so its place counts.
        slot->show();
        addBar(cell.id);
    }
    m_layout->addStretch(1);
    // What was not met in the loop above belongs to a removed cell. Its slot goes, together with
    // any row inside.
    for (auto it = m_slots.cbegin(); it != m_slots.cend(); ++it)
        if (!kept.contains(it.key()) && it.value())
            it.value()->deleteLater();
    m_slots = kept;
    // Positions are known once the layout has run.
    QTimer::singleShot(0, this, &NotebookCellList::buildVisibleRows);
    QTimer::singleShot(0, this, &NotebookCellList::revealEditing);
}

void NotebookCellList::buildVisibleRows()
{
    if (m_rebuilding)
        return;
    // Places are read before the scroll area has fitted the content to a
    // changed list: fit it now, or every slot would seem to be in view.
    const QSize fitted(viewport()->width(), std::max(viewport()->height(), m_content->sizeHint().height()));
    if (m_content->size() != fitted)
        m_content->resize(fitted);
    // Runs a pending layout now, so that the slot geometries read below are current.
    m_content->layout()->activate();
    const int top = verticalScrollBar()->value();
    // With a viewport of 600 and a scroll position of 900, the wanted band starts at 300 and is
    // 1800 high, one viewport more on either side.
    const int margin = static_cast<int>(viewport()->height() * BuildMargin);
    const QRect wanted(0, top - margin, m_content->width(), viewport()->height() + 2 * margin);
    for (auto it = m_slots.cbegin(); it != m_slots.cend(); ++it) {
        QWidget *slot = it.value();
        if (!slot || m_layout->indexOf(slot) < 0 || !slot->property(PlaceholderProperty).toBool()
            || !slot->geometry().intersects(wanted))
            continue;
        // The flag goes first, so a nested call caused by the new row's size skips this slot. The
        // estimated minimum height is lifted too, or a shorter row would leave a gap.
        slot->setProperty(PlaceholderProperty, false);
        slot->setMinimumHeight(0);
        slot->layout()->addWidget(new NotebookCellRow(m_model, m_theme, it.key(), slot));
    }
}

// Scrolls to the cell being edited. It may lie far outside the built band, so its row is built
// here if need be. Nothing happens when no cell is edited or its slot does not exist yet.
void NotebookCellList::revealEditing()
{
    const std::optional<QUuid> editing = m_model.editing();
    if (!editing)
        return;
    QWidget *slot = m_slots.value(*editing);
    if (!slot)
        return;
    if (slot->property(PlaceholderProperty).toBool()) {
        slot->setProperty(PlaceholderProperty, false);
        slot->setMinimumHeight(0);
        slot->layout()->addWidget(new NotebookCellRow(m_model, m_theme, *editing, slot));
    }
    ensureWidgetVisible(slot, 0, 40);
}

void NotebookCellList::resizeEvent(QResizeEvent *event)
{
    // The base class comes first, so that the viewport has its new size when the rows to build are
    // worked out.
    QScrollArea::resizeEvent(event);
    buildVisibleRows();
}
