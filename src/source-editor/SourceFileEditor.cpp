#include "source-editor/SourceFileEditor.h"

#include "source-editor/SourceEditorTheme.h"
#include "source-editor/SourceEditorView.h"
#include "source-editor/SourceFind.h"
#include "source-editor/SourceFindBar.h"
#include "core/DisplayName.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>

#include <algorithm>

namespace {

constexpr auto OrangeHex = "#ff9500";
constexpr int SaveBarMargin = 10;
constexpr int SCLEX_CONTAINER_LEXER = 0;
constexpr int FindBarWidth = 380;
// A longer selection is no term to find (and not worth copying out).
constexpr long MaxSelectionAsTerm = 1000;
// What one turn of the event loop colours ahead of what is shown: a few
// milliseconds of the highlighter's work.
constexpr uint32_t ColourAheadBytes = 16 * 1024;

QFont editorFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(13);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

SourceFileEditor::SourceFileEditor(ThemeStore &theme, const QString &path, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_path(path)
    , m_language(&SourceLanguageCatalog::languageFor(path))
    , m_askOverwrite([this](const QString &fileName) {
        return QMessageBox::question(
                   this, tr("File Changed on Disk"),
                   tr("%1 changed on disk since it was opened. Replace it with your edits?").arg(fileName),
                   QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Cancel)
               == QMessageBox::Save;
    })
{
    m_stack = new QStackedLayout(this);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(120);
    auto *progressPage = new QWidget(this);
    auto *progressLayout = new QHBoxLayout(progressPage);
    progressLayout->addWidget(m_progress, 0, Qt::AlignCenter);
    m_errorLabel = new QLabel(this);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setMargin(16);
    m_editor = new SourceEditorView(this);
    m_stack->addWidget(progressPage);
    m_stack->addWidget(m_errorLabel);
    m_stack->addWidget(m_editor);

    m_saveBar = new QWidget(this);
    m_saveBar->setObjectName(QStringLiteral("saveBar"));
    auto *barLayout = new QHBoxLayout(m_saveBar);
    barLayout->setContentsMargins(14, 8, 14, 8);
    barLayout->setSpacing(12);
    m_dot = new QWidget(m_saveBar);
    m_dot->setFixedSize(7, 7);
    m_dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(QLatin1String(OrangeHex)));
    m_saveButton = new QPushButton(tr("Save"), m_saveBar);
    m_saveButton->setFlat(true);
    m_saveButton->setCursor(Qt::PointingHandCursor);
    m_readOnlyNote = new QLabel(tr("Read-only: too large to edit here"), m_saveBar);
    m_readOnlyNote->setObjectName(QStringLiteral("readOnlyNote"));
    m_readOnlyNote->hide();
    barLayout->addWidget(m_dot, 0, Qt::AlignVCenter);
    barLayout->addWidget(m_saveButton, 0, Qt::AlignVCenter);
    barLayout->addWidget(m_readOnlyNote, 0, Qt::AlignVCenter);
    m_saveBar->hide();
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    // Only while this editor holds the focus, so a tab and a sheet never
    // share the shortcut.
    m_saveShortcut = new QShortcut(QKeySequence::Save, this, this, [this] {
        if (dirty())
            save();
    });
    m_saveShortcut->setContext(Qt::WidgetWithChildrenShortcut);

    m_findBar = new SourceFindBar(this);
    m_findBar->hide();
    connect(m_findBar, &SourceFindBar::termEdited, this, &SourceFileEditor::findTyped);
    connect(m_findBar, &SourceFindBar::nextRequested, this, &SourceFileEditor::findNext);
    connect(m_findBar, &SourceFindBar::previousRequested, this, &SourceFileEditor::findPrevious);
    connect(m_findBar, &SourceFindBar::closeRequested, this, &SourceFileEditor::closeFind);
    makeFindShortcuts();
    m_find = new SourceFind(*m_editor, this);
    connect(m_find, &SourceFind::finished, this, [this](bool found) {
        m_editorState.setFindResult(found);
        showFindState();
    });

    m_colourAhead.setInterval(0);
    m_colourAhead.setSingleShot(true);
    connect(&m_colourAhead, &QTimer::timeout, this, &SourceFileEditor::colourAhead);
    configureEditor();
    applyTheme();
    connect(&m_theme, &ThemeStore::themeChanged, this, &SourceFileEditor::applyTheme);
    QMetaObject::invokeMethod(this, &SourceFileEditor::load, Qt::QueuedConnection);
}

SourceFileEditor::~SourceFileEditor()
{
    if (m_stopLoading)
        *m_stopLoading = true;
}

void SourceFileEditor::makeFindShortcuts()
{
    // The platform's keys and the ones every desktop editor knows, each once:
    // two shortcuts on one key would both stay silent.
    auto keys = [](QKeySequence::StandardKey standard, QKeySequence extra) {
        QList<QKeySequence> list = QKeySequence::keyBindings(standard);
        if (!list.contains(extra))
            list.append(extra);
        return list;
    };
    const std::pair<QList<QKeySequence>, void (SourceFileEditor::*)()> shortcuts[] = {
        {keys(QKeySequence::Find, QKeySequence(Qt::CTRL | Qt::Key_F)), &SourceFileEditor::openFind},
        {keys(QKeySequence::FindNext, QKeySequence(Qt::Key_F3)), &SourceFileEditor::findNext},
        {keys(QKeySequence::FindPrevious, QKeySequence(Qt::SHIFT | Qt::Key_F3)), &SourceFileEditor::findPrevious},
    };
    for (const auto &[sequences, action] : shortcuts) {
        auto *shortcut = new QShortcut(this);
        shortcut->setKeys(sequences);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    }
}

QsciScintilla *SourceFileEditor::editor() const
{
    return m_editor;
}

void SourceFileEditor::configureDocument()
{
    // Scintilla keeps these with the document, so a document swapped in
    // takes them again.
    m_editor->setUtf8(true);
    m_editor->setTabWidth(4);
    m_editor->setIndentationsUseTabs(false);
    m_editor->setIndentationWidth(4);
}

void SourceFileEditor::configureEditor()
{
    configureDocument();
    m_editor->setFont(editorFont());
    m_editor->setWrapMode(QsciScintilla::WrapNone);
    m_editor->setAutoIndent(true);
    m_editor->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    m_editor->setCaretLineVisible(true);
    m_editor->setEdgeMode(QsciScintilla::EdgeNone);
    m_editor->setEdgeColumn(80);
    m_editor->setWhitespaceVisibility(QsciScintilla::WsInvisible);
    m_editor->setEolVisibility(false);
    m_editor->setFolding(QsciScintilla::NoFoldStyle);
    m_editor->setMarginType(0, QsciScintilla::NumberMargin);
    m_editor->setMarginLineNumbers(0, true);
    m_editor->setMarginWidth(1, 0);
    // Some room between the numbers and the text.
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETMARGINLEFT, 0, 10L);
    connect(m_editor, &QsciScintilla::linesChanged, this, &SourceFileEditor::fitLineNumbers);
    m_editor->setAutoCompletionSource(QsciScintilla::AcsNone);
    m_editor->setFrameShape(QFrame::NoFrame);
    // Line height 1.2 times the font's.
    const int extra = qMax(1, QFontMetrics(editorFont()).height() / 10);
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETEXTRAASCENT, extra);
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETEXTRADESCENT, extra);
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETLEXER, SCLEX_CONTAINER_LEXER);
    connect(m_editor, &SourceEditorView::insertedText, this, &SourceFileEditor::textInserted);
    connect(m_editor, &SourceEditorView::aboutToDeleteText, this, &SourceFileEditor::textAboutToBeDeleted);
    connect(m_editor, &SourceEditorView::textEdited, this, &SourceFileEditor::updateDirty);
    connect(m_editor, &QsciScintillaBase::SCN_STYLENEEDED, this, &SourceFileEditor::styleNeeded);
}

