/*
 * Runs a child's output through libvterm and makes cells, text and input bytes of the result.
 * feed() lets m_modes scan each chunk and hands the bytes to libvterm in pieces, adding sequences
 * where the two must be matched. libvterm calls back into Callbacks, which updates the cursor,
 * title and scroll-back and marks damage; flush() then turns the damage into one changed().
 * Readers go through rawCell(), which picks a scroll-back line or a live row. Keys, pastes and
 * libvterm's own replies leave through input().
 */
#include "bridges/TerminalScreen.h"

#include "core/AssignIfChanged.h"

#include <algorithm>
#include <cstring>

namespace {

// libvterm marks the right half of a wide character with this value.
constexpr uint32_t WideContinuation = 0xFFFFFFFF;

VTermModifier vtermModifiers(Qt::KeyboardModifiers modifiers)
{
    int mod = VTERM_MOD_NONE;
    if (modifiers & Qt::ShiftModifier)
        mod |= VTERM_MOD_SHIFT;
    if (modifiers & Qt::AltModifier)
        mod |= VTERM_MOD_ALT;
    if (modifiers & Qt::ControlModifier)
        mod |= VTERM_MOD_CTRL;
    return VTermModifier(mod);
}

VTermKey vtermKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VTERM_KEY_ENTER;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VTERM_KEY_TAB;
    case Qt::Key_Backspace:
        return VTERM_KEY_BACKSPACE;
    case Qt::Key_Escape:
        return VTERM_KEY_ESCAPE;
    case Qt::Key_Up:
        return VTERM_KEY_UP;
    case Qt::Key_Down:
        return VTERM_KEY_DOWN;
    case Qt::Key_Left:
        return VTERM_KEY_LEFT;
    case Qt::Key_Right:
        return VTERM_KEY_RIGHT;
    case Qt::Key_Insert:
        return VTERM_KEY_INS;
    case Qt::Key_Delete:
        return VTERM_KEY_DEL;
    case Qt::Key_Home:
        return VTERM_KEY_HOME;
    case Qt::Key_End:
        return VTERM_KEY_END;
    case Qt::Key_PageUp:
        return VTERM_KEY_PAGEUP;
    case Qt::Key_PageDown:
        return VTERM_KEY_PAGEDOWN;
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return VTermKey(VTERM_KEY_FUNCTION(key - Qt::Key_F1 + 1));
    return VTERM_KEY_NONE;
}

// Entries 16 to 255 of the 256-colour palette as xterm has them (libvterm's
// colour cube steps differ, and programs pick these numbers for xterm).
QColor xtermPaletteColor(int index)
{
    // The last 24 entries are a grey ramp in steps of 10, from 8 at 232 to 238 at 255.
    if (index >= 232) {
        const int level = 8 + 10 * (index - 232);
        return QColor(level, level, level);
    }
    // `index` must be at least 16. The rest is a 6x6x6 cube with red as the highest digit: 196
    // gives 180, digits 5, 0, 0 and so the colour 255, 0, 0.
    const int cube = index - 16;
    const auto step = [](int value) { return value == 0 ? 0 : 55 + 40 * value; };
    return QColor(step(cube / 36), step(cube / 6 % 6), step(cube % 6));
}

// Takes the colour by value because libvterm converts it in place. Indexed colours below 16 keep
// libvterm's palette.
QColor rgbOf(const VTermScreen *screen, VTermColor color)
{
    if (VTERM_COLOR_IS_INDEXED(&color) && color.indexed.idx >= 16)
        return xtermPaletteColor(color.indexed.idx);
    vterm_screen_convert_color_to_rgb(screen, &color);
    return QColor(color.rgb.red, color.rgb.green, color.rgb.blue);
}

// Erased cells and the right half of a wide character both give an empty string, so callers that
// must tell them apart look at chars[0].
QString cellText(const VTermScreenCell &cell)
{
    QString text;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        if (cell.chars[i] == WideContinuation)
            return {};
        const char32_t c = cell.chars[i];
        text.append(QString::fromUcs4(&c, 1));
    }
    return text;
}

} // namespace

// Nested in TerminalScreen so that these plain functions reach its private members. `user` is the
// screen given at registration; returning 1 tells libvterm the event was handled.
struct TerminalScreen::Callbacks
{
    static TerminalScreen *self(void *user) { return static_cast<TerminalScreen *>(user); }

