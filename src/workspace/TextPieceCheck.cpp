#include "workspace/TextPieceCheck.h"

#include <QUtf8StringView>

#include <algorithm>

namespace {

// How many bytes the character starting with `lead` takes; 1 for a byte that
// starts none (the check then refuses it).
qsizetype sequenceLength(char lead)
{
    const auto byte = uchar(lead);
    if (byte >= 0xC0 && byte < 0xE0)
        return 2;
    if (byte >= 0xE0 && byte < 0xF0)
        return 3;
    if (byte >= 0xF0 && byte < 0xF8)
        return 4;
    return 1;
}

bool isContinuation(char byte)
{
    return (uchar(byte) & 0xC0) == 0x80;
}

} // namespace

TextPieceCheck::TextPieceCheck(qsizetype maxLineLength)
    : m_maxLineLength(maxLineLength)
{
}

bool TextPieceCheck::add(QByteArrayView piece)
{
    if (!m_valid || m_longLineEnded)
        return false;
    // Past a line too long only its length is still wanted.
    if (!lineTooLong() && !checkUtf8(piece)) {
        m_valid = false;
        return false;
    }
    countLines(piece);
    return !m_longLineEnded;
}

bool TextPieceCheck::finish()
{
    m_valid = m_valid && (m_held.isEmpty() || lineTooLong());
    return m_valid && !lineTooLong();
}

bool TextPieceCheck::checkUtf8(QByteArrayView piece)
{
    if (!m_held.isEmpty()) {
        const qsizetype missing = sequenceLength(m_held.front()) - m_held.size();
        if (piece.size() < missing) {
            m_held.append(piece);
            return true;
        }
        m_held.append(piece.first(missing));
        if (!QUtf8StringView(m_held).isValidUtf8())
            return false;
        m_held.clear();
        piece = piece.sliced(missing);
    }
    // A character cut by the piece's end is held until the next piece.
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, piece.size()); ++back) {
        const char byte = piece[piece.size() - back];
        if (isContinuation(byte))
            continue;
        if (sequenceLength(byte) > back) {
            m_held = piece.last(back).toByteArray();
            piece.chop(back);
        }
        break;
    }
    return QUtf8StringView(piece).isValidUtf8();
}

void TextPieceCheck::countLines(QByteArrayView piece)
{
    for (const char byte : piece) {
        if (byte == '\n') {
            m_longest = std::max(m_longest, m_line);
            m_longLineEnded = m_longest > m_maxLineLength;
            m_line = 0;
            if (m_longLineEnded)
                return;
        } else if (!isContinuation(byte)) {
            ++m_line;
        }
    }
}
