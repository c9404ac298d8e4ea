/*
 * Shows one cell as a card: a header with the run controls and menu, a body that changes with how
 * the cell is used, and the output. The model holds the state, and user actions go to it; its
 * signals come back to refresh the parts concerned. The body is replaced only when the wanted mode
 * differs from the present one, otherwise its text is updated in place. A cell can vanish before
 * its row does, so the refresh methods look it up each time and return when it is gone.
 */
#include "notebooks-screen/NotebookCellRow.h"

#include "chrome/SymbolIcons.h"
#include "chrome/WindowControls.h"
#include "notebooks-screen/CellClickOverlay.h"
#include "notebooks/NotebookEditorModel.h"
#include "notebooks/OutputPreview.h"
#include "render/HeightCachingLabel.h"
#include "render/MarkdownCellEditor.h"
#include "render/MarkdownCellView.h"
#include "render/MarkdownToolbar.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"
#include "workspace-screen/SyntaxTextView.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Kind = Notebook::Cell::Kind;

// The output panel is dark text on a light ground under every theme.
constexpr auto OutputErrorColour = "#b3261e";
constexpr auto OutputColour = "#15181c";

// The label keeps a fixed-width font at 11 points; the theme's font size does not affect it.
QFont labelFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(11);
    return font;
}

} // namespace

// The header controls take m_header as parent in the initialiser list. Members are initialised in
// the order the class declares them, so m_header has to be declared before those controls.
NotebookCellRow::NotebookCellRow(NotebookEditorModel &model, ThemeStore &theme, const QUuid &id, QWidget *parent)
    : QFrame(parent)
    , m_model(model)
    , m_theme(theme)
    , m_id(id)
    , m_layout(new QVBoxLayout(this))
    , m_header(new QWidget(this))
    , m_label(new QLabel(m_header))
    , m_zoom(new WindowControls(
          nullptr, nullptr, [this] { m_model.setExpanded(m_id); }, 11, 8, m_header))
    , m_spinner(new QProgressBar(m_header))
    , m_stop(new QToolButton(m_header))
    , m_run(new QToolButton(m_header))
    , m_menuButton(new QToolButton(m_header))
    , m_menu(new QMenu(this))
    , m_output(new HeightCachingLabel(QString(), this))
{
    setObjectName(QStringLiteral("notebookCell"));
    // One pixel on each side leaves room for the card's border, which the children would otherwise
    // cover.
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(0);

    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(10, 6, 10, 6);
    header->setSpacing(8);
    m_label->setObjectName(QStringLiteral("cellLabel"));
    m_label->setFont(labelFont());
    header->addWidget(m_label);
    header->addStretch(1);
    header->addWidget(m_zoom);
    m_spinner->setObjectName(QStringLiteral("cellSpinner"));
    // No range means a busy indicator, as the length of a run is not known.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(36, 6);
    header->addWidget(m_spinner);
    m_stop->setObjectName(QStringLiteral("cellStop"));
    m_stop->setToolTip(tr("Stop this cell"));
    m_stop->setAutoRaise(true);
    header->addWidget(m_stop);
    m_run->setObjectName(QStringLiteral("cellRun"));
    m_run->setToolTip(tr("Run this cell"));
    m_run->setAutoRaise(true);
    header->addWidget(m_run);
    m_menuButton->setObjectName(QStringLiteral("cellMenuButton"));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setMenu(m_menu);
    header->addWidget(m_menuButton);
    m_layout->addWidget(m_header);

    m_output->setObjectName(QStringLiteral("cellOutput"));
    m_output->setWordWrap(true);
    m_output->setTextFormat(Qt::PlainText);
    m_output->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_output->setContentsMargins(10, 10, 10, 10);
    m_output->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Header and output are now items 0 and 1. The first body is inserted at index 1, which puts
    // it between them.
    m_layout->addWidget(m_output);

    connect(m_run, &QToolButton::clicked, this, [this] { m_model.startRun(m_id); });
    connect(m_stop, &QToolButton::clicked, this, [this] { m_model.stop(m_id); });
    // The entries and their enabled state depend on the model at the moment of opening, so the
    // menu is filled anew each time.
    connect(m_menu, &QMenu::aboutToShow, this, &NotebookCellRow::rebuildMenu);
    connect(&m_model, &NotebookEditorModel::cellChanged, this, [this](const QUuid &changed) {
        if (changed == m_id)
            refresh();
    });
    // Sent without a cell id, so every built row checks its mode again: the one that was being
    // edited goes back to rest and the new one opens its editor.
    connect(&m_model, &NotebookEditorModel::editingChanged, this, &NotebookCellRow::refreshBody);
    connect(&m_model, &NotebookEditorModel::runStateChanged, this, &NotebookCellRow::refreshHeader);
    connect(&m_model, &NotebookEditorModel::sheetStateChanged, this, &NotebookCellRow::refreshHeader);
    // The code and the rendered page follow the theme themselves.
    connect(&m_theme, &ThemeStore::appearanceChanged, this, [this] {
        restyle();
        restyleBody();
    });
    // The menu is filled once here so that it has its actions before it is first opened. refresh()
    // comes last and creates the first body.
    restyle();
    rebuildMenu();
    refresh();
}

