#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>

namespace vantle::test {

// A small TrueType font, made here, whose digits 0 to 9 each have their own
// width (blank glyphs), like the proportional figures of many text fonts.
// No installed font may have them, so tests that need such digits load this.
QByteArray unevenDigitsFontData();
// Registers the font with the application once; its family name, or the
// empty text when it could not be loaded.
QString unevenDigitsFamily();

// The application font set to that family for as long as it lives, then put back.
class UnevenDigitsAppFont
{
public:
    explicit UnevenDigitsAppFont(qreal pointSize = 12);
    ~UnevenDigitsAppFont();
    UnevenDigitsAppFont(const UnevenDigitsAppFont &) = delete;
    UnevenDigitsAppFont &operator=(const UnevenDigitsAppFont &) = delete;

private:
    QFont m_previous;
};

} // namespace vantle::test
