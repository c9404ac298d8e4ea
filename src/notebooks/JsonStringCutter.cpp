/*
 * Copies JSON through byte by byte while shortening long strings and bounding the total output.
 * Bytes outside strings go straight to the output; the inside of a string is held back until its
 * closing quote, when it is either written whole or cut with a note. All parsing state lives in
 * members, so append may be given chunks split anywhere, even inside an escape. Once the total
 * limit is passed, the output is dropped and further input is ignored.
 */
#include "notebooks/JsonStringCutter.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr double Megabyte = 1024.0 * 1024.0;

// The note as the inside of a JSON string literal.
QByteArray quotedNote(const QString &note)
{
    // The JSON writer escapes the note's line break, which may not stand raw inside a string.
    const QByteArray array = QJsonDocument(QJsonArray{note}).toJson(QJsonDocument::Compact);
    // ["…"] → …
    return array.mid(2, array.size() - 4);
}

int utf8Size(uint codePoint)
{
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : 3;
}

} // namespace

JsonStringCutter::JsonStringCutter(qint64 stringLimit, qint64 maxBytes)
    : m_stringLimit(stringLimit)
    , m_maxBytes(maxBytes)
{
    // The longest note this limit can get: the size is at most four digits
    // of megabytes, since no reply is that long.
    const qint64 noteRoom = quotedNote(cutNote(stringLimit, qint64(9999.9 * Megabyte))).size();
    // For a limit of 1048576 the longest note takes 52 bytes, so a cut string keeps at most
    // 1048524 bytes and still fits the limit with its note.
    m_keepLimit = std::max<qint64>(0, stringLimit - noteRoom);
}

QString JsonStringCutter::cutNote(qint64 stringLimit, qint64 wroteBytes)
{
    return QStringLiteral("\n… (output cut at %1 MB: the cell wrote %2 MB)")
        .arg(QString::number(double(stringLimit) / Megabyte, 'g', 6), QString::number(wroteBytes / Megabyte, 'f', 1));
}

void JsonStringCutter::append(QByteArrayView bytes)
{
    for (const char byte : bytes) {
        if (m_overflowed)
            return;
        take(byte);
    }
}

QByteArray JsonStringCutter::finish()
{
    if (m_inString && !m_overflowed) {
        // Input that ends inside a string is given back unclosed and without a note, followed by
        // any half-read escape.
        put(QByteArrayView(m_kept).first(m_rawSize <= m_stringLimit ? m_kept.size() : m_cutAt));
        put(m_escape);
        m_inString = false;
    }
    return m_overflowed ? QByteArray() : std::exchange(m_out, {});
}

void JsonStringCutter::take(char byte)
{
    if (m_inString) {
        stringByte(byte);
        return;
    }
    put(QByteArrayView(&byte, 1));
    if (byte == '"') {
        m_inString = true;
        m_kept.clear();
        m_cutAt = 0;
        m_rawSize = 0;
        m_utf8Size = 0;
        m_continuations = 0;
        m_afterHighSurrogate = false;
    }
}

void JsonStringCutter::stringByte(char byte)
{
    if (!m_escape.isEmpty()) {
        m_escape += byte;
        if ((m_escape.size() == 2 && byte != 'u') || m_escape.size() == 6)
            escapeDone();
        return;
    }
    if (byte == '\\') {
        m_escape = QByteArray(1, byte);
        return;
    }
    if (byte == '"') {
        closeString();
        return;
    }
    const uchar b = uchar(byte);
    if (b >= 0x80 && b < 0xC0 && m_continuations > 0) {
        --m_continuations;
    } else {
        // The lead byte tells how many bytes follow: C3 A9 sets 1 and then counts down to 0, and
        // only there may a cut fall.
        m_continuations = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    }
    m_afterHighSurrogate = false;
    unit(QByteArrayView(&byte, 1), 1, m_continuations == 0);
}

void JsonStringCutter::escapeDone()
{
    const QByteArray raw = std::exchange(m_escape, {});
    m_continuations = 0;
    if (raw.size() == 2) {
        m_afterHighSurrogate = false;
        unit(raw, 1, true);
        return;
    }
    bool ok = false;
    const uint code = raw.mid(2).toUInt(&ok, 16);
    if (ok && code >= 0xD800 && code < 0xDC00) {
        // A cut waits for the low half.
        m_afterHighSurrogate = true;
        unit(raw, 3, false);
        return;
    }
    // A low half after a high one completes a four-byte character.
    const bool pairEnd = ok && code >= 0xDC00 && code < 0xE000 && m_afterHighSurrogate;
    m_afterHighSurrogate = false;
    unit(raw, pairEnd ? 1 : ok ? utf8Size(code) : 1, true);
}

void JsonStringCutter::unit(QByteArrayView raw, int utf8Bytes, bool endsCharacter)
{
    // The limit applies to raw JSON bytes, while the note reports the decoded UTF-8 size. Both
    // keep counting after the limit is passed.
    m_rawSize += raw.size();
    m_utf8Size += utf8Bytes;
    // Past the limit the string will be cut: nothing more of it is kept.
    if (m_rawSize > m_stringLimit)
        return;
    m_kept += raw;
    // The cut point moves only at the end of a character and while there is still room for the
    // note.
    if (endsCharacter && m_kept.size() <= m_keepLimit)
        m_cutAt = m_kept.size();
}

void JsonStringCutter::closeString()
{
    m_inString = false;
    if (m_rawSize <= m_stringLimit) {
        put(m_kept + '"');
    } else {
        put(QByteArrayView(m_kept).first(m_cutAt).toByteArray() + quotedNote(cutNote(m_stringLimit, m_utf8Size)) + '"');
    }
    m_kept = QByteArray();
}

void JsonStringCutter::put(QByteArrayView bytes)
{
    if (m_overflowed)
        return;
    // Checked before appending, so the output never grows beyond the maximum; a result of exactly
    // that size still passes.
    if (m_out.size() + bytes.size() > m_maxBytes) {
        m_overflowed = true;
        m_out = QByteArray();
        return;
    }
    m_out += bytes;
}
