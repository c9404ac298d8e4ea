/*
 * Draws a terminal session's screen as a grid of equal cells and turns keyboard, mouse and wheel
 * events into calls on that screen. A frameReady signal schedules a repaint, in which paintEvent()
 * fills the background, goes through the rows and draws the cursor last. Glyph layouts are cached
 * by text and style, while underlines and strike-outs are gathered into runs along a row. The cell
 * size measured in the constructor is the unit for painting, resizing and finding the cell under
 * the mouse. Painting and copying both ask isSelected() which cells are selected.
 */
#include "bridges-screen/TerminalWidget.h"

#include "bridges/TerminalSession.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

namespace {

// Laid-out texts kept at most; a screen of any script needs far fewer.
constexpr qsizetype MaxGlyphCache = 4096;

// Index into m_fonts: bold is bit 0 and italic bit 1, so a cell with both gives 3. The constructor
// sets up the fonts by the same bits.
int styleOf(const TerminalCell &cell)
{
    return int(cell.bold) | int(cell.italic) << 1;
}

} // namespace

// A line under or through consecutive cells of one colour, drawn as one
// stroke at the cell's own offset: it runs on over blanks, and glyphs from a
// fallback font (line drawing, other scripts) do not move it.
class TerminalWidget::LineRun
{
public:
    LineRun(QPainter &painter, int top, int thickness)
        : m_painter(painter)
        , m_top(top)
        , m_thickness(thickness)
    {
    }
    // Draws a run that reaches the end of the row, so the painter must outlive this object.
    ~LineRun() { finish(); }

    bool open() const { return m_open; }

    // Extends the run while cells touch and share a colour, and otherwise draws it and starts
    // afresh. With cells 8 pixels wide, underlined columns 2 to 4 arrive as 16-24, 24-32 and 32-40
    // and become one stroke from 16 to 40. The right edge is exclusive, so it equals the next
    // cell's left edge.
    void add(bool on, int left, int right, const QColor &color)
    {
        if (m_open && (!on || color != m_color || left != m_right))
            finish();
        if (!on)
            return;
        if (!m_open) {
            m_open = true;
            m_left = left;
            m_color = color;
        }
        m_right = right;
    }

private:
    // The stroke is painted when the run ends, after the backgrounds of its cells, so these cannot
    // cover it.
    void finish()
    {
        if (m_open)
            m_painter.fillRect(QRect(m_left, m_top, m_right - m_left, m_thickness), m_color);
        m_open = false;
    }

    QPainter &m_painter;
    int m_top;
    int m_thickness;
    bool m_open = false;
    int m_left = 0;
    int m_right = 0;
    QColor m_color;
};

QColor TerminalWidget::backgroundColor()
{
    // White 0.04 and 0.9 in whole 8-bit steps; made once, asked for in
    // every cell of every paint.
    static const QColor color(10, 10, 10);
    return color;
}

QColor TerminalWidget::foregroundColor()
{
    static const QColor color(230, 230, 230);
    return color;
}

