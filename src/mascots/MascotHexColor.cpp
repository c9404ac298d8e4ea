/*
 * Reads a colour text by parsing all digits into one number and cutting the channels out of it by
 * shifts.
 */
#include "mascots/MascotHexColor.h"

#include <optional>

namespace {

// Base-16 digits only, at most 64 bits; anything else is no number.
std::optional<quint64> parseHex64(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        const int digit = u >= u'0' && u <= u'9' ? u - u'0'
            : u >= u'a' && u <= u'f'             ? u - u'a' + 10
            : u >= u'A' && u <= u'F'             ? u - u'A' + 10
                                                 : -1;
        // A bit set in the top four would be lost by the next shift, so the text is refused;
        // leading zeros do no harm.
        if (digit < 0 || value >> 60)
            return std::nullopt;
        value = (value << 4) | quint64(digit);
    }
    return value;
}

} // namespace

QColor mascotHexColor(QStringView hex)
{
    const QStringView rest = hex.isEmpty() ? hex : hex.mid(1);
    const quint64 value = parseHex64(rest).value_or(0);
    const bool withAlpha = rest.size() == 8;
    // With eight digits the alpha is the lowest byte: "#11223380" gives the colour 0x112233 and
    // alpha 128. At other lengths the lowest 24 bits count and the colour is opaque.
    const quint64 rgb = (withAlpha ? value >> 8 : value) & 0xFFFFFF;
    const int alpha = withAlpha ? int(value & 0xFF) : 255;
    return QColor(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF), alpha);
}
