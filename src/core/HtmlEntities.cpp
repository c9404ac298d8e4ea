#include "core/HtmlEntities.h"

#include <optional>

namespace {

// Longer than any reference we decode ("&#x10FFFF;").
constexpr qsizetype MaxReferenceLength = 10;

std::optional<char32_t> numericScalar(QStringView digits)
{
    bool ok = false;
    const bool hex = digits.startsWith(u'x') || digits.startsWith(u'X');
    const QStringView number = hex ? digits.mid(1) : digits;
    // toUInt would also take a sign or blanks.
    for (QChar c : number) {
        const char16_t u = c.unicode();
        const bool digit = u >= u'0' && u <= u'9';
        const bool hexLetter = (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!digit && !(hex && hexLetter))
            return std::nullopt;
    }
    const uint value = number.toUInt(&ok, hex ? 16 : 10);
    if (!ok || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return char32_t(value);
}

// The text a reference (without "&" and ";") stands for.
std::optional<QString> referenceText(QStringView name)
{
    static const std::pair<const char16_t *, const char16_t *> named[] = {
        {u"amp", u"&"}, {u"lt", u"<"}, {u"gt", u">"}, {u"quot", u"\""}, {u"apos", u"'"}, {u"nbsp", u" "},
    };
    for (const auto &[entity, text] : named) {
        if (name == QStringView(entity))
            return QString::fromUtf16(text);
    }
    if (name.startsWith(u'#')) {
        if (const std::optional<char32_t> scalar = numericScalar(name.mid(1)))
            return QString::fromUcs4(&*scalar, 1);
    }
    return std::nullopt;
}

} // namespace

namespace HtmlEntities {

QString decoded(const QString &text)
{
    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    for (qsizetype amp = text.indexOf(u'&'); amp >= 0; amp = text.indexOf(u'&', amp + 1)) {
        const qsizetype semicolon = text.indexOf(u';', amp + 1);
        if (semicolon < 0)
            break;
        if (semicolon - amp > MaxReferenceLength)
            continue;
        const std::optional<QString> replacement = referenceText(QStringView(text).mid(amp + 1, semicolon - amp - 1));
        if (!replacement)
            continue;
        result += QStringView(text).mid(copied, amp - copied);
        result += *replacement;
        copied = semicolon + 1;
        amp = semicolon;
    }
    result += QStringView(text).mid(copied);
    return result;
}

QString escaped(const QString &text)
{
    QString result = text;
    result.replace(u'&', QStringLiteral("&amp;"));
    result.replace(u'<', QStringLiteral("&lt;"));
    result.replace(u'>', QStringLiteral("&gt;"));
    return result;
}

} // namespace HtmlEntities
