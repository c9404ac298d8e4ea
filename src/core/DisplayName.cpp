#include "core/DisplayName.h"

namespace {

bool isBidirectionalControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isLineOrControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool mustEscape(char32_t c)
{
    return isLineOrControl(c) || isBidirectionalControl(c);
}

QString escaped(char32_t c)
{
    switch (c) {
    case '\n':
        return QStringLiteral("\\n");
    case '\r':
        return QStringLiteral("\\r");
    case '\t':
        return QStringLiteral("\\t");
    default:
        return QStringLiteral("\\u{") + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0') + u'}';
    }
}

} // namespace

namespace DisplayName {

bool needsEscaping(const QString &name)
{
    for (const char32_t c : name.toUcs4()) {
        if (mustEscape(c))
            return true;
    }
    return false;
}

QString shown(const QString &name)
{
    if (!needsEscaping(name))
        return name;
    QString out;
    out.reserve(name.size() + 8);
    for (const char32_t c : name.toUcs4()) {
        if (mustEscape(c))
            out += escaped(c);
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

} // namespace DisplayName
