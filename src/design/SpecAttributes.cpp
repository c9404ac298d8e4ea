/*
 * Turns loosely typed JSON attribute values into numbers, lists, colours and enum values, giving
 * none or a default where a value doesn't fit. Numbers go through specNumber, which hands text to
 * a strict C-locale parser; length and specNumberList narrow what it lets through. The alignment,
 * font and weight readers share one table lookup, fromWords, whose tables leave out the default
 * word because the fallback covers it. The inputs stay unchanged; what lasts between calls is the
 * locale and the word tables, each built on first use and kept.
 */
#include "design/SpecAttributes.h"

#include "design/SpecNode.h"
#include "design/SpecState.h"
#include "theme/Color.h"

#include <QJsonArray>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {
// The C locale, made once; the program's own locale may use a decimal comma.
locale_t cLocale()
{
    // The handle is kept for the rest of the run, so strtod_l can borrow it on each call without
    // anyone freeing it.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

std::optional<double> numberFromText(const QString &text)
{
    // strtod_l skips leading white space, so " 5" would pass if it weren't refused here. The empty
    // test must come first, since front() needs at least one character.
    if (text.isEmpty() || QStringLiteral(" \t\n\v\f\r").contains(text.front()))
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    if (bytes.contains('\0'))
        return std::nullopt;
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale());
    // The number has to reach the last byte: "12" gives 12, while "12px" stops after two of four
    // bytes and gives none. Too large a number such as "1e999" parses as infinity and is returned.
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

QString lowerText(const QJsonValue &value, const QString &fallback)
{
    // The fallback is returned as it stands, so callers pass it in lower case already.
    return value.isString() ? value.toString().toLower() : fallback;
}

// The result of the first word equal to the value's lower-cased text.
template<typename Result>
Result fromWords(const QJsonValue &value, const QList<std::pair<QString, Result>> &words, const QString &defaultWord,
                 Result fallback)
{
    // A value that isn't text is treated as the default word. When the table lacks that word, the
    // loop finds nothing and the fallback is returned, just as for an unknown word.
    const QString word = lowerText(value, defaultWord);
    for (const auto &[name, result] : words) {
        if (name == word)
            return result;
    }
    return fallback;
}
} // namespace

std::optional<double> specNumber(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QJsonValue::String:
        return numberFromText(value.toString());
    // Null, undefined, arrays and objects have no number.
    default:
        return std::nullopt;
    }
}

std::optional<double> SpecAttributes::length(const QJsonValue &value)
{
    const auto result = specNumber(value);
    // specNumber lets infinity and NaN through, so they are stopped here: "1e999" and -4 give
    // none, 0 is kept.
    if (!result || !std::isfinite(*result) || *result < 0)
        return std::nullopt;
    return result;
}

QList<double> specNumberList(const QJsonValue &value)
{
    QList<double> result;
    for (const QJsonValue &entry : value.toArray()) {
        // Text is skipped even when specNumber could parse it: [4, "8", true] gives 4 and 1. The
        // two accepted types always yield a value, so the result is dereferenced untested.
        if (entry.isDouble() || entry.isBool())
            result.append(*specNumber(entry));
    }
    return result;
}

std::optional<QList<QColor>> specColorList(const QJsonValue &value)
{
    const QJsonArray array = value.toArray();
    if (!value.isArray() || array.isEmpty())
        return std::nullopt;
    QList<QColor> colors;
    for (const QJsonValue &entry : array) {
        // One entry that isn't text discards the whole list, so the caller never gets a partial
        // one.
        if (!entry.isString())
            return std::nullopt;
        // Entries go straight to the hex reader; colour words are not looked up here as specColor
        // does.
        colors.append(Color::fromHex(entry.toString()));
    }
    return colors;
}

std::optional<QColor> specColor(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString lower = value.toString().toLower();
    // Words are tried before hex. Text that is neither a known word nor "#"-led must not reach
    // fromHex, so that it gives none and the caller can choose its own default.
    if (const auto named = Color::fromName(lower))
        return named;
    if (lower.startsWith(QLatin1Char('#')))
        return Color::fromHex(lower);
    return std::nullopt;
}

std::optional<QString> SpecAttributes::text(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

SpecHorizontalAlignment SpecAttributes::horizontalAlignmentFor(const QJsonValue &value)
{
    static const QList<std::pair<QString, SpecHorizontalAlignment>> words = {
        {QStringLiteral("center"), SpecHorizontalAlignment::center},
        {QStringLiteral("trailing"), SpecHorizontalAlignment::trailing},
    };
    // "Center" gives center; "left", a number or a missing value gives leading.
    return fromWords(value, words, QStringLiteral("leading"), SpecHorizontalAlignment::leading);
}

SpecVerticalAlignment SpecAttributes::verticalAlignmentFor(const QJsonValue &value)
{
    static const QList<std::pair<QString, SpecVerticalAlignment>> words = {
        {QStringLiteral("top"), SpecVerticalAlignment::top},
        {QStringLiteral("bottom"), SpecVerticalAlignment::bottom},
    };
    // Unlike the horizontal reader, this one falls back to center.
    return fromWords(value, words, QStringLiteral("center"), SpecVerticalAlignment::center);
}

SpecHorizontalAlignment SpecAttributes::textAlignmentFor(const QJsonValue &value)
{
    return horizontalAlignmentFor(value);
}

SpecTextStyle SpecAttributes::fontFor(const QJsonValue &value)
{
    // Keys must be lower case, because the value is lower-cased before the comparison:
    // "largeTitle" is found as "largetitle".
    static const QList<std::pair<QString, SpecTextStyle>> words = {
        {QStringLiteral("largetitle"), SpecTextStyle::largeTitle},
        {QStringLiteral("title"), SpecTextStyle::title},
        {QStringLiteral("title2"), SpecTextStyle::title2},
        {QStringLiteral("title3"), SpecTextStyle::title3},
        {QStringLiteral("headline"), SpecTextStyle::headline},
        {QStringLiteral("subheadline"), SpecTextStyle::subheadline},
        {QStringLiteral("callout"), SpecTextStyle::callout},
        {QStringLiteral("caption"), SpecTextStyle::caption},
        {QStringLiteral("caption2"), SpecTextStyle::caption2},
        {QStringLiteral("footnote"), SpecTextStyle::footnote},
    };
    return fromWords(value, words, QStringLiteral("body"), SpecTextStyle::body);
}

SpecFontWeight SpecAttributes::weightFor(const QJsonValue &value)
{
    static const QList<std::pair<QString, SpecFontWeight>> words = {
        {QStringLiteral("bold"), SpecFontWeight::bold},
        {QStringLiteral("semibold"), SpecFontWeight::semibold},
        {QStringLiteral("medium"), SpecFontWeight::medium},
        {QStringLiteral("light"), SpecFontWeight::light},
        {QStringLiteral("heavy"), SpecFontWeight::heavy},
    };
    // A JSON number such as 700 isn't text, so it gives regular.
    return fromWords(value, words, QStringLiteral("regular"), SpecFontWeight::regular);
}

bool SpecAttributes::isEnabled(const SpecNode &node, const SpecState &state)
{
    const QJsonValue condition = node.props().value(QLatin1String("enabledWhen"));
    if (!condition.isString() || condition.toString().isEmpty())
        return true;
    QString key = condition.toString();
    // One "!" is taken off: "!busy" looks up "busy" and enables the node while that is off.
    const bool negated = key.startsWith(QLatin1Char('!'));
    if (negated)
        key.remove(0, 1);
    const bool on = state.boolValue(key);
    return negated ? !on : on;
}