QLabel *NotebookCellRow::outputLabel() const
{
    return m_output;
}

SyntaxTextView *NotebookCellRow::codeView() const
{
    // The search covers only the current body, so an editor in a replaced body that still waits
    // for deletion is not found. The result is null when the current mode has no such widget; the
    // lookups below work the same way.
    return m_body ? m_body->findChild<SyntaxTextView *>() : nullptr;
}

MarkdownCellEditor *NotebookCellRow::markdownEditor() const
{
    return m_body ? m_body->findChild<MarkdownCellEditor *>() : nullptr;
}

MarkdownCellView *NotebookCellRow::markdownView() const
{
    return m_body ? m_body->findChild<MarkdownCellView *>() : nullptr;
}

QPushButton *NotebookCellRow::doneButton() const
{
    return m_body ? m_body->findChild<QPushButton *>(QStringLiteral("cellDone")) : nullptr;
}

void NotebookCellRow::refresh()
{
    // The list deletes rows with deleteLater(), so a signal can still arrive for a cell that no
    // longer exists.
    if (!m_model.cell(m_id))
        return;
    refreshHeader();
    refreshBody();
    refreshOutput();
}

void NotebookCellRow::refreshHeader()
{
    const Notebook::Cell *cell = m_model.cell(m_id);
    if (!cell)
        return;
    // A cell that ran as number 3 shows "[3]", and one without a count shows "[ ]".
    if (cell->kind == Kind::code)
        m_label->setText(u"[%1]"_qs.arg(cell->executionCount ? QString::number(*cell->executionCount) : u" "_qs));
    else
        m_label->setText(QStringLiteral("md"));
    const bool running = m_model.isRunning(m_id);
    m_spinner->setVisible(running);
    m_stop->setVisible(running);
    m_stop->setEnabled(m_model.canStop(m_id));
    // Stop and run never show together, and a cell that is not code has no run button at all.
    m_run->setVisible(!running && cell->kind == Kind::code);
    // Also off while the whole notebook runs, even for a cell whose own turn has not come.
    m_run->setEnabled(!m_model.runningAll() && !m_model.writesBlocked());
}

// The cell must exist; refreshBody() checks that before calling. With no cell being edited the
// comparison is false, so every cell is at rest. Empty markdown gets the blank mode, as a rendered
// page would have nothing to show or click.
NotebookCellRow::BodyMode NotebookCellRow::wantedMode() const
{
    const Notebook::Cell *cell = m_model.cell(m_id);
    const bool editing = m_model.editing() == m_id;
    if (cell->kind == Kind::code)
        return editing ? BodyMode::codeEdit : BodyMode::codeView;
    if (editing)
        return BodyMode::markdownEdit;
    return cell->source.isEmpty() ? BodyMode::blank : BodyMode::markdownView;
}

