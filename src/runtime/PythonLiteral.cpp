/*
 * Turns values into double-quoted Python literals by one of two routes. Free text is either
 * base64-encoded or escaped character by character, so no content is refused. Words and tokens are
 * instead checked against a narrow character set and quoted unchanged, or rejected with an empty
 * optional. The functions keep no state, so they can be called in any order.
 */
#include "runtime/PythonLiteral.h"

namespace {

// Adds the quotes and escapes nothing, so callers must pass text already free of raw quotes,
// backslashes and line feeds.
QString quoted(const QString &inner)
{
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Compares ASCII ranges rather than using QChar::isLetter, so accented letters are refused along
// with quotes, backslashes and spaces. That is what lets word() and token() skip escaping.
bool isTokenChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '_'
           || u == '-' || u == ':' || u == '/' || u == '@' || u == '+';
}

} // namespace

QString PythonLiteral::base64(const QString &text)
{
    return base64(text.toUtf8());
}

QString PythonLiteral::base64(const QByteArray &bytes)
{
    return quoted(QString::fromLatin1(bytes.toBase64()));
}

QString PythonLiteral::escaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            // C0 and C1 controls and DEL as \xNN; the tokenizer never sees them raw.
            if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
                out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
            else if (u == 0x2028 || u == 0x2029)
                out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return quoted(out);
}

std::optional<QString> PythonLiteral::word(const QString &word, const QStringList &allowed)
{
    if (word.isEmpty() || !allowed.contains(word))
        return std::nullopt;
    // The list itself is checked too: a word is only ever plain characters.
    for (const QChar c : word) {
        if (!isTokenChar(c))
            return std::nullopt;
    }
    return quoted(word);
}

std::optional<QString> PythonLiteral::token(const QString &text)
{
    if (text.isEmpty() || text.size() > 200)
        return std::nullopt;
    for (const QChar c : text) {
        if (!isTokenChar(c))
            return std::nullopt;
    }
    return quoted(text);
}

bool PythonLiteral::isBase64Payload(const QString &payload)
{
    if (payload.isEmpty())
        return false;
    qsizetype end = payload.size();
    int padding = 0;
    while (end > 0 && payload.at(end - 1) == QLatin1Char('=') && padding < 2) {
        --end;
        ++padding;
    }
    // Padding alone, such as "=" or "==", is not a payload. A third "=" stays inside the checked
    // range and fails in the loop below.
    if (end == 0)
        return false;
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t u = payload.at(i).unicode();
        const bool ok
            = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '+' || u == '/';
        if (!ok)
            return false;
    }
    return true;
}
