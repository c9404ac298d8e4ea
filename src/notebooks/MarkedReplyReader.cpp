/*
 * Sorts bytes that arrive in pieces of any size into two stores: marked lines go through a
 * JsonStringCutter, the rest into m_output. While m_atLineStart is set, take() holds bytes in
 * m_lineStart until they complete the marker or rule it out. finish() must follow the last
 * append(), since a final line without a line feed is still open until then.
 */
#include "notebooks/MarkedReplyReader.h"

MarkedReplyReader::MarkedReplyReader(QLatin1StringView marker, qint64 textLimit, qint64 replyLimit, qint64 outputLimit)
    : m_marker(marker)
    , m_textLimit(textLimit)
    , m_replyLimit(replyLimit)
    , m_outputLimit(outputLimit)
{
}

MarkedReplyReader::~MarkedReplyReader() = default;

void MarkedReplyReader::append(QByteArrayView bytes)
{
    // Lines pass in runs; only line starts are looked at byte by byte.
    while (!bytes.isEmpty()) {
        if (m_atLineStart) {
            take(bytes.front());
            bytes = bytes.sliced(1);
            continue;
        }
        const qsizetype end = bytes.indexOf('\n');
        const qsizetype run = end < 0 ? bytes.size() : end;
        if (m_replyLine)
            m_replyLine->append(bytes.first(run));
        else
            keepOutput(bytes.first(end < 0 ? run : run + 1));
        if (end < 0)
            return;
        if (m_replyLine)
            endLine();
        m_atLineStart = true;
        bytes = bytes.sliced(end + 1);
    }
}

void MarkedReplyReader::take(char byte)
{
    // With the marker "@@X", the bytes "@@Y" are held twice as a possible start, then all three go
    // to the output together. The held bytes outlive the call, so a marker split between two
    // pieces is still found.
    m_lineStart += byte;
    const QLatin1StringView start(m_lineStart);
    if (start == m_marker) {
        m_lineStart.clear();
        m_atLineStart = false;
        m_replyLine = std::make_unique<JsonStringCutter>(m_textLimit, m_replyLimit);
        return;
    }
    if (byte != '\n' && m_marker.startsWith(start))
        return;
    keepOutput(m_lineStart);
    m_lineStart.clear();
    m_atLineStart = byte == '\n';
}

void MarkedReplyReader::endLine()
{
    // Only the last marked line counts; an earlier one is dropped, read or not.
    const bool tooLarge = m_replyLine->overflowed();
    QByteArray json = m_replyLine->finish();
    m_replyLine.reset();
    m_replyTooLarge = tooLarge;
    m_reply = tooLarge ? std::nullopt : std::optional<QByteArray>(std::move(json));
    m_atLineStart = true;
}

void MarkedReplyReader::finish()
{
    if (m_replyLine)
        endLine();
    keepOutput(std::exchange(m_lineStart, {}));
}

void MarkedReplyReader::keepOutput(QByteArrayView bytes)
{
    const qint64 room = m_outputLimit - m_output.size();
    if (room > 0)
        m_output.append(bytes.first(qsizetype(std::min<qint64>(room, bytes.size()))));
    // Output that exactly fills the limit does not count as cut.
    if (bytes.size() > room)
        m_outputCut = true;
}

QString MarkedReplyReader::output() const
{
    if (!m_outputCut)
        return QString::fromUtf8(m_output);
    // Never end inside a character.
    QByteArrayView kept(m_output);
    qsizetype lead = kept.size();
    // Steps back over trailing continuation bytes to the lead byte. If the cut left E2 80 of a
    // three-byte character, the lead E2 needs two more and has one, so both bytes go.
    while (lead > 0 && kept.size() - lead < 3 && (uchar(kept[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead > 0) {
        const uchar first = uchar(kept[lead - 1]);
        const qsizetype needs = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
        if (kept.size() - lead < needs)
            kept.truncate(lead - 1);
    }
    return QString::fromUtf8(kept)
           + QStringLiteral("\n… (the reply was longer than %1 MB and was cut here)")
                 .arg(QString::number(double(m_outputLimit) / (1024.0 * 1024.0), 'g', 6));
}