void SourceFileEditor::applyTheme()
{
    m_dark = m_theme.theme() != AppTheme::light;
    const SourceEditorTheme theme = SourceEditorTheme::forAppearance(m_dark);
    const QFont font = editorFont();
    m_editor->SendScintilla(QsciScintillaBase::SCI_STYLESETFORE, QsciScintillaBase::STYLE_DEFAULT, theme.text);
    m_editor->SendScintilla(QsciScintillaBase::SCI_STYLESETBACK, QsciScintillaBase::STYLE_DEFAULT, theme.background);
    m_editor->SendScintilla(QsciScintillaBase::SCI_STYLESETFONT, QsciScintillaBase::STYLE_DEFAULT,
                            font.family().toUtf8().constData());
    m_editor->SendScintilla(QsciScintillaBase::SCI_STYLESETSIZE, QsciScintillaBase::STYLE_DEFAULT, font.pointSize());
    m_editor->SendScintilla(QsciScintillaBase::SCI_STYLECLEARALL);
    for (int style = 0; style < SourceStyleCount; ++style) {
        const auto role = SourceStyle(style);
        m_editor->SendScintilla(QsciScintillaBase::SCI_STYLESETFORE, style, theme.colour(role));
        m_editor->SendScintilla(QsciScintillaBase::SCI_STYLESETITALIC, style, SourceEditorTheme::isItalic(role));
        m_editor->SendScintilla(QsciScintillaBase::SCI_STYLESETBOLD, style, false);
    }
    m_editor->setMarginsBackgroundColor(theme.background);
    m_editor->setMarginsForegroundColor(theme.invisibles);
    // The numbers take the editor's font only now, so their column is measured again.
    fitLineNumbers();
    m_editor->setCaretForegroundColor(theme.text);
    m_editor->setCaretLineBackgroundColor(theme.currentLine);
    m_editor->setSelectionBackgroundColor(theme.selection);
    m_editor->setMatchedBraceBackgroundColor(theme.selection);
    m_editor->setMatchedBraceForegroundColor(theme.text);
    const QString background = theme.background.name();
    const QString secondary = theme.invisibles.name();
    m_errorLabel->setStyleSheet(QStringLiteral("background: %1; color: %2;").arg(background, secondary));
    m_saveBar->setStyleSheet(
        QStringLiteral("#saveBar { background: %1; border-radius: 16px; }")
            .arg(m_dark ? QStringLiteral("rgba(60, 62, 68, 210)") : QStringLiteral("rgba(235, 236, 240, 220)")));
    m_readOnlyNote->setStyleSheet(QStringLiteral("color: %1; font-size: 12pt;").arg(secondary));
    m_findBar->applyColours(theme, m_dark, Color::fromHex(m_theme.palette().error));
    m_dirtyShown = false;
    updateDirty();
}