void NotebookCellRow::refreshBody()
{
    const Notebook::Cell *cell = m_model.cell(m_id);
    if (!cell)
        return;
    const BodyMode mode = wantedMode();
    // m_mode means something only once a body exists, hence the extra flag. Staying in the same
    // mode keeps the widget, and with it the cursor.
    if (m_hasBody && mode == m_mode) {
        // Same kind of body: only text that changed elsewhere is brought in.
        if (SyntaxTextView *code = codeView(); code && code->text() != cell->source) {
            // The view has a fixed height, so new text needs a new height as well.
            code->setText(cell->source);
            code->setFixedHeight(NotebookEditorModel::codeCellHeight(cell->source));
        }
        if (MarkdownCellEditor *editor = markdownEditor())
            editor->setText(cell->source);
        if (MarkdownCellView *view = markdownView())
            view->setMarkdown(cell->source);
        return;
    }
    // Built before the old body is let go, so that it can take over the same place in the layout.
    QWidget *next = makeBody(mode);
    if (m_body) {
        m_layout->replaceWidget(m_body, next);
        // The old body may hold the very button or editor whose signal led here, so it must live
        // until control is back in the event loop.
        m_body->deleteLater();
    } else {
        m_layout->insertWidget(1, next);
    }
    // Must be set before the focus code below, because codeView() and markdownEditor() search
    // inside m_body.
    m_body = next;
    m_mode = mode;
    m_hasBody = true;
    // Focus is taken only on entering an edit mode. Later refreshes in that mode have returned
    // above and do not pull it back.
    if (mode == BodyMode::codeEdit) {
        if (SyntaxTextView *code = codeView())
            code->editor()->setFocus();
    } else if (mode == BodyMode::markdownEdit) {
        if (MarkdownCellEditor *editor = markdownEditor())
            editor->setFocus();
    }
}

// Creates the body for a mode but does not place it; refreshBody() does that. The cell must exist.
// Bodies at rest get a click layer that starts editing, and edit bodies get a Done button that
// ends it.
QWidget *NotebookCellRow::makeBody(BodyMode mode)
{
    const Notebook::Cell &cell = *m_model.cell(m_id);
    const Palette palette = m_theme.palette();
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("cellBody"));
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QUuid id = m_id;
    NotebookEditorModel *model = &m_model;

    switch (mode) {
    case BodyMode::codeView:
    case BodyMode::codeEdit: {
        const bool editable = mode == BodyMode::codeEdit;
        auto *code = new SyntaxTextView(m_theme, CodeLang::python, editable, false, body);
        code->setText(cell.source);
        code->setEditing(editable);
        code->setFixedHeight(NotebookEditorModel::codeCellHeight(cell.source));
        // Each edit is stored in the model and the height is fitted to the new text straight away,
        // so the editor grows and shrinks with its lines.
        connect(code, &SyntaxTextView::textEdited, this, [model, id, code](const QString &text) {
            model->setSource(id, text);
            code->setFixedHeight(NotebookEditorModel::codeCellHeight(text));
        });
        layout->addWidget(code);
        // A click on the layer leads through the model to refreshBody(), which replaces this whole
        // body, layer included.
        if (editable)
            addDoneButton(body);
        else
            new CellClickOverlay([this] { startEditing(); }, body);
        break;
    }
    case BodyMode::markdownEdit: {
        auto *editor = new MarkdownCellEditor(cell.source, m_theme, body);
        // The callback holds the editor directly. Toolbar and editor share the body as parent and
        // go away with it.
        auto *toolbar = new MarkdownToolbar(
            m_theme, [editor](const MarkdownStyle &style) { editor->setPendingStyle(style); }, body);
        editor->setFont(m_theme.font(1.0));
        editor->setColors(Color::fromHex(palette.plain), Color::fromHex(palette.background));
        // Keeps a cell with little text tall enough to write in, and leaves room for the Done
        // button in the corner.
        editor->setMinimumHeight(140);
        connect(editor, &MarkdownCellEditor::textEdited, this,
                [model, id](const QString &text) { model->setSource(id, text); });
        layout->addWidget(toolbar);
        layout->addWidget(editor);
        addDoneButton(body);
        break;
    }
    case BodyMode::markdownView: {
        auto *view = new MarkdownCellView(cell.source, m_theme, body);
        layout->addWidget(view);
        new CellClickOverlay([this] { startEditing(); }, body);
        break;
    }
    case BodyMode::blank: {
        // The single space gives the label the height of a line, so an empty cell still has an
        // area to click.
        auto *blank = new QLabel(QStringLiteral(" "), body);
        blank->setObjectName(QStringLiteral("cellBlank"));
        blank->setFont(m_theme.font(1.0));
        blank->setContentsMargins(10, 0, 10, 8);
        blank->setStyleSheet(u"color: %1;"_qs.arg(palette.plain));
        layout->addWidget(blank);
        new CellClickOverlay([this] { startEditing(); }, body);
        break;
    }
    }
    return body;
}

