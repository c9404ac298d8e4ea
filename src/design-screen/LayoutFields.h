#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QString>

#include <optional>

// What the layout section's size and position fields show and store. Sizes
// are positive whole points and are written on every keystroke; anything
// else typed removes the size (automatic). Positions are whole points of any
// sign, read in the user's locale when the field commits. A stored number
// without a 64-bit whole form shows as empty and is never written back.
class LayoutFields
{
public:
    // The stored size's whole part, truncated toward zero; empty when the
    // value is no number or has no 64-bit whole form.
    static QString sizeText(const QJsonValue &value);
    // A size typed into the field: an optional sign and decimal digits only,
    // greater than 0 and within 64 bits; none otherwise.
    static std::optional<qint64> sizeValue(const QString &typed);
    // The props with the typed size stored under `key`, or the key removed.
    static QJsonObject withSizeText(const QJsonObject &props, const QString &key, const QString &typed);

    // The stored position in the user's locale; "0" when absent or no
    // number, empty when it has no 64-bit whole form.
    static QString positionText(const QJsonValue &value, const QLocale &locale);
    // A committed position: a number in `locale`, truncated toward zero;
    // none when it does not parse or does not fit 64 bits.
    static std::optional<qint64> positionValue(const QString &committed, const QLocale &locale);

    static bool hasPosition(const QJsonObject &props);
    static QJsonObject withoutPosition(const QJsonObject &props);

private:
    static std::optional<qint64> wholePart(const QJsonValue &value);
    static std::optional<qint64> wholePart(double value);
};
