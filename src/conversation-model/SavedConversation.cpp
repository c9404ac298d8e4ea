#include "conversation-model/SavedConversation.h"

#include "core/StoredJsonFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

char hexDigit(uint value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

void appendUnicodeEscape(QByteArray &out, char16_t unit)
{
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hexDigit((unit >> shift) & 0xf);
}

// A string the JSON way, byte for byte as Qt's JSON writer puts it (quotes,
// backslashes and control characters escaped, lower-case hex, a lone
// surrogate as \u escape, everything else UTF-8), without building a JSON
// document for each value: a long chat has thousands of them.
QByteArray jsonString(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    const char16_t *unit = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *end = unit + text.size();
    for (; unit != end; ++unit) {
        const char16_t u = *unit;
        if (u < 0x80) {
            switch (u) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (u < 0x20)
                    appendUnicodeEscape(out, u);
                else
                    out += char(u);
            }
        } else if (QChar::isHighSurrogate(u) && unit + 1 != end && QChar::isLowSurrogate(unit[1])) {
            out += QString(reinterpret_cast<const QChar *>(unit), 2).toUtf8();
            ++unit;
        } else if (QChar::isSurrogate(u)) {
            appendUnicodeEscape(out, u);
        } else {
            out += QString(QChar(u)).toUtf8();
        }
    }
    out += '"';
    return out;
}

QByteArray member(const char *key, const QString &value)
{
    return '"' + QByteArray(key) + "\" : " + jsonString(value);
}

// The bytes jsonString() writes for the unit at `unit` (a surrogate pair
// together, stepping `unit` past its second half).
qint64 unitSize(const char16_t *&unit, const char16_t *end)
{
    const char16_t u = *unit;
    if (u < 0x80) {
        switch (u) {
        case '"':
        case '\\':
        case '\b':
        case '\f':
        case '\n':
        case '\r':
        case '\t':
            return 2;
        default:
            return u < 0x20 ? 6 : 1;
        }
    }
    if (QChar::isHighSurrogate(u) && unit + 1 != end && QChar::isLowSurrogate(unit[1])) {
        ++unit;
        return 4;
    }
    if (QChar::isSurrogate(u))
        return 6;
    return u < 0x800 ? 2 : 3;
}

// The bytes member() gives for a key of `keyLength` and a value of `valueSize` encoded bytes.
qint64 memberSize(qint64 keyLength, qint64 valueSize)
{
    return 1 + keyLength + 4 + valueSize;
}

} // namespace

QString SavedConversation::fileName(const QUuid &id, const QDateTime &createdAt)
{
    // Whole seconds, the fraction cut toward zero also before 1970.
    const qint64 seconds = createdAt.toMSecsSinceEpoch() / 1000;
    const QString prefix = id.toString(QUuid::WithoutBraces).toUpper().left(8);
    return QString::number(seconds) + u'-' + prefix + QStringLiteral(".json");
}