    static int damage(VTermRect, void *user)
    {
        self(user)->m_damaged = true;
        return 1;
    }
    static int moveRect(VTermRect, VTermRect, void *user)
    {
        self(user)->m_damaged = true;
        return 1;
    }
    static int moveCursor(VTermPos pos, VTermPos, int visible, void *user)
    {
        TerminalScreen *screen = self(user);
        screen->m_cursor = QPoint(pos.col, pos.row);
        screen->m_cursorVisible = visible;
        screen->m_damaged = true;
        return 1;
    }
    static int setTermProp(VTermProp prop, VTermValue *value, void *user)
    {
        TerminalScreen *screen = self(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE:
            screen->m_cursorVisible = value->boolean;
            break;
        case VTERM_PROP_ALTSCREEN:
            screen->m_alternateScreen = value->boolean;
            // Both entering and leaving the alternate screen go back to the live rows, as
            // scroll-back is not shown there.
            screen->m_scrollOffset = 0;
            break;
        case VTERM_PROP_TITLE:
            screen->m_title = QString::fromUtf8(value->string);
            emit screen->titleChanged();
            break;
        default:
            break;
        }
        screen->m_damaged = true;
        return 1;
    }
    static int bell(void *user)
    {
        emit self(user)->bell();
        return 1;
    }
    static int pushLine(int columns, const VTermScreenCell *cells, void *user)
    {
        TerminalScreen *screen = self(user);
        auto &lines = screen->m_scrollBack;
        if (int(lines.size()) < MaxScrollBack) {
            lines.emplace_back(cells, cells + columns);
            // A view scrolled back keeps showing the same lines.
            if (screen->m_scrollOffset > 0)
                ++screen->m_scrollOffset;
        } else {
            // The oldest line's storage takes the newest: a flood scrolls
            // without an allocation per line.
            std::vector<VTermScreenCell> line = std::move(lines.front());
            lines.pop_front();
            line.assign(cells, cells + columns);
            lines.push_back(std::move(line));
        }
        screen->m_damaged = true;
        return 1;
    }
    // Gives libvterm the newest line back, or 0 when there is none. A line saved at 80 columns and
    // taken back at 100 gets 20 blanks in its first cell's colours.
    static int popLine(int columns, VTermScreenCell *cells, void *user)
    {
        TerminalScreen *screen = self(user);
        if (screen->m_scrollBack.empty())
            return 0;
        const std::vector<VTermScreenCell> &line = screen->m_scrollBack.back();
        VTermScreenCell blank{};
        blank.width = 1;
        if (!line.empty()) {
            blank.fg = line.front().fg;
            blank.bg = line.front().bg;
        }
        for (int i = 0; i < columns; ++i)
            cells[i] = i < int(line.size()) ? line[size_t(i)] : blank;
        screen->m_scrollBack.pop_back();
        // With 5 lines kept and an offset of 5, taking one back leaves 4; without this, rawCell()
        // would index before the first line.
        screen->m_scrollOffset = std::min(screen->m_scrollOffset, int(screen->m_scrollBack.size()));
        return 1;
    }
    static void output(const char *bytes, size_t length, void *user)
    {
        emit self(user)->input(QByteArray(bytes, qsizetype(length)));
    }
};

TerminalScreen::TerminalScreen(int rows, int columns, QObject *parent)
    : QObject(parent)
    , m_rows(std::max(1, rows))
    , m_columns(std::max(1, columns))
{
    // libvterm keeps a pointer to this table, so it has to outlive the constructor. The entries go
    // by position; the null one is the resize callback.
    static const VTermScreenCallbacks callbacks = {
        &Callbacks::damage,      &Callbacks::moveRect, &Callbacks::moveCursor,
        &Callbacks::setTermProp, &Callbacks::bell,     nullptr,
        &Callbacks::pushLine,    &Callbacks::popLine,
    };
    m_vterm = vterm_new(m_rows, m_columns);
    vterm_set_utf8(m_vterm, 1);
    vterm_output_set_callback(m_vterm, &Callbacks::output, this);
    m_screen = vterm_obtain_screen(m_vterm);
    vterm_screen_set_callbacks(m_screen, &callbacks, this);
    // Damage is held back and merged until flush() asks for it.
    vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_enable_altscreen(m_screen, 1);
    vterm_screen_reset(m_screen, 1);
}

TerminalScreen::~TerminalScreen()
{
    vterm_free(m_vterm);
}

