#include "theme/Color.h"

#include "core/Graphemes.h"
#include "core/TextBlanks.h"

#include <QStringList>

#include <limits>

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

// Blanks and line breaks are skipped, then an optional 0x, then digits up to
// the first other character.
quint64 Color::leadingHexValue(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')
        && hexDigit(text[i + 2]) >= 0)
        i += 2;
    quint64 value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            break;
        if (value > (std::numeric_limits<quint64>::max() >> 4))
            overflow = true;
        value = (value << 4) | quint64(digit);
    }
    return overflow ? std::numeric_limits<quint64>::max() : value;
}

QColor Color::fromHex(const QString &text)
{
    QString hex = TextBlanks::trimmed(text);
    if (hex.startsWith(u'#'))
        hex.remove(0, 1);
    // Lengths count user-perceived characters, not UTF-16 units.
    QStringList characters = graphemeClusters(hex);
    if (characters.size() == 3) {
        QString doubled;
        for (const QString &c : characters)
            doubled += c + c;
        hex = doubled;
        characters = graphemeClusters(hex);
    }

    const quint64 value = leadingHexValue(hex);
    const auto byte = [value](int shift) { return int((value >> shift) & 0xff); };
    if (characters.size() == 8)
        return QColor::fromRgb(byte(24), byte(16), byte(8), byte(0));
    return QColor::fromRgb(byte(16), byte(8), byte(0), 255);
}

std::optional<QColor> Color::fromName(const QString &word)
{
    // The standard system colours these specs were designed against.
    struct Named
    {
        const char16_t *word;
        QRgb rgba;
    };
    static constexpr Named names[] = {
        {u"red", qRgb(0xff, 0x3b, 0x30)},    {u"green", qRgb(0x34, 0xc7, 0x59)},
        {u"blue", qRgb(0x00, 0x7a, 0xff)},   {u"orange", qRgb(0xff, 0x95, 0x00)},
        {u"yellow", qRgb(0xff, 0xcc, 0x00)}, {u"purple", qRgb(0xaf, 0x52, 0xde)},
        {u"pink", qRgb(0xff, 0x2d, 0x55)},   {u"gray", qRgb(0x8e, 0x8e, 0x93)},
        {u"grey", qRgb(0x8e, 0x8e, 0x93)},   {u"white", qRgb(0xff, 0xff, 0xff)},
        {u"black", qRgb(0x00, 0x00, 0x00)},  {u"clear", qRgba(0x00, 0x00, 0x00, 0x00)},
    };
    for (const Named &named : names) {
        if (word == QStringView(named.word))
            return QColor::fromRgba(named.rgba);
    }
    return std::nullopt;
}

QColor Color::withOpacity(QColor colour, double opacity)
{
    colour.setAlphaF(opacity);
    return colour;
}

QString Color::hexString(const QColor &colour)
{
    const QColor rgb = colour.isValid() ? colour.toRgb() : QColor(Qt::black);
    const QRgba64 wide = rgb.isValid() ? rgb.rgba64() : QRgba64::fromRgba(0, 0, 0, 255);
    // Integer arithmetic on the 16-bit components truncates exactly: 0.999 -> 254.
    const auto component = [](quint16 v) { return uint(v) * 255u / 65535u; };
    return QString::asprintf("#%02X%02X%02X", component(wide.red()), component(wide.green()), component(wide.blue()));
}
