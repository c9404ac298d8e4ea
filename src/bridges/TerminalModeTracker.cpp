#include "bridges/TerminalModeTracker.h"

#include <QChar>

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char Esc = 0x1b;
constexpr unsigned char Bel = 0x07;

// The character sets libvterm knows: DEC line drawing, British, ASCII.
bool knownCharset(unsigned char final)
{
    return final == '0' || final == 'A' || final == 'B';
}

// Combining marks and format characters join the glyph before them; they
// never move the cursor.
bool joinsPrevious(char32_t codepoint)
{
    switch (QChar::category(codepoint)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Mark_SpacingCombining:
    case QChar::Other_Format:
        return true;
    default:
        return false;
    }
}

} // namespace

void TerminalModeTracker::beginChunk()
{
    m_lastGlyph = -1;
    // A sequence begun in an earlier chunk starts before this one.
    m_sequenceStart = m_state == State::Ground || m_state == State::String ? 0 : -1;
    // A glyph whose bytes straddle two chunks is not measured.
    m_codepointStart = -1;
}

void TerminalModeTracker::reset()
{
    m_designations = {'B', 'B', 'B', 'B'};
    m_shift = 0;
    m_origin = false;
    m_autowrap = true;
    m_saved = Saved{};
    moved();
}

void TerminalModeTracker::moved()
{
    m_lastGlyph = -1;
    m_wrapPending = false;
    m_wrapOwed = false;
}

void TerminalModeTracker::control(unsigned char byte)
{
    switch (byte) {
    case 0x0e: // SO
        m_shift = 1;
        return;
    case 0x0f: // SI
        m_shift = 0;
        return;
    case 0x00:
    case Bel:
    case 0x7f:
        return;
    case 0x18: // CAN and SUB abandon a sequence
    case 0x1a:
        m_state = State::Ground;
        moved();
        return;
    default:
        moved();
        return;
    }
}

void TerminalModeTracker::glyphAt(qsizetype offset, char32_t codepoint)
{
    if (joinsPrevious(codepoint))
        return;
    // A glyph begun in an earlier chunk cannot be measured: its wrap state
    // is taken as unknown, that is none.
    m_lastGlyph = offset;
    m_wrapPending = false;
}

TerminalModeTracker::Found TerminalModeTracker::snapshot() const
{
    Found found;
    found.glyph = m_lastGlyph;
    found.wrapPending = wrapPending();
    return found;
}

void TerminalModeTracker::saveCursor(bool wrap)
{
    m_saved.designations = m_designations;
    m_saved.shift = m_shift;
    m_saved.origin = m_origin;
    m_saved.wrap = wrap;
}

QByteArray TerminalModeTracker::restoreCursor()
{
    QByteArray after;
    if (m_saved.origin != m_origin) {
        // Switching origin mode homes the cursor, so libvterm restores it
        // once more after the switch.
        after += m_saved.origin ? "\033[?6h\0338" : "\033[?6l\0338";
        m_origin = m_saved.origin;
    }
    static constexpr char Intermediates[] = "()*+";
    for (int set = 0; set < 4; ++set) {
        after += char(Esc);
        after += Intermediates[set];
        after += m_saved.designations[size_t(set)];
    }
    static constexpr const char *Shifts[] = {"\x0f", "\x0e", "\x1bn", "\x1bo"};
    after += Shifts[m_saved.shift];
    m_designations = m_saved.designations;
    m_shift = m_saved.shift;
    m_lastGlyph = -1;
    m_wrapPending = false;
    m_wrapOwed = m_saved.wrap;
    return after;
}

unsigned TerminalModeTracker::escapeFinal(unsigned char byte)
{
    if (m_intermediate) {
        static constexpr char Sets[] = "()*+";
        if (const char *set = std::strchr(Sets, m_intermediate); set && *set && knownCharset(byte))
            m_designations[size_t(set - Sets)] = char(byte);
        else if (!set || !*set)
            moved();
        return 0;
    }
    switch (byte) {
    case '7':
        return SaveCursor;
    case '8':
        return RestoreCursor;
    case 'c':
        reset();
        return 0;
    case 'n':
        m_shift = 2;
        return 0;
    case 'o':
        m_shift = 3;
        return 0;
    case '\\':
    case '=':
    case '>':
        return 0;
    default:
        moved();
        return 0;
    }
}

