#include "notebooks/NotebookJsonWriter.h"

#include <QJsonArray>
#include <QLocale>
#include <QVariant>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

QByteArray NotebookJsonWriter::write(const QJsonObject &object)
{
    QByteArray out;
    out.reserve(1 << 16);
    NotebookJsonWriter writer(out);
    writer.object(object, 0);
    return out;
}

void NotebookJsonWriter::value(const QJsonValue &value, int depth)
{
    switch (value.type()) {
    case QJsonValue::Object:
        object(value.toObject(), depth);
        break;
    case QJsonValue::Array:
        array(value.toArray(), depth);
        break;
    case QJsonValue::String:
        string(value.toString());
        break;
    case QJsonValue::Double:
        number(value);
        break;
    case QJsonValue::Bool:
        m_out += value.toBool() ? "true" : "false";
        break;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        m_out += "null";
        break;
    }
}

void NotebookJsonWriter::object(const QJsonObject &object, int depth)
{
    if (object.isEmpty()) {
        m_out += "{}";
        return;
    }
    m_out += "{\n";
    // QJsonObject keeps its keys sorted by code point, which is the order
    // Python's sort_keys gives.
    bool first = true;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!first)
            m_out += ",\n";
        first = false;
        indent(depth + 1);
        string(it.key());
        m_out += " : ";
        value(it.value(), depth + 1);
    }
    m_out += '\n';
    indent(depth);
    m_out += '}';
}

void NotebookJsonWriter::array(const QJsonArray &array, int depth)
{
    if (array.isEmpty()) {
        m_out += "[]";
        return;
    }
    m_out += "[\n";
    bool first = true;
    for (const QJsonValue &element : array) {
        if (!first)
            m_out += ",\n";
        first = false;
        indent(depth + 1);
        value(element, depth + 1);
    }
    m_out += '\n';
    indent(depth);
    m_out += ']';
}

namespace {

// For each byte, how many bytes it takes beyond itself when written: "\/"
// for the forward slash the format escapes, "\n"-like pairs, "\u00XX" for
// other control bytes, none for the rest.
struct EscapeTable
{
    unsigned char extra[256] = {};
    constexpr EscapeTable()
    {
        for (int c = 0; c < 0x20; ++c)
            extra[c] = 5;
        for (unsigned char c : {'\n', '\r', '\t', '\b', '\f', '"', '\\', '/'})
            extra[c] = 1;
    }
};
constexpr EscapeTable Escapes;

char *writeEscape(char *out, unsigned char c)
{
    static const char hex[] = "0123456789abcdef";
    *out++ = '\\';
    switch (c) {
    case '\n':
        *out++ = 'n';
        break;
    case '\r':
        *out++ = 'r';
        break;
    case '\t':
        *out++ = 't';
        break;
    case '\b':
        *out++ = 'b';
        break;
    case '\f':
        *out++ = 'f';
        break;
    case '"':
    case '\\':
    case '/':
        *out++ = char(c);
        break;
    default:
        *out++ = 'u';
        *out++ = '0';
        *out++ = '0';
        *out++ = hex[c >> 4];
        *out++ = hex[c & 0xf];
    }
    return out;
}

// The bytes of the eight at `p` that are written escaped (a control byte,
// '"', '\\' or '/'), each marked by its top bit, the first byte lowest:
// most runs hold none, and eight bytes are looked at in a few steps. Only
// the lowest mark is exact (a borrow can mark a byte above it too).
quint64 escapedBytes(const unsigned char *p)
{
    constexpr quint64 ones = 0x0101010101010101u;
    constexpr quint64 highs = 0x8080808080808080u;
    const quint64 word = qFromLittleEndian<quint64>(p);
    const auto zeroBytes = [](quint64 v) { return (v - ones) & ~v & highs; };
    const quint64 control = (word - ones * 0x20) & ~word & highs; // below 0x20
    return control | zeroBytes(word ^ (ones * '"')) | zeroBytes(word ^ (ones * '\\')) | zeroBytes(word ^ (ones * '/'));
}

// The first byte from `p` on that is written escaped, or `end`.
const unsigned char *nextEscaped(const unsigned char *p, const unsigned char *end)
{
    for (; end - p >= 8; p += 8) {
        if (const quint64 marks = escapedBytes(p))
            return p + qCountTrailingZeroBits(marks) / 8;
    }
    while (p != end && !Escapes.extra[*p])
        ++p;
    return p;
}

} // namespace

// Sized first, then written in place, the plain runs copied whole: base64
// picture data has a slash every few dozen bytes, and appending piece by
// piece between them cost more than the writing.
void NotebookJsonWriter::string(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const auto *begin = reinterpret_cast<const unsigned char *>(utf8.constData());
    const auto *end = begin + utf8.size();
    qsizetype extra = 0;
    for (const unsigned char *p = nextEscaped(begin, end); p != end; p = nextEscaped(p + 1, end))
        extra += Escapes.extra[*p];
    const qsizetype at = m_out.size();
    const qsizetype needed = at + utf8.size() + extra + 2;
    if (needed > m_out.capacity())
        m_out.reserve(std::max(needed, 2 * m_out.capacity())); // resize alone grows to the exact size
    m_out.resize(needed);
    char *out = m_out.data() + at;
    *out++ = '"';
    const unsigned char *run = begin;
    for (const unsigned char *p = nextEscaped(begin, end); p != end; p = nextEscaped(p + 1, end)) {
        std::memcpy(out, run, size_t(p - run));
        out = writeEscape(out + (p - run), *p);
        run = p + 1;
    }
    std::memcpy(out, run, size_t(end - run));
    out += end - run;
    *out = '"';
}

void NotebookJsonWriter::number(const QJsonValue &value)
{
    // The reader keeps a number written without a fraction or exponent as a
    // 64-bit integer; it goes out in the same digits.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong) {
        m_out += QByteArray::number(variant.toLongLong());
        return;
    }
    const double d = value.toDouble();
    if (!std::isfinite(d)) {
        m_out += "null"; // JSON has no infinity or NaN
        return;
    }
    QByteArray text = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
    if (!text.contains('.') && !text.contains('e'))
        text += ".0"; // stays a float for Python readers
    m_out += text;
}

void NotebookJsonWriter::indent(int depth)
{
    m_out.append(qsizetype(depth) * 2, ' ');
}
