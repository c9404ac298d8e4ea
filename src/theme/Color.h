#pragma once

#include <QColor>
#include <QString>

#include <optional>

// The one place where colour text becomes a colour and back. Stateless and
// safe from any thread. Colours are sRGB with 8-bit components.
class Color
{
public:
    // Hex text to a colour; never fails. Spaces and tabs around the text and
    // one leading "#" are ignored, 3 characters are doubled (f80 -> ff8800),
    // then the leading hex number is read (optional "0x"). Text of exactly
    // 8 characters is RRGGBBAA; any other length uses the low 24 bits as RGB
    // with full opacity. No readable digit gives black (transparent black
    // when the text is 8 characters long).
    static QColor fromHex(const QString &text);

    // One of the twelve colour words of UI specs ("grey" equals "gray");
    // exact, case-sensitive; nothing for any other word.
    static std::optional<QColor> fromName(const QString &word);

    // "#RRGGBB" in upper case, components truncated, opacity dropped.
    static QString hexString(const QColor &colour);

    // The same colour at `opacity` (0 to 1).
    static QColor withOpacity(QColor colour, double opacity);

    // The leading hexadecimal number of the text, read as fromHex reads it
    // (blanks skipped, optional "0x", saturating); 0 when there is none.
    static quint64 leadingHexValue(const QString &text);
};