// Puts the button on top of the body, outside its layout, so its size and position are set by
// hand. It carries the object name that doneButton() searches for.
QPushButton *NotebookCellRow::addDoneButton(QWidget *over)
{
    auto *done = new QPushButton(tr("Done"), over);
    done->setObjectName(QStringLiteral("cellDone"));
    done->setFont(m_theme.font(0.85));
    done->setCursor(Qt::PointingHandCursor);
    done->setStyleSheet(u"QPushButton { padding: 6px; border: none; color: %1; background: transparent; }"_qs.arg(
        m_theme.palette().accent));
    // No layout sizes the button, and its position is computed from its own width and height, so
    // the size must be settled first.
    done->adjustSize();
    // Kept in the bottom-trailing corner as the body resizes.
    auto place = [done, over] {
        // In a body of 400 by 200, a button of 60 by 30 goes to 336, 166. Raising it keeps it
        // above the editor.
        done->move(over->width() - done->width() - 4, over->height() - done->height() - 4);
        done->raise();
    };
    // Only tells the model; the button disappears when the signal that follows replaces the body.
    connect(done, &QPushButton::clicked, this, [this] { m_model.setEditing(std::nullopt); });
    // Queued because the body has not been laid out yet and has no real size. With the button as
    // context, the call is dropped if the button is deleted first.
    QMetaObject::invokeMethod(done, place, Qt::QueuedConnection);
    // A resize of the body moves the button along.
    class Follow : public QObject
    {
    public:
        Follow(std::function<void()> place, QObject *parent)
            : QObject(parent)
            , m_place(std::move(place))
        {
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Resize)
                m_place();
            // The event is only observed: returning false lets the body handle its resize as
            // usual.
            return false;
        }

    private:
        std::function<void()> m_place;
    };
    // The filter is a child of the button, so it is removed with the button whose pointer it uses.
    over->installEventFilter(new Follow(place, done));
    return done;
}

// Updates what this row styled itself inside the body. Each lookup gives null when the current
// mode lacks that widget, or when there is no body, and is then skipped.
void NotebookCellRow::restyleBody()
{
    const Palette palette = m_theme.palette();
    if (MarkdownCellEditor *editor = markdownEditor()) {
        editor->setFont(m_theme.font(1.0));
        editor->setColors(Color::fromHex(palette.plain), Color::fromHex(palette.background));
    }
    if (auto *blank = m_body ? m_body->findChild<QLabel *>(QStringLiteral("cellBlank")) : nullptr) {
        blank->setFont(m_theme.font(1.0));
        blank->setStyleSheet(u"color: %1;"_qs.arg(palette.plain));
    }
    if (QPushButton *done = doneButton())
        done->setStyleSheet(
            u"QPushButton { padding: 6px; border: none; color: %1; background: transparent; }"_qs.arg(palette.accent));
}

// Changes nothing in the row itself. The model's editingChanged signal brings the new body, and
// also closes the editor of another row.
void NotebookCellRow::startEditing()
{
    m_model.setEditing(m_id);
}

void NotebookCellRow::refreshOutput()
{
    const Notebook::Cell *cell = m_model.cell(m_id);
    if (!cell)
        return;
    const OutputPreview output = OutputPreview::of(*cell);
    // Hidden when empty, so that a cell without output shows no strip or border line below its
    // body.
    m_output->setVisible(!output.isEmpty());
    m_output->setText(output.shown());
    // The colour depends on whether the cell now has an error, so it is chosen again with each new
    // text.
    restyleOutput();
}