// `from` is how far the tracker has scanned, `written` how far libvterm has read. libvterm lags
// behind so that the cursor can be measured, or a sequence replaced, before it reads on.
void TerminalScreen::feed(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    m_fedBytes += bytes.size();
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype written = 0;
    const auto writeUpTo = [&](qsizetype end) {
        if (end > written)
            write(data + written, end - written);
        written = std::max(written, end);
    };
    // Whether the glyph at `glyph` left the cursor waiting to wrap: printed
    // in the last column, it does not move the cursor.
    const auto measureWrap = [&](qsizetype glyph, qsizetype upTo) {
        // In 80 columns, an x printed at column 78 moves the cursor to 79 and no wrap is pending;
        // the next one stays at 79 and one is. With autowrap off the cursor stays too, hence the
        // extra check.
        writeUpTo(glyph);
        const QPoint before = cursorPosition();
        writeUpTo(upTo);
        m_modes.setWrapPending(m_modes.autowrap() && cursorPosition() == before);
    };

    m_modes.beginChunk();
    qsizetype from = 0;
    for (;;) {
        const TerminalModeTracker::Found found = m_modes.scan(data, size, from);
        from = found.end;
        if (found.actions == 0) {
            // The next chunk cannot reach this glyph's bytes any more, so its wrap is measured
            // now.
            if (m_modes.lastGlyph() >= 0)
                measureWrap(m_modes.lastGlyph(), size);
            writeUpTo(size);
            break;
        }
        if (found.actions & TerminalModeTracker::Glyph) {
            writeUpTo(found.start);
            // The wrap a restored cursor was waiting for.
            write("\r\n");
            // The next scan starts at this same glyph and would report it again if the wrap were
            // still owed.
            m_modes.clearOwedWrap();
            continue;
        }
        const bool save = found.actions & TerminalModeTracker::SaveCursor;
        if (save) {
            // The wrap flag has to be settled before libvterm reads the save: measured on a glyph
            // in this chunk, or else put back as it was before the sequence.
            if (found.glyph >= 0)
                measureWrap(found.glyph, found.start);
            else
                m_modes.setWrapPending(found.wrapPending);
        }
        if (found.actions & TerminalModeTracker::AnsiForm) {
            // libvterm reads CSI s as setting margins, which homes the
            // cursor: it gets DECSC or DECRC in place of the sequence.
            writeUpTo(found.start);
            // A chunk ending in ESC [ and the next one starting with s give a start of -1 and an
            // end of 1.
            if (found.start < 0)
                write("\x18"); // cancels the part of it libvterm has read
            written = found.end;
            // An octal escape has at most three digits, so these are ESC 7 and ESC 8.
            write(save ? "\0337" : "\0338");
        }
        writeUpTo(found.end);
        if (save)
            m_modes.saveCursor(m_modes.wrapPending());
        if (found.actions & TerminalModeTracker::RestoreCursor)
            write(m_modes.restoreCursor());
        if (found.actions & TerminalModeTracker::ColumnMode) {
            // As a VT100 does on a switch of column mode; the width stays the
            // panel's.
            write("\x1b[r\x1b[H\x1b[2J");
        }
    }
    flush();
}

// Goes straight to libvterm, so the tracker does not take feed()'s own sequences for the child's.
// The caller has to flush().
void TerminalScreen::write(const char *bytes, qsizetype length)
{
    vterm_input_write(m_vterm, bytes, size_t(length));
}

void TerminalScreen::write(const QByteArray &bytes)
{
    write(bytes.constData(), bytes.size());
}

QPoint TerminalScreen::cursorPosition() const
{
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(m_vterm), &pos);
    return QPoint(pos.col, pos.row);
}

// The first line break leaves a line the child may not have finished. Going through feed() keeps
// the tracker in step and counts these bytes in fedBytes().
void TerminalScreen::showLine(const QString &line)
{
    feed("\r\n" + line.toUtf8() + "\r\n");
}

void TerminalScreen::flush()
{
    // Comes first because the held damage arrives through the callbacks that set m_damaged.
    vterm_screen_flush_damage(m_screen);
    if (!m_damaged)
        return;
    // Cleared before the signal, so that damage done by a slot is not lost.
    m_damaged = false;
    emit changed();
}

void TerminalScreen::resize(int rows, int columns)
{
    rows = std::max(1, rows);
    columns = std::max(1, columns);
    if (rows == m_rows && columns == m_columns)
        return;
    m_rows = rows;
    m_columns = columns;
    vterm_set_size(m_vterm, rows, columns);
    m_modes.clearOwedWrap();
    // Set here so that changed() is sent for the new size whatever libvterm reports.
    m_damaged = true;
    flush();
}

void TerminalScreen::setScrollOffset(int lines)
{
    lines = m_alternateScreen ? 0 : std::clamp(lines, 0, scrollBackCount());
    if (assignIfChanged(m_scrollOffset, lines))
        emit changed();
}

