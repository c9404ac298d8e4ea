#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>

// Follows the escape sequences a child prints just far enough to keep what a
// VT100 saves with the cursor and libvterm does not: the character sets
// (G0 to G3 and the one shifted in), origin mode and the pending-wrap flag.
// It finds where the screen has to act beside libvterm: saving and restoring
// the cursor, switching column mode, and the first glyph after a restored
// pending wrap. It sees the same bytes as libvterm and parses them the same
// way (an escape anywhere starts a new sequence; only OSC and DCS are
// strings, ended by BEL or ST), so the two never disagree on where a
// sequence is.
class TerminalModeTracker
{
public:
    enum Action : unsigned {
        SaveCursor = 1,
        RestoreCursor = 2,
        ColumnMode = 4,
        // A glyph is next while a restored wrap is owed; `end` is where it
        // starts and it is not consumed.
        Glyph = 8,
        // Saving or restoring in the form CSI s and CSI u, which libvterm
        // does not know: the screen hands it DECSC or DECRC instead.
        AnsiForm = 16,
    };
    struct Found
    {
        unsigned actions = 0;
        // Where the sequence that asks for the actions starts in this chunk
        // (-1 when it started in an earlier one) and ends.
        qsizetype start = 0;
        qsizetype end = 0;
        // Right before the sequence: where the last glyph starts when only
        // attribute, character-set or string sequences came after it in this
        // chunk (else -1), and the wrap flag known from earlier chunks.
        qsizetype glyph = -1;
        bool wrapPending = false;
    };

    // Starts a chunk of output; offsets below are into it.
    void beginChunk();
    // Scans from `from` up to and including the next sequence with actions,
    // or to `size` (then `actions` is 0).
    Found scan(const char *bytes, qsizetype size, qsizetype from);

    // Where the last glyph starts in this chunk when nothing but attribute,
    // character-set or string sequences came after it; else -1.
    qsizetype lastGlyph() const { return m_lastGlyph; }
    // The pending-wrap flag as measured on that glyph, kept until the
    // cursor moves.
    void setWrapPending(bool pending)
    {
        m_wrapPending = pending;
        m_lastGlyph = -1;
    }
    bool wrapPending() const { return m_wrapPending || m_wrapOwed; }
    bool autowrap() const { return m_autowrap; }

    // Keeps the character sets, origin mode and `wrap` with the saved cursor.
    void saveCursor(bool wrap);
    // Takes the saved state back and returns what libvterm is to read after
    // its own restore to match it.
    QByteArray restoreCursor();
    // The owed wrap was done (or is no longer due).
    void clearOwedWrap() { m_wrapOwed = false; }

private:
    enum class State { Ground, Escape, EscapeIntermediate, Csi, String };
    struct Saved
    {
        std::array<char, 4> designations{'B', 'B', 'B', 'B'};
        int shift = 0;
        bool origin = false;
        bool wrap = false;
    };

    void reset();
    // A control or sequence that may move the cursor ends the pending wrap.
    void moved();
    void control(unsigned char byte);
    unsigned escapeFinal(unsigned char byte);
    unsigned csiFinal(unsigned char byte);
    void glyphAt(qsizetype offset, char32_t codepoint);
    Found snapshot() const;

    State m_state = State::Ground;
    qsizetype m_sequenceStart = 0;
    char m_intermediate = 0;
    char m_leader = 0;
    bool m_csiIntermediate = false;
    // The DEC private mode parameters of the CSI being read (a few suffice).
    std::array<int, 8> m_parameters{};
    int m_parameterCount = 0;
    bool m_parameterOverflow = false;

    // UTF-8 being read in the ground state.
    int m_utf8Remaining = 0;
    char32_t m_codepoint = 0;
    qsizetype m_codepointStart = -1;

    std::array<char, 4> m_designations{'B', 'B', 'B', 'B'};
    int m_shift = 0;
    bool m_origin = false;
    bool m_autowrap = true;
    Saved m_saved;

    qsizetype m_lastGlyph = -1;
    bool m_wrapPending = false;
    bool m_wrapOwed = false;
};