void SourceFileEditor::load()
{
    // The progress page stays while a worker reads: a large file, a FIFO or a
    // slow disk never holds the window. The continuation dies with the editor.
    TextFile::readLater(m_path).then(this, [this](const TextFile::Read &read) { showRead(read); });
}

void SourceFileEditor::showRead(const TextFile::Read &read)
{
    if (!read.text && read.tooLarge() && !read.lineTooLong) {
        loadLarge();
        return;
    }
    if (!read.text) {
        showLoadError(read.error);
        return;
    }
    m_loadError.reset();
    m_original = read.text->toUtf8();
    m_stamp = read.stamp;
    m_highlighter = std::make_unique<TreeSitterHighlighter>(m_language->grammar);
    connect(m_highlighter.get(), &TreeSitterHighlighter::treeChanged, this, &SourceFileEditor::recolour);
    connect(m_highlighter.get(), &TreeSitterHighlighter::settledChanged, this,
            &SourceFileEditor::highlightSettledChanged);
    m_editor->setText(*read.text);
    m_editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    m_sameHead = m_sameTail = uint32_t(m_original.size());
    // The text shows plain at once; its colours land when the worker has
    // parsed it (tens of milliseconds for a long file), as a recolouring.
    m_highlighter->parseLater(m_original);
    m_stack->setCurrentWidget(m_editor);
    m_saveBar->show();
    m_saveBar->raise();
    finishLoad();
}

void SourceFileEditor::loadLarge()
{
    // Too large to edit: read again, into a document of its own, on a worker;
    // the progress page stays meanwhile.
    m_stopLoading = std::make_shared<std::atomic_bool>(false);
    LargeTextDocument::load(*m_editor, m_path, TextFile::MaxViewBytes, m_stopLoading)
        .then(this, [this](LargeTextDocument::Loaded loaded) { showLarge(std::move(loaded)); });
}

