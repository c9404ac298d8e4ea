#include "ondevice/Utf8PieceJoiner.h"

namespace {

// The length of the sequence a lead byte starts; 0 for a byte that starts none.
int sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Where an unfinished sequence at the end of the bytes starts, or their size
// when they end on a whole character (or on bytes no later piece can mend).
qsizetype incompleteTailStart(const QByteArray &bytes)
{
    const qsizetype size = bytes.size();
    // A sequence is at most four bytes, so its lead is among the last three.
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes.at(size - back));
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: look further back
        const int needed = sequenceLength(byte);
        return needed > back ? size - back : size;
    }
    return size;
}

} // namespace

QString Utf8PieceJoiner::push(const QByteArray &bytes)
{
    m_tail.append(bytes);
    const qsizetype cut = incompleteTailStart(m_tail);
    const QString text = QString::fromUtf8(m_tail.left(cut));
    m_tail.remove(0, cut);
    return text;
}

QString Utf8PieceJoiner::flush()
{
    const QString text = QString::fromUtf8(m_tail);
    m_tail.clear();
    return text;
}
