#pragma once

#include <QByteArray>
#include <QString>

// Turns the byte pieces of sampled tokens into text without splitting a
// character: a token often holds only part of a multi-byte UTF-8 sequence,
// so an incomplete tail waits for the next piece. Bytes that can never form
// a character become U+FFFD.
class Utf8PieceJoiner
{
public:
    // The text that is complete once these bytes are added (may be empty).
    QString push(const QByteArray &bytes);
    // Whatever is still held, decoded as it is (at the end of a generation).
    QString flush();
    bool isHolding() const { return !m_tail.isEmpty(); }

private:
    QByteArray m_tail;
};
