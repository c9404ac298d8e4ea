#include "notebooks/NotebookJsonWriter.h"

#include <QJsonArray>
#include <QLocale>
#include <QVariant>

#include <cmath>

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

void NotebookJsonWriter::string(const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    m_out += '"';
    qsizetype plainFrom = 0;
    const auto flush = [&](qsizetype upTo) {
        if (upTo > plainFrom)
            m_out.append(utf8.constData() + plainFrom, upTo - plainFrom);
    };
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8.at(i));
        if (c >= 0x20 && c != '"' && c != '\\' && c != '/')
            continue;
        flush(i);
        plainFrom = i + 1;
        switch (c) {
        case '"':
            m_out += "\\\"";
            break;
        case '\\':
            m_out += "\\\\";
            break;
        case '/':
            m_out += "\\/";
            break;
        case '\n':
            m_out += "\\n";
            break;
        case '\r':
            m_out += "\\r";
            break;
        case '\t':
            m_out += "\\t";
            break;
        case '\b':
            m_out += "\\b";
            break;
        case '\f':
            m_out += "\\f";
            break;
        default:
            m_out += "\\u00";
            m_out += hex[c >> 4];
            m_out += hex[c & 0xf];
        }
    }
    flush(utf8.size());
    m_out += '"';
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
