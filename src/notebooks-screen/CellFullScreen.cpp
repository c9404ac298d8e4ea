/*
 * Shows a single cell in a window-modal dialog and writes edits through to the shared model. The
 * constructor chooses the code or the markdown set of widgets from the cell's kind, and the
 * pointers of the other set stay null, which the later updates test for. Model signals lead to a
 * refresh of text, output and run controls, and the refresh ends by restyling, because the
 * output's colour depends on whether the cell has an error. A theme change restyles only.
 */
#include "notebooks-screen/CellFullScreen.h"

#include "chrome/SheetChrome.h"
#include "chrome/SymbolIcons.h"
#include "chrome/WindowControls.h"
#include "notebooks/NotebookEditorModel.h"
#include "notebooks/OutputPreview.h"
#include "render/MarkdownCellEditor.h"
#include "render/MarkdownToolbar.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"
#include "workspace-screen/SyntaxTextView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

CellFullScreen::CellFullScreen(NotebookEditorModel &model, ThemeStore &theme, const QUuid &id, QWidget *parent)
    : QDialog(parent)
    , m_model(model)
    , m_theme(theme)
    , m_id(id)
{
    setObjectName(QStringLiteral("cellFullScreen"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(MinimumWidth, MinimumHeight);
    // An id the model does not know gives an empty source, and the markdown layout, since isCode()
    // is then false.
    const Notebook::Cell *cell = m_model.cell(id);
    const QString source = cell ? cell->source : QString();
    const QString title = isCode() ? tr("Code cell") : tr("Markdown cell");
    setWindowTitle(title);

    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("cellFullScreenBody"));
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(m_body);
    bar->setObjectName(QStringLiteral("cellFullScreenToolbar"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 2, 12, 2);
    // The close dot rejects the dialog, as does the callback handed to the chrome further down, so
    // both ways of closing give the same result.
    m_close = new WindowControls([this] { reject(); }, nullptr, nullptr, 12, 8, bar);
    m_close->setObjectName(QStringLiteral("cellFullScreenClose"));
    barLayout->addWidget(m_close);
    barLayout->addStretch(1);
    column->addWidget(bar);

    if (isCode()) {
        m_spinner = new QProgressBar(bar);
        m_spinner->setObjectName(QStringLiteral("cellFullScreenSpinner"));
        // A range of 0 to 0 makes the bar a busy indicator without a percentage.
        m_spinner->setRange(0, 0);
        m_spinner->setTextVisible(false);
        m_spinner->setFixedSize(36, 6);
        barLayout->addWidget(m_spinner);
        m_run = new QToolButton(bar);
        m_run->setObjectName(QStringLiteral("cellFullScreenRun"));
        m_run->setToolTip(tr("Run this cell"));
        m_run->setAutoRaise(true);
        barLayout->addWidget(m_run);
        connect(m_run, &QToolButton::clicked, this, [this] { m_model.startRun(m_id); });

        m_code = new SyntaxTextView(m_theme, CodeLang::python, true, true, m_body);
        m_code->setText(source);
        m_code->setEditing(false);
        // The edit goes to the model at once. Should the model answer with cellChanged, refresh()
        // finds the same text in the editor and leaves it alone.
        connect(m_code, &SyntaxTextView::textEdited, this,
                [this](const QString &text) { m_model.setSource(m_id, text); });
        column->addWidget(m_code, 1);
    } else {
        m_markdown = new MarkdownCellEditor(source, m_theme, m_body);
        m_markdown->setObjectName(QStringLiteral("cellFullScreenMarkdown"));
        // A local pointer lets the toolbar's callback reach the editor without going through this
        // dialog. Both widgets are children of the body.
        MarkdownCellEditor *editor = m_markdown;
        m_toolbar = new MarkdownToolbar(
            m_theme, [editor](const MarkdownStyle &style) { editor->setPendingStyle(style); }, m_body);
        connect(m_markdown, &MarkdownCellEditor::textEdited, this,
                [this](const QString &text) { m_model.setSource(m_id, text); });
        column->addWidget(m_toolbar);
        column->addWidget(m_markdown, 1);
    }

    m_divider = new QFrame(m_body);
    m_divider->setObjectName(QStringLiteral("cellFullScreenDivider"));
    m_divider->setFixedHeight(1);
    column->addWidget(m_divider);
    m_outputArea = new QScrollArea(m_body);
    m_outputArea->setObjectName(QStringLiteral("cellFullScreenOutputArea"));
    m_outputArea->setWidgetResizable(true);
    m_outputArea->setFrameShape(QFrame::NoFrame);
    m_outputArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Only the height is capped: longer output scrolls inside this area, and the editor, which has
    // the stretch, keeps the remaining space.
    m_outputArea->setMaximumHeight(OutputMaxHeight);
    m_output = new QLabel;
    m_output->setObjectName(QStringLiteral("cellFullScreenOutput"));
    m_output->setTextFormat(Qt::PlainText);
    m_output->setWordWrap(true);
    m_output->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_output->setContentsMargins(10, 10, 10, 10);
    m_output->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_outputArea->setWidget(m_output);
    column->addWidget(m_outputArea);

    if (isCode()) {
        m_footer = new QLabel(m_body);
        m_footer->setObjectName(QStringLiteral("cellFullScreenFooter"));
        m_footer->setAlignment(Qt::AlignCenter);
        m_footer->setContentsMargins(0, 6, 0, 6);
        m_footer->setText(tr("Runs on ") + backendName(m_model.backend() == KernelBackend::remote));
        column->addWidget(m_footer);
    }

    m_chrome = SheetChrome::fill(
        this, m_body, title, [this] { reject(); }, m_theme);

    // The signal is sent for any cell, so others are filtered out here. Run state has no such
    // filter, because a run elsewhere can change whether this cell may start.
    connect(&m_model, &NotebookEditorModel::cellChanged, this, [this](const QUuid &changed) {
        if (changed == m_id)
            refresh();
    });
    connect(&m_model, &NotebookEditorModel::runStateChanged, this, &CellFullScreen::refresh);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &CellFullScreen::restyle);
    // Called on its own as well, because refresh() returns before its restyling when the cell does
    // not exist.
    restyle();
    refresh();
    resize(860, 680);
}

QString CellFullScreen::backendName(bool remote)
{
    return remote ? tr("the remote host") : tr("this computer");
}

// Looks the cell up on each call, so the answer is false once the cell is gone. The update methods
// therefore test the widget pointers and not this.
bool CellFullScreen::isCode() const
{
    const Notebook::Cell *cell = m_model.cell(m_id);
    return cell && cell->kind == Notebook::Cell::Kind::code;
}

void CellFullScreen::refresh()
{
    // When the cell has been deleted, the sheet keeps what it last showed.
    const Notebook::Cell *cell = m_model.cell(m_id);
    if (!cell)
        return;
    // Text is set only when it differs, so typing that has already reached the model does not
    // reset the editor the user is typing in.
    if (m_code && m_code->text() != cell->source)
        m_code->setText(cell->source);
    if (m_markdown && m_markdown->text() != cell->source)
        m_markdown->setText(cell->source);
    const OutputPreview output = OutputPreview::of(*cell);
    // The divider belongs to the output and is hidden with it, leaving the editor the whole
    // height.
    m_divider->setVisible(!output.isEmpty());
    m_outputArea->setVisible(!output.isEmpty());
    m_output->setText(output.shown());
    // The spinner is created together with the run button, so this one test covers both. They take
    // turns: one is visible while the cell runs, the other while it does not.
    if (m_run) {
        const bool running = m_model.isRunning(m_id);
        m_spinner->setVisible(running);
        m_run->setVisible(!running);
        m_run->setEnabled(!m_model.writesBlocked());
    }
    // New output may have brought or cleared an error, which changes the text colour.
    restyle();
}

void CellFullScreen::restyle()
{
    const Palette palette = m_theme.palette();
    const bool light = m_theme.theme() == AppTheme::light;
    const Notebook::Cell *cell = m_model.cell(m_id);
    const bool error = cell && cell->hasError();
    // The id selector keeps this background from spreading to the widgets inside the body.
    m_body->setStyleSheet(u"QWidget#cellFullScreenBody { background: %1; }"_qs.arg(palette.background));
    m_divider->setStyleSheet(u"background: %1;"_qs.arg(light ? u"#d8d8d4"_qs : u"#c8ccd2"_qs));
    const QString ground = light ? u"#eef1f6"_qs : u"#eceef1"_qs;
    // The scroll area and the label get the same ground, so that no other colour shows where the
    // text is shorter than the area.
    m_outputArea->setStyleSheet(u"QScrollArea#cellFullScreenOutputArea, QLabel#cellFullScreenOutput "
                                u"{ background: %1; }"_qs.arg(ground));
    m_output->setFont(m_theme.font(0.95));
    m_output->setStyleSheet(u"QLabel#cellFullScreenOutput { color: %1; background: %2; }"_qs.arg(
        error ? u"#b3261e"_qs : u"#15181c"_qs, ground));
    if (m_run)
        m_run->setIcon(SymbolIcons::icon(u"play.fill"_qs, Color::fromHex(palette.accent), 16));
    if (m_markdown) {
        m_markdown->setFont(m_theme.font(1.0));
        m_markdown->setColors(Color::fromHex(palette.plain), Color::fromHex(palette.background));
    }
    if (m_footer) {
        QColor secondary = Color::fromHex(palette.plain);
        // The footer text is the plain colour at 65 % opacity, and HexArgb carries that opacity
        // into the style sheet.
        secondary.setAlphaF(0.65);
        m_footer->setFont(m_theme.font(0.7));
        m_footer->setStyleSheet(u"QLabel#cellFullScreenFooter { color: %1; background: %2; }"_qs.arg(
            secondary.name(QColor::HexArgb), palette.surface));
    }
}