void SourceFileEditor::showLarge(LargeTextDocument::Loaded loaded)
{
    if (!LargeTextDocument::show(*m_editor, loaded)) {
        showLoadError(loaded.read.error);
        return;
    }
    m_loadError.reset();
    m_readOnly = true;
    m_stamp = loaded.read.stamp;
    configureDocument();
    fitLineNumbers();
    m_dot->hide();
    m_saveButton->hide();
    m_readOnlyNote->show();
    m_stack->setCurrentWidget(m_editor);
    m_saveBar->show();
    m_saveBar->raise();
    finishLoad();
}

void SourceFileEditor::showLoadError(const QString &reason)
{
    m_loadError = tr("Could not open ") + DisplayName::shown(QFileInfo(m_path).fileName()) + QStringLiteral(": ")
                  + reason;
    m_errorLabel->setText(*m_loadError);
    m_stack->setCurrentWidget(m_errorLabel);
    finishLoad();
}

void SourceFileEditor::finishLoad()
{
    m_loaded = true;
    m_dirtyShown = false;
    updateDirty();
    placeSaveBar();
    emit loadedChanged();
}

void SourceFileEditor::openFind()
{
    if (!m_loaded || m_loadError)
        return;
    const long start = m_editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long end = m_editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    const bool hasTerm
        = m_editorState.openFind(end - start <= MaxSelectionAsTerm ? m_editor->selectedText() : QString());
    m_findBar->show();
    m_findBar->raise();
    showFindState();
    m_findBar->field()->setFocus(Qt::ShortcutFocusReason);
    m_findBar->field()->selectAll();
    if (hasTerm)
        searchFrom(start, true);
}

void SourceFileEditor::closeFind()
{
    m_find->cancel();
    m_editorState.closeFind();
    m_findBar->hide();
    m_editor->setFocus(Qt::OtherFocusReason);
}

void SourceFileEditor::findTyped(const QString &term)
{
    m_editorState.setFindText(term);
    if (term.isEmpty()) {
        m_find->cancel();
        showFindState();
        return;
    }
    // As the term grows the match stays where it was if it still fits.
    searchFrom(m_editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), true);
}

void SourceFileEditor::findNext()
{
    if (m_editorState.findText().isEmpty()) {
        openFind();
        return;
    }
    searchFrom(m_editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND), true);
}

void SourceFileEditor::findPrevious()
{
    if (m_editorState.findText().isEmpty()) {
        openFind();
        return;
    }
    searchFrom(m_editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), false);
}

void SourceFileEditor::searchFrom(long position, bool forward)
{
    if (!m_loaded || m_loadError)
        return;
    // A small file is searched at once; a long one says it is searching meanwhile.
    m_editorState.setFindSearching();
    m_find->start(m_editorState.findText(), position, forward);
    if (m_find->running())
        showFindState();
}

void SourceFileEditor::showFindState()
{
    m_findBar->showState(m_editorState);
    placeFindBar();
}

void SourceFileEditor::placeFindBar()
{
    if (m_findBar->isHidden())
        return;
    int right = width() - SaveBarMargin;
    if (m_editor->verticalScrollBar()->isVisible())
        right -= m_editor->verticalScrollBar()->width();
    const int available = right - SaveBarMargin;
    const int barWidth = qMin(qMax(FindBarWidth, m_findBar->sizeHint().width()), available);
    m_findBar->setGeometry(right - barWidth, SaveBarMargin, barWidth, m_findBar->sizeHint().height());
}

DocumentBytes SourceFileEditor::textAroundGap() const
{
    // The buffer keeps a gap where the last edit was; reading the text on
    // either side leaves it there, where the next keystroke wants it.
    const auto length = qsizetype(m_editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    const auto gap = qsizetype(m_editor->SendScintilla(QsciScintillaBase::SCI_GETGAPPOSITION));
    auto range = [this](qsizetype start, qsizetype size) {
        if (size <= 0)
            return QByteArrayView();
        const auto *pointer = reinterpret_cast<const char *>(m_editor->SendScintilla(
            QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), static_cast<long>(size)));
        return QByteArrayView(pointer, size);
    };
    return {range(0, gap), range(gap, length - gap)};
}

