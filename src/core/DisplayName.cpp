#include "core/DisplayName.h"

#include "core/OneLineText.h"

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
    return needsEscaping(name) ? OneLineText::escaped(name, &mustEscape) : name;
}

} // namespace DisplayName