QString SavedConversation::formatDate(const QDateTime &date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> SavedConversation::parseDate(const QString &text)
{
    // RFC 3339 to the whole second: a zone letter Z or a numeric offset, no fraction.
    static const QRegularExpression shape(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[Tt]\\d{2}:\\d{2}:\\d{2}([Zz]|[+-]\\d{2}:\\d{2})$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    QString normalized = text.toUpper();
    const QDateTime date = QDateTime::fromString(normalized, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

QByteArray SavedConversation::encode() const
{
    QByteArray out = "{\n";
    out += "  " + member("id", id.toString(QUuid::WithoutBraces).toUpper()) + ",\n";
    out += "  " + member("title", title) + ",\n";
    out += "  " + member("createdAt", formatDate(createdAt)) + ",\n";
    out += "  " + member("updatedAt", formatDate(updatedAt)) + ",\n";
    if (lines.isEmpty()) {
        out += "  \"lines\" : [\n\n  ]\n";
    } else {
        out += "  \"lines\" : [\n";
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const StoredLine &line = lines[i];
            out += "    {\n";
            out += "      " + member("text", line.text) + ",\n";
            out += "      " + member("style", line.style);
            if (line.html)
                out += ",\n      " + member("html", *line.html);
            out += "\n    }";
            out += i + 1 < lines.size() ? ",\n" : "\n";
        }
        out += "  ]\n";
    }
    out += "}\n";
    return out;
}

qint64 SavedConversation::stringSize(const QString &text)
{
    qint64 size = 2;
    const char16_t *unit = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *end = unit + text.size();
    for (; unit != end; ++unit)
        size += unitSize(unit, end);
    return size;
}

qsizetype SavedConversation::prefixWithin(const QString &text, qint64 bytes)
{
    const char16_t *begin = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *end = begin + text.size();
    qint64 used = 0;
    for (const char16_t *unit = begin; unit != end; ++unit) {
        const char16_t *start = unit;
        used += unitSize(unit, end);
        if (used > bytes)
            return start - begin;
    }
    return text.size();
}

qint64 SavedConversation::lineSize(const StoredLine &line)
{
    // "    {\n", the members at six blanks, "\n    }".
    qint64 size = 6 + 6 + memberSize(4, stringSize(line.text)) + 2 + 6 + memberSize(5, stringSize(line.style)) + 6;
    if (line.html)
        size += 2 + 6 + memberSize(4, stringSize(*line.html));
    return size;
}

qint64 SavedConversation::encodedSize() const
{
    qint64 size = 2; // "{\n"
    size += 2 + memberSize(2, 38) + 2; // the id: 36 characters and quotes
    size += 2 + memberSize(5, stringSize(title)) + 2;
    size += 2 + memberSize(9, stringSize(formatDate(createdAt))) + 2;
    size += 2 + memberSize(9, stringSize(formatDate(updatedAt))) + 2;
    if (lines.isEmpty())
        return size + 19 + 2; // "  \"lines\" : [\n\n  ]\n" and "}\n"
    size += 14; // "  \"lines\" : [\n"
    for (const StoredLine &line : lines)
        size += lineSize(line) + 2; // ",\n" or "\n" after each; one byte less for the last
    size -= 1;
    return size + 4 + 2; // "  ]\n" and "}\n"
}

std::optional<SavedConversation> SavedConversation::decode(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    const auto idText = StoredJsonFields::requiredText(object, "id");
    const auto title = StoredJsonFields::requiredText(object, "title");
    const auto created = StoredJsonFields::requiredText(object, "createdAt");
    const auto updated = StoredJsonFields::requiredText(object, "updatedAt");
    const QJsonValue linesValue = object.value(QLatin1String("lines"));
    if (!idText || !title || !created || !updated || !linesValue.isArray())
        return std::nullopt;
    // The canonical 36-character form only, in either case.
    static const QRegularExpression uuidShape(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!uuidShape.match(*idText).hasMatch())
        return std::nullopt;
    const auto createdAt = parseDate(*created);
    const auto updatedAt = parseDate(*updated);
    if (!createdAt || !updatedAt)
        return std::nullopt;

    SavedConversation conversation{QUuid::fromString(*idText), *title, *createdAt, *updatedAt, {}, {}};
    for (const QJsonValue &element : linesValue.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject line = element.toObject();
        const auto text = StoredJsonFields::requiredText(line, "text");
        const auto style = StoredJsonFields::requiredText(line, "style");
        if (!text || !style)
            return std::nullopt;
        std::optional<QString> html;
        if (line.contains(QLatin1String("html"))) {
            const QJsonValue value = line.value(QLatin1String("html"));
            if (value.isString())
                html = value.toString();
            else if (!value.isNull())
                return std::nullopt; // a present html of another type
        }
        conversation.lines.append(StoredLine{*text, *style, html});
    }
    return conversation;
}

QList<TerminalLine> SavedConversation::terminalLines() const
{
    QList<TerminalLine> restored;
    restored.reserve(lines.size());
    for (const StoredLine &line : lines)
        restored.append(TerminalLine::make(line.text, TerminalLine::styleFromName(line.style), line.html));
    return restored;
}

StoredLine SavedConversation::storedLine(const TerminalLine &line)
{
    return StoredLine{line.text, TerminalLine::styleName(line.style), line.html};
}