unsigned TerminalModeTracker::csiFinal(unsigned char byte)
{
    if (m_csiIntermediate) {
        moved();
        return 0;
    }
    if (m_leader == 0) {
        // Attributes and saving leave the cursor where it is.
        if (byte == 'm')
            return 0;
        if (byte == 's')
            return SaveCursor | AnsiForm;
        moved();
        return byte == 'u' ? RestoreCursor | AnsiForm : 0;
    }
    moved();
    if (m_leader != '?' || (byte != 'h' && byte != 'l') || m_parameterOverflow)
        return 0;
    const bool set = byte == 'h';
    unsigned actions = 0;
    for (int i = 0; i < m_parameterCount; ++i) {
        switch (m_parameters[size_t(i)]) {
        case 3:
            actions |= ColumnMode;
            break;
        case 6:
            m_origin = set;
            break;
        case 7:
            m_autowrap = set;
            break;
        case 1048:
        case 1049:
            actions |= set ? SaveCursor : RestoreCursor;
            break;
        default:
            break;
        }
    }
    return actions;
}

TerminalModeTracker::Found TerminalModeTracker::scan(const char *bytes, qsizetype size, qsizetype from)
{
    for (qsizetype i = from; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == Esc) {
            // Also ends a string (as ST or not): libvterm reads it that way.
            m_state = State::Escape;
            m_sequenceStart = i;
            m_intermediate = 0;
            continue;
        }
        switch (m_state) {
        case State::Ground:
            if (byte >= 0x20 && byte < 0x7f) {
                if (m_wrapOwed)
                    return Found{Glyph, i, i};
                // Most output is plain text: run over it at once.
                while (i + 1 < size && bytes[i + 1] >= 0x20 && bytes[i + 1] < 0x7f)
                    ++i;
                m_lastGlyph = i;
                m_wrapPending = false;
            } else if (byte >= 0xc0) {
                if (m_wrapOwed)
                    return Found{Glyph, i, i};
                m_utf8Remaining = byte >= 0xf0 ? 3 : byte >= 0xe0 ? 2 : 1;
                m_codepoint = byte & (0x3f >> m_utf8Remaining);
                m_codepointStart = i;
            } else if (byte >= 0x80) {
                if (m_utf8Remaining == 0) {
                    // A stray byte: libvterm prints a replacement glyph.
                    if (m_wrapOwed)
                        return Found{Glyph, i, i};
                    glyphAt(i, U'?');
                } else {
                    m_codepoint = m_codepoint << 6 | (byte & 0x3f);
                    if (--m_utf8Remaining == 0)
                        glyphAt(m_codepointStart, m_codepoint);
                }
            } else {
                control(byte);
            }
            break;
        case State::Escape:
            if (byte < 0x20) {
                control(byte);
            } else if (byte == 0x7f) {
                // Ignored inside a sequence.
            } else if (byte <= 0x2f) {
                m_intermediate = char(byte);
                m_state = State::EscapeIntermediate;
            } else if (byte == '[') {
                m_state = State::Csi;
                m_leader = 0;
                m_csiIntermediate = false;
                m_parameters.fill(0);
                m_parameterCount = 0;
                m_parameterOverflow = false;
            } else if (byte == ']' || byte == 'P') {
                m_state = State::String;
            } else {
                m_state = State::Ground;
                const Found before = snapshot();
                if (const unsigned actions = escapeFinal(byte))
                    return Found{actions, m_sequenceStart, i + 1, before.glyph, before.wrapPending};
            }
            break;
        case State::EscapeIntermediate:
            if (byte < 0x20) {
                control(byte);
            } else if (byte == 0x7f) {
                // Ignored inside a sequence.
            } else if (byte <= 0x2f) {
                // A second intermediate: not a designation libvterm takes.
                m_intermediate = '#';
            } else {
                m_state = State::Ground;
                escapeFinal(byte);
            }
            break;
        case State::Csi:
            if (byte < 0x20) {
                control(byte);
            } else if (byte >= '<' && byte <= '?') {
                if (m_parameterCount == 0 && !m_leader)
                    m_leader = char(byte);
            } else if (byte >= '0' && byte <= '9') {
                if (m_parameterCount == 0)
                    m_parameterCount = 1;
                int &value = m_parameters[size_t(m_parameterCount - 1)];
                value = std::min(value * 10 + (byte - '0'), 100000);
            } else if (byte == ';' || byte == ':') {
                if (m_parameterCount == 0)
                    m_parameterCount = 1;
                if (m_parameterCount < int(m_parameters.size()))
                    m_parameters[size_t(m_parameterCount++)] = 0;
                else
                    m_parameterOverflow = true;
            } else if (byte <= 0x2f) {
                m_csiIntermediate = true;
            } else if (byte >= 0x40 && byte < 0x7f) {
                m_state = State::Ground;
                const Found before = snapshot();
                if (const unsigned actions = csiFinal(byte))
                    return Found{actions, m_sequenceStart, i + 1, before.glyph, before.wrapPending};
            }
            break;
        case State::String:
            if (byte == Bel || byte == 0x18 || byte == 0x1a)
                m_state = State::Ground;
            break;
        }
    }
    if (m_utf8Remaining > 0)
        m_codepointStart = -1;
    return Found{0, size, size};
}
