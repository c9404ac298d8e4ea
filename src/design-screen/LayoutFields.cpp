/*
 * Converts between the size and position values held in a node's JSON props and the text shown in
 * their input fields. Stored numbers and committed positions go through wholePart, which cuts
 * toward zero and gives nothing outside 64 bits, while sizeValue parses its digits straight to an
 * integer. The functions are static and work on their arguments, so storing a result is up to the
 * caller.
 */
#include "design-screen/LayoutFields.h"

#include "core/TextBlanks.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

std::optional<qint64> LayoutFields::wholePart(double value)
{
    // 2^63 is exact as a double; every double below it truncates into 64 bits.
    constexpr double Limit = 9223372036854775808.0;
    if (!std::isfinite(value) || value >= Limit || value < -Limit)
        return std::nullopt;
    return static_cast<qint64>(std::trunc(value));
}

std::optional<qint64> LayoutFields::wholePart(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // An integer is read exactly, where a double would round 9007199254740993. What toInteger
    // turns down, such as 2.7, goes on to the double overload, which gives 2. So does a stored
    // integer equal to the marker, and it comes back unchanged, as -2^63 is exact as a double.
    constexpr qint64 NotWhole = std::numeric_limits<qint64>::min();
    const qint64 whole = value.toInteger(NotWhole);
    if (whole != NotWhole)
        return whole;
    return wholePart(value.toDouble());
}

QString LayoutFields::sizeText(const QJsonValue &value)
{
    const auto whole = wholePart(value);
    return whole ? QString::number(*whole) : QString();
}

std::optional<qint64> LayoutFields::sizeValue(const QString &typed)
{
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = TextBlanks::trimmedSpacesAndTabs(typed);
    if (!wholeNumber.match(text).hasMatch())
        return std::nullopt;
    bool fits = false;
    const qint64 number = text.toLongLong(&fits, 10);
    // "0" and "-5" pass the pattern, so the range is tested here; digits past 64 bits leave fits
    // false.
    if (!fits || number <= 0)
        return std::nullopt;
    return number;
}

QJsonObject LayoutFields::withSizeText(const QJsonObject &props, const QString &key, const QString &typed)
{
    QJsonObject changed = props;
    if (const auto size = sizeValue(typed))
        changed.insert(key, *size);
    else
        changed.remove(key);
    return changed;
}

QString LayoutFields::positionText(const QJsonValue &value, const QLocale &locale)
{
    if (!value.isDouble())
        return locale.toString(0);
    const auto whole = wholePart(value);
    if (!whole)
        return QString();
    const double number = value.toDouble();
    // A whole number prints from the integer, not the double, so large values keep their digits;
    // 2.5 falls through and shows its fraction.
    if (number == std::trunc(number))
        return locale.toString(*whole);
    return locale.toString(number, 'f', QLocale::FloatingPointShortest);
}

std::optional<qint64> LayoutFields::positionValue(const QString &committed, const QLocale &locale)
{
    bool parsed = false;
    const double number = locale.toDouble(TextBlanks::trimmed(committed), &parsed);
    if (!parsed)
        return std::nullopt;
    return wholePart(number);
}

bool LayoutFields::hasPosition(const QJsonObject &props)
{
    return props.contains(QLatin1String("x")) || props.contains(QLatin1String("y"));
}

QJsonObject LayoutFields::withoutPosition(const QJsonObject &props)
{
    QJsonObject changed = props;
    changed.remove(QLatin1String("x"));
    changed.remove(QLatin1String("y"));
    return changed;
}