void SourceFileEditor::textInserted(int position, int length)
{
    // After the insertion: the new end exists, the old end is the start.
    editMade(uint32_t(position), uint32_t(position), uint32_t(position + length));
}

void SourceFileEditor::textAboutToBeDeleted(int position, int length)
{
    // Before the deletion: the old end still exists.
    editMade(uint32_t(position), uint32_t(position + length), uint32_t(position));
}

void SourceFileEditor::editMade(uint32_t start, uint32_t oldEnd, uint32_t newEnd)
{
    if (!m_loaded || m_readOnly)
        return;
    // An edit moves Scintilla's mark back to itself, though the colours
    // after it still hold: colouring on from there would colour them again.
    m_colourAhead.stop();
    narrowSame(start, std::max(oldEnd, newEnd));
    if (!m_highlighter || !m_highlighter->colours())
        return;
    TreeSitterHighlighter::Edit edit;
    edit.startByte = start;
    edit.oldEndByte = oldEnd;
    edit.newEndByte = newEnd;
    if (newEnd > start)
        tellHighlighter(edit, textAroundGap().slice(start, newEnd));
    else
        tellHighlighter(edit, {});
}

void SourceFileEditor::tellHighlighter(TreeSitterHighlighter::Edit edit, QByteArrayView inserted)
{
    auto point = [this](uint32_t byte) {
        const auto row = uint32_t(m_editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(byte)));
        const auto lineStart = uint32_t(m_editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(row)));
        return TreeSitterHighlighter::Point{row, byte - lineStart};
    };
    edit.start = point(edit.startByte);
    edit.oldEnd = edit.oldEndByte == edit.startByte ? edit.start : point(edit.oldEndByte);
    edit.newEnd = edit.newEndByte == edit.startByte ? edit.start : point(edit.newEndByte);
    m_highlighter->edit(edit, inserted);
}

void SourceFileEditor::narrowSame(uint32_t start, uint32_t end)
{
    // [start, end) is what an insertion put in or a deletion is about to take
    // out; the bytes after it are the same before and after the edit.
    const auto length = uint32_t(m_editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    m_sameHead = std::min(m_sameHead, start);
    m_sameTail = std::min(m_sameTail, length - std::min(length, end));
}

void SourceFileEditor::styleNeeded(int position)
{
    // Scintilla asks for what it is about to show, from the first byte whose
    // colour an edit may have changed.
    restyle(uint32_t(m_editor->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED)), uint32_t(position));
}

void SourceFileEditor::recolour(uint32_t start, uint32_t end)
{
    const auto styledEnd = uint32_t(m_editor->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED));
    if (start >= styledEnd)
        return; // Scintilla asks for those bytes when it shows them.
    if (end > shownEnd()) {
        // The change runs past what is shown (a string opened above, the
        // first parse landing): what is shown is coloured at the next paint,
        // the rest a slice at a time after it, so that scrolling there
        // later costs no colouring of everything above it.
        m_editor->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, static_cast<unsigned long>(start));
        m_editor->viewport()->update();
        m_colourAhead.start();
        return;
    }
    restyle(start, std::min(end, styledEnd));
    // Colouring a stretch moves Scintilla's mark of what is coloured to its
    // end; the bytes after it were right and stay so.
    m_editor->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, static_cast<unsigned long>(styledEnd));
}

void SourceFileEditor::colourAhead()
{
    const auto styledEnd = uint32_t(m_editor->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED));
    const auto length = uint32_t(m_editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    if (styledEnd >= length)
        return;
    // To the end of a line, as Scintilla colours whole lines.
    const auto line = m_editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                              static_cast<unsigned long>(std::min(length, styledEnd + ColourAheadBytes)));
    const long next
        = m_editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1));
    restyle(styledEnd, next > long(styledEnd) ? uint32_t(next) : length);
    m_colourAhead.start();
}

uint32_t SourceFileEditor::shownEnd() const
{
    const auto firstShown = m_editor->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    const auto lastShown = firstShown + m_editor->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
    const auto lastLine = m_editor->SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE, lastShown);
    return uint32_t(m_editor->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, lastLine));
}

