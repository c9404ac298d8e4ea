#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>

// The editors' rules for a text that arrives in pieces (a file too large to
// hold twice): strict UTF-8, also for a character cut by a piece's end, and
// no line longer than a limit. Lines are counted in characters up to "\n".
class TextPieceCheck
{
public:
    explicit TextPieceCheck(qsizetype maxLineLength);

    // Checks the next piece. False once the text is known to break a rule:
    // bytes that are no UTF-8, or a line over the limit that has ended (a
    // long line is measured to its end, so that its length can be told).
    bool add(QByteArrayView piece);
    // At the text's end: a character still cut off breaks the rule too.
    bool finish();

    bool validUtf8() const { return m_valid; }
    bool lineTooLong() const { return std::max(m_longest, m_line) > m_maxLineLength; }
    // The longest line seen so far, in characters.
    qsizetype longestLine() const { return std::max(m_longest, m_line); }

private:
    bool checkUtf8(QByteArrayView piece);
    void countLines(QByteArrayView piece);

    qsizetype m_maxLineLength;
    qsizetype m_line = 0;
    qsizetype m_longest = 0;
    bool m_longLineEnded = false;
    bool m_valid = true;
    // The start of a character that the last piece cut off.
    QByteArray m_held;
};