// Called for new output and for a theme change alike. The text colour depends on the error state
// only, the ground and the line above it on the theme.
void NotebookCellRow::restyleOutput()
{
    const Notebook::Cell *cell = m_model.cell(m_id);
    if (!cell)
        return;
    const bool light = m_theme.theme() == AppTheme::light;
    m_output->setStyleSheet(u"QLabel#cellOutput { color: %1; background: %2; border-top: 1px solid %3; }"_qs.arg(
        QString::fromLatin1(cell->hasError() ? OutputErrorColour : OutputColour), light ? u"#eef1f6"_qs : u"#eceef1"_qs,
        light ? u"#d8d8d4"_qs : u"#c8ccd2"_qs));
}

// Fills the same menu object afresh, since the tool button keeps pointing to it. For a missing
// cell it stays empty.
void NotebookCellRow::rebuildMenu()
{
    m_menu->clear();
    const Notebook::Cell *cell = m_model.cell(m_id);
    if (!cell)
        return;
    // The actions capture copies of the id and the model pointer, so one that makes the model
    // remove this cell does not have to read the row's members.
    const QUuid id = m_id;
    NotebookEditorModel *model = &m_model;
    m_menu->addAction(tr("Edit"), this, [model, id] { model->setEditing(id); });
    QAction *ask = m_menu->addAction(tr("Ask AI to change this"), this, [model, id] { model->askAI(id); });
    ask->setEnabled(m_model.aiActionsEnabled());
    if (cell->kind == Kind::code)
        m_menu->addAction(tr("Make markdown"), this, [model, id] { model->setKind(id, Kind::markdown); });
    else
        m_menu->addAction(tr("Make code"), this, [model, id] { model->setKind(id, Kind::code); });
    m_menu->addAction(tr("Clear output"), this, [model, id] { model->clearOutput(id); });
    // Offered only on the cell that the model's stored AI edit belongs to.
    if (m_model.aiUndo() && m_model.aiUndo()->id == id)
        m_menu->addAction(tr("Undo AI edit"), this, [model] { model->undoAIEdit(); });
    m_menu->addSeparator();
    QAction *remove = m_menu->addAction(tr("Delete"), this, [model, id] { model->deleteCell(id); });
    remove->setObjectName(QStringLiteral("deleteCell"));
    // Everything else in the menu, "Edit" included, is off while writes are blocked. The AI entry
    // is passed over because its own condition was applied above.
    const bool editable = !m_model.writesBlocked();
    for (QAction *action : m_menu->actions())
        if (action != ask && !action->isSeparator())
            action->setEnabled(editable);
}

void NotebookCellRow::restyle()
{
    const Palette palette = m_theme.palette();
    // The id selector matters: QLabel is a QFrame too, so a plain QFrame rule would draw a border
    // around the labels inside the card.
    setStyleSheet(u"QFrame#notebookCell { background: %1; border: 1px solid %2; border-radius: 10px; }"_qs.arg(
        palette.surface, palette.border));
    m_header->setFont(m_theme.font(0.9));
    m_label->setStyleSheet(u"color: %1;"_qs.arg(palette.info));
    const QColor accent = Color::fromHex(palette.accent);
    m_run->setIcon(SymbolIcons::icon(u"play.fill"_qs, accent, 14));
    m_stop->setIcon(SymbolIcons::icon(u"stop.fill"_qs, Color::fromHex(palette.error), 14));
    m_menuButton->setIcon(SymbolIcons::icon(u"ellipsis.circle"_qs, accent, 16));
    // Hides the small arrow a tool button draws when it has a menu; the icon already stands for
    // one.
    m_menuButton->setStyleSheet(u"QToolButton::menu-indicator { image: none; }"_qs);
    // The output's ground and border follow the theme as well. The body is left out here; the
    // appearance handler calls restyleBody() for it.
    restyleOutput();
}