VTermScreenCell TerminalScreen::rawCell(int row, int column) const
{
    VTermScreenCell cell{};
    cell.width = 1;
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return cell;
    if (row < m_scrollOffset) {
        const auto &line = m_scrollBack[m_scrollBack.size() - size_t(m_scrollOffset) + size_t(row)];
        if (column < int(line.size()))
            cell = line[size_t(column)];
        else if (!line.empty())
            cell.fg = line.front().fg, cell.bg = line.front().bg;
        return cell;
    }
    vterm_screen_get_cell(m_screen, VTermPos{row - m_scrollOffset, column}, &cell);
    return cell;
}

// The default flags stay beside the resolved colours, since a default and the same colour set
// explicitly give equal RGB values. Inverse is passed on without swapping the colours.
TerminalCell TerminalScreen::convert(const VTermScreenCell &raw) const
{
    TerminalCell cell;
    cell.text = cellText(raw);
    cell.width = raw.chars[0] == WideContinuation ? 0 : raw.width;
    cell.defaultForeground = VTERM_COLOR_IS_DEFAULT_FG(&raw.fg);
    cell.defaultBackground = VTERM_COLOR_IS_DEFAULT_BG(&raw.bg);
    cell.foreground = rgbOf(m_screen, raw.fg);
    cell.background = rgbOf(m_screen, raw.bg);
    cell.bold = raw.attrs.bold;
    cell.italic = raw.attrs.italic;
    // An erased cell is blank, with no line through or under it, even when
    // the erase took the pen of an underlined run.
    const bool written = raw.chars[0] != 0;
    cell.underline = written && raw.attrs.underline != VTERM_UNDERLINE_OFF;
    cell.inverse = raw.attrs.reverse;
    cell.strike = written && raw.attrs.strike;
    return cell;
}

TerminalCell TerminalScreen::cell(int row, int column) const
{
    return convert(rawCell(row, column));
}

// A wide character adds its text once, for two columns, so a position in the result is not a
// column.
QString TerminalScreen::rowText(int row) const
{
    QString text;
    for (int column = 0; column < m_columns; ++column) {
        const VTermScreenCell raw = rawCell(row, column);
        if (raw.chars[0] == WideContinuation)
            continue;
        const QString chars = cellText(raw);
        text += chars.isEmpty() ? QStringLiteral(" ") : chars;
    }
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    text.truncate(end);
    return text;
}

QString TerminalScreen::screenText() const
{
    QStringList lines;
    for (int row = 0; row < m_rows; ++row)
        lines.append(rowText(row));
    return lines.join(u'\n');
}

// A key that fits none of the cases sends nothing and leaves the scroll position alone; one that
// was sent brings back the live rows.
bool TerminalScreen::sendKey(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    const VTermModifier mod = vtermModifiers(modifiers);
    if (const VTermKey special = vtermKey(key); special != VTERM_KEY_NONE) {
        // Shift+Tab reaches us as Backtab; the terminal wants Tab with Shift.
        vterm_keyboard_key(m_vterm, special, key == Qt::Key_Backtab ? VTermModifier(mod | VTERM_MOD_SHIFT) : mod);
    } else if ((modifiers & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) {
        // The letter comes from the key code, not from `text`: Ctrl+C gives 'a' + 2, which is 'c',
        // with Ctrl in `mod`.
        vterm_keyboard_unichar(m_vterm, uint32_t('a' + (key - Qt::Key_A)), mod);
    } else if ((modifiers & Qt::ControlModifier) && key >= Qt::Key_BracketLeft && key <= Qt::Key_Underscore) {
        vterm_keyboard_unichar(m_vterm, uint32_t(key), mod);
    } else if ((modifiers & Qt::ControlModifier) && (key == Qt::Key_Space || key == Qt::Key_At)) {
        emit input(QByteArray(1, '\0'));
    } else if (!text.isEmpty() && text.at(0).isPrint()) {
        // Whole code points are sent, not surrogate halves. Ctrl is taken off because `text` is
        // already what the press produced.
        for (char32_t c : text.toUcs4())
            vterm_keyboard_unichar(m_vterm, c, VTermModifier(mod & ~VTERM_MOD_CTRL));
    } else {
        return false;
    }
    setScrollOffset(0);
    return true;
}

void TerminalScreen::paste(const QString &text)
{
    if (text.isEmpty())
        return;
    QString normalised = text;
    // The pair goes first; the other way round it would become two carriage returns.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    normalised.replace(u'\n', u'\r');
    // Pasted text cannot end the bracketed paste early and run as typed keys.
    normalised.remove(QStringLiteral("\x1b[201~"));
    // If the child switched bracketed paste on, this call and the end call send the marks through
    // output(), so the text has to be emitted between them.
    vterm_keyboard_start_paste(m_vterm);
    emit input(normalised.toUtf8());
    vterm_keyboard_end_paste(m_vterm);
    setScrollOffset(0);
}