TerminalWidget::TerminalWidget(TerminalSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_guard(&session)
{
    setObjectName(QStringLiteral("terminalWidget"));
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the widget before a paint, so paintEvent() has to fill the whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    setCursor(Qt::IBeamCursor);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    setFont(font);
    for (int style = 0; style < int(m_fonts.size()); ++style) {
        m_fonts[size_t(style)] = font;
        m_fonts[size_t(style)].setBold(style & 1);
        m_fonts[size_t(style)].setItalic(style & 2);
    }
    const QFontMetrics metrics(font);
    // Both sides are at least 1 because sizes and mouse positions are divided by them.
    m_cell = QSize(std::max(1, metrics.horizontalAdvance(QLatin1Char('M'))), std::max(1, metrics.height()));
    m_ascent = metrics.ascent();
    // The lines' places come from the terminal's font and are the same in
    // every cell, whatever font draws the glyph.
    m_lineWidth = std::clamp(metrics.lineWidth(), 1, std::max(1, m_cell.height() / 8));
    // The clamp keeps the line inside its own row. With a height of 16, an ascent of 12, an
    // underline position of 5 and a width of 1, the result is 15 instead of 17.
    m_underlineTop = std::clamp(m_ascent + metrics.underlinePos(), 0, m_cell.height() - m_lineWidth);
    m_strikeTop = std::clamp(m_ascent - metrics.strikeOutPos(), 0, m_cell.height() - m_lineWidth);
    connect(&session, &TerminalSession::frameReady, this, qOverload<>(&QWidget::update));
}

bool TerminalWidget::event(QEvent *event)
{
    // Keys with Ctrl or Alt belong to the shell (Ctrl+R searches its history,
    // Ctrl+N moves down), not to the window's shortcuts; only the terminal's
    // own copy and paste are left as shortcuts of the widget.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override makes Qt deliver the key as a normal key press instead of firing
        // a shortcut. Keys with neither text nor one of these modifiers, such as F5, stay
        // available as shortcuts.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) || !key->text().isEmpty()) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

int TerminalWidget::firstDisplayedLine() const
{
    const TerminalScreen &screen = m_session.screen();
    return screen.scrollBackCount() - screen.scrollOffset();
}

QPoint TerminalWidget::lineCellAt(const QPoint &position) const
{
    const TerminalScreen &screen = m_session.screen();
    const int row = std::clamp(position.y() / m_cell.height(), 0, screen.rows() - 1);
    // The column may equal columns(), one past the last cell. The selection's end is exclusive, so
    // a drag needs that value to take in the last column.
    const int column = std::clamp(position.x() / m_cell.width(), 0, screen.columns());
    return QPoint(column, firstDisplayedLine() + row);
}

bool TerminalWidget::isSelected(int line, int column) const
{
    // A negative anchor line means nothing was ever selected, and equal ends mean a click without
    // a drag.
    if (m_selectionAnchor.y() < 0 || m_selectionAnchor == m_selectionEnd)
        return false;
    QPoint from = m_selectionAnchor;
    QPoint to = m_selectionEnd;
    // Line goes before column in the comparison, so a drag upwards or to the left selects the same
    // cells as its reverse.
    if (std::make_pair(to.y(), to.x()) < std::make_pair(from.y(), from.x()))
        std::swap(from, to);
    const auto here = std::make_pair(line, column);
    return here >= std::make_pair(from.y(), from.x()) && here < std::make_pair(to.y(), to.x());
}

QString TerminalWidget::selectedText() const
{
    if (m_selectionAnchor.y() < 0 || m_selectionAnchor == m_selectionEnd)
        return {};
    const TerminalScreen &screen = m_session.screen();
    const int first = firstDisplayedLine();
    QStringList lines;
    for (int row = 0; row < screen.rows(); ++row) {
        QString text;
        bool any = false;
        for (int column = 0; column < screen.columns(); ++column) {
            if (!isSelected(first + row, column))
                continue;
            any = true;
            const TerminalCell cell = screen.cell(row, column);
            // Cells of width 0 add nothing, as in paintCell(), while an empty cell of another
            // width counts as a space and keeps the columns apart.
            if (cell.width != 0)
                text += cell.text.isEmpty() ? QStringLiteral(" ") : cell.text;
        }
        // A selected blank row still gives an empty line, whereas a row outside the selection
        // gives none.
        if (any) {
            while (text.endsWith(u' '))
                text.chop(1);
            lines.append(text);
        }
    }
    return lines.join(u'\n');
}

void TerminalWidget::copySelection() const
{
    const QString text = selectedText();
    // Copying with nothing selected leaves the clipboard as it was.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TerminalWidget::pasteClipboard()
{
    m_session.screen().paste(QApplication::clipboard()->text());
}

void TerminalWidget::paintCell(QPainter &painter, int row, int column, LineRun &underline, LineRun &strike)
{
    const TerminalScreen &screen = m_session.screen();
    const TerminalCell cell = screen.cell(row, column);
    if (cell.width == 0)
        return;
    QColor fg = cell.defaultForeground ? foregroundColor() : cell.foreground;
    QColor bg = cell.defaultBackground ? backgroundColor() : cell.background;
    // Selection flips the colours once more, so a selected inverse cell appears in its plain
    // colours and still stands out from its neighbours.
    if (cell.inverse != isSelected(firstDisplayedLine() + row, column))
        std::swap(fg, bg);
    const QRect rect(column * m_cell.width(), row * m_cell.height(), m_cell.width() * std::max(1, cell.width),
                     m_cell.height());
    // paintEvent() has already laid down the default background.
    if (bg != backgroundColor())
        painter.fillRect(rect, bg);
    // A cell without a line must still be reported while a run is open, because that is what ends
    // the run. This comes before the return for blank text, so underlined spaces keep their line.
    if (cell.underline || underline.open())
        underline.add(cell.underline, rect.left(), rect.right() + 1, fg);
    if (cell.strike || strike.open())
        strike.add(cell.strike, rect.left(), rect.right() + 1, fg);
    if (cell.text.isEmpty() || cell.text == u" ")
        return;
    const int style = styleOf(cell);
    // Changing the font is skipped when the painter already has it; paintEvent() resets this
    // record together with the painter's font.
    if (style != m_painterStyle) {
        painter.setFont(m_fonts[size_t(style)]);
        m_painterStyle = style;
    }
    painter.setPen(fg);
    // Static text is placed by its top left corner, not by the baseline as drawText() is.
    painter.drawStaticText(rect.left(), rect.top(), glyphs(cell.text, style));
}

void TerminalWidget::paintRow(QPainter &painter, int row)
{
    const int top = row * m_cell.height();
    LineRun underline(painter, top + m_underlineTop, m_lineWidth);
    LineRun strike(painter, top + m_strikeTop, m_lineWidth);
    const int columns = m_session.screen().columns();
    for (int column = 0; column < columns; ++column)
        paintCell(painter, row, column, underline, strike);
}

const QStaticText &TerminalWidget::glyphs(const QString &text, int style)
{
    const std::pair key(text, style);
    if (const auto known = m_glyphs.constFind(key); known != m_glyphs.cend())
        return *known;
    // The cache is emptied as a whole when full. The reference returned below is good until a
    // later call clears the table or adds to it, so use it at once.
    if (m_glyphs.size() >= MaxGlyphCache)
        m_glyphs.clear();
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    // Prepared with the font that paintCell() sets for the style; a different font at drawing time
    // would force a new layout.
    laidOut.prepare(QTransform(), m_fonts[size_t(style)]);
    return *m_glyphs.insert(key, laidOut);
}

void TerminalWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(m_fonts[0]);
    m_painterStyle = 0;
    painter.fillRect(rect(), backgroundColor());
    // The guard turns null when the session is destroyed, and m_session must not be touched after
    // that.
    if (!m_guard)
        return;
    const TerminalScreen &screen = m_session.screen();
    for (int row = 0; row < screen.rows(); ++row)
        paintRow(painter, row);
    // The cursor belongs to the live screen, so it is left out while the view is scrolled back.
    if (screen.scrollOffset() > 0 || !screen.cursorVisible())
        return;
    const QRect cursor(screen.cursor().x() * m_cell.width(), screen.cursor().y() * m_cell.height(), m_cell.width(),
                       m_cell.height());
    if (hasFocus()) {
        painter.fillRect(cursor, foregroundColor());
        // The solid block hides the character beneath, which is drawn again in the background
        // colour.
        const TerminalCell under = screen.cell(screen.cursor().y(), screen.cursor().x());
        if (!under.text.isEmpty()) {
            painter.setPen(backgroundColor());
            painter.drawText(cursor.left(), cursor.top() + m_ascent, under.text);
        }
    } else {
        painter.setPen(foregroundColor());
        // A one-pixel outline reaches one pixel past its rectangle, hence the smaller size.
        painter.drawRect(cursor.adjusted(0, 0, -1, -1));
    }
}

void TerminalWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Counts whole cells: 805 by 330 pixels with cells of 8 by 16 gives 20 rows and 100 columns. A
    // tiny widget still gets one of each.
    m_session.resize(std::max(1, height() / m_cell.height()), std::max(1, width() / m_cell.width()));
}

void TerminalWidget::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool ctrlShift = (modifiers & Qt::ControlModifier) && (modifiers & Qt::ShiftModifier);
    // Copy and paste are tested before sendKey(), so these combinations do not reach the shell. A
    // key the screen declines goes on to the base class.
    if (ctrlShift && event->key() == Qt::Key_C) {
        copySelection();
        return;
    }
    if ((ctrlShift && event->key() == Qt::Key_V) || (modifiers & Qt::ShiftModifier && event->key() == Qt::Key_Insert)) {
        pasteClipboard();
        return;
    }
    if (m_session.screen().sendKey(event->key(), modifiers, event->text()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TerminalWidget::wheelEvent(QWheelEvent *event)
{
    TerminalScreen &screen = m_session.screen();
    // Angle deltas come in eighths of a degree; a usual wheel notch of 120 moves 3 lines, and
    // turning away from the user goes back in history.
    const int lines = event->angleDelta().y() / 40;
    screen.setScrollOffset(screen.scrollOffset() + lines);
    event->accept();
}

void TerminalWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Setting both ends to one cell drops the previous selection until the mouse moves.
        m_selectionAnchor = m_selectionEnd = lineCellAt(event->position().toPoint());
        m_selecting = true;
        update();
    } else if (event->button() == Qt::MiddleButton) {
        m_session.screen().paste(QApplication::clipboard()->text(QClipboard::Selection));
    }
    setFocus(Qt::MouseFocusReason);
}

void TerminalWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selecting)
        return;
    m_selectionEnd = lineCellAt(event->position().toPoint());
    update();
}

void TerminalWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_selecting)
        return;
    m_selecting = false;
    m_selectionEnd = lineCellAt(event->position().toPoint());
    // Platforms with a separate selection clipboard, such as X11, get the text on release, ready
    // for a middle click.
    if (QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
    update();
}

void TerminalWidget::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copy = menu.addAction(tr("Copy"), this, &TerminalWidget::copySelection);
    copy->setEnabled(!selectedText().isEmpty());
    menu.addAction(tr("Paste"), this, &TerminalWidget::pasteClipboard);
    // exec() returns after the menu has closed, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

// Focus decides whether the cursor is a solid block or an outline, so gaining or losing it needs a
// repaint.
void TerminalWidget::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void TerminalWidget::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// Returning false stops Qt from moving the focus, and Tab arrives in keyPressEvent() like other
// keys.
bool TerminalWidget::focusNextPrevChild(bool)
{
    // Tab completes in the shell.
    return false;
}