bool SourceFileEditor::highlightSettled() const
{
    return !m_highlighter || m_highlighter->settled();
}

void SourceFileEditor::restyle(uint32_t start, uint32_t end)
{
    // The tree must know of an insertion before its bytes are coloured.
    m_editor->flushEdits();
    const DocumentBytes text = textAroundGap();
    end = std::min(end, text.size());
    if (end <= start)
        return;
    std::vector<uint8_t> styles;
    if (m_highlighter && m_highlighter->colours())
        styles = m_highlighter->styles(text, start, end);
    else
        styles.assign(end - start, uint8_t(SourceStyle::text));
    m_editor->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, static_cast<unsigned long>(start));
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, styles.size(),
                            reinterpret_cast<const char *>(styles.data()));
}

void SourceFileEditor::fitLineNumbers()
{
    // Wide enough for three digits at least, so the column does not jump while typing the first lines.
    const int digits = qMax(3, int(QString::number(qMax(1, m_editor->lines())).size()));
    m_editor->setMarginWidth(0, QString(digits + 1, QLatin1Char('0')));
}

bool SourceFileEditor::dirty() const
{
    return m_dirty;
}

bool SourceFileEditor::differsFromOriginal() const
{
    const DocumentBytes text = textAroundGap();
    const auto length = uint32_t(m_original.size());
    if (text.size() != length)
        return true;
    const uint32_t start = std::min(m_sameHead, length);
    const uint32_t end = std::max(start, length - std::min(m_sameTail, length));
    return !text.matches(start, QByteArrayView(m_original).sliced(start, end - start));
}

void SourceFileEditor::updateDirty()
{
    const bool dirtyNow = m_loaded && !m_loadError && !m_readOnly && differsFromOriginal();
    if (!dirtyNow)
        m_sameHead = m_sameTail = uint32_t(m_original.size());
    if (dirtyNow == m_dirty && m_dirtyShown)
        return;
    showDirty(dirtyNow);
    if (dirtyNow == m_dirty)
        return;
    m_dirty = dirtyNow;
    emit dirtyChanged(m_dirty);
}

void SourceFileEditor::showDirty(bool dirtyNow)
{
    // Style sheets cost a re-polish: set only when the state or theme changes.
    m_dirtyShown = true;
    const SourceEditorTheme theme = SourceEditorTheme::forAppearance(m_dark);
    m_dot->setVisible(dirtyNow);
    m_saveButton->setEnabled(dirtyNow);
    const QString colour = dirtyNow ? palette().color(QPalette::Highlight).name() : theme.invisibles.name();
    m_saveButton->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-size: 13pt; font-weight: 600; border: none; padding: 0; }")
            .arg(colour));
    m_saveBar->adjustSize();
    placeSaveBar();
}

bool SourceFileEditor::save()
{
    if (!m_loaded || m_loadError || m_readOnly)
        return false;
    const QString fileName = QFileInfo(m_path).fileName();
    if (QFileInfo::exists(m_path) && TextFile::changedSince(m_path, m_stamp) && !m_askOverwrite(fileName))
        return false;
    const QString text = m_editor->text();
    const TextFile::Written written = TextFile::write(m_path, text);
    if (!written.ok) {
        showSaveFailed(written.error);
        return false;
    }
    m_original = text.toUtf8();
    m_sameHead = m_sameTail = uint32_t(m_original.size());
    m_stamp = written.stamp;
    updateDirty();
    return true;
}

void SourceFileEditor::showSaveFailed(const QString &message)
{
    if (m_saveFailed)
        m_saveFailed->close();
    auto *alert = new QMessageBox(QMessageBox::Warning, tr("Save failed"), message, QMessageBox::Ok, this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_saveFailed = alert;
    alert->open();
}

void SourceFileEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSaveBar();
    placeFindBar();
}

void SourceFileEditor::placeSaveBar()
{
    const QSize size = m_saveBar->sizeHint();
    m_saveBar->resize(size);
    m_saveBar->move(width() - size.width() - SaveBarMargin, height() - size.height() - SaveBarMargin);
}
