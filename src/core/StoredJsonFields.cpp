/*
 * Looks a key up in a JSON object and hands its value out only when the type fits. The readers
 * that fill a field count a missing or null key as success and a wrong type as failure, and they
 * write the field only after every check has passed. The two that return an optional signal
 * failure with none instead.
 */
#include "core/StoredJsonFields.h"

#include <QJsonValue>

#include <cmath>

namespace StoredJsonFields {

namespace {

bool absent(const QJsonValue &value)
{
    // QJsonObject::value() gives undefined for a missing key, while a stored null is a value of
    // its own.
    return value.isUndefined() || value.isNull();
}

} // namespace

bool isAbsent(const QJsonObject &object, const char *key)
{
    return absent(object.value(QLatin1String(key)));
}

bool readText(const QJsonObject &object, const char *key, QString &field)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (absent(value))
        return true;
    if (!value.isString())
        return false;
    field = value.toString();
    return true;
}

bool readFlag(const QJsonObject &object, const char *key, bool &field)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (absent(value))
        return true;
    if (!value.isBool())
        return false;
    field = value.toBool();
    return true;
}

bool readInteger(const QJsonObject &object, const char *key, qint64 &field)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (absent(value))
        return true;
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // 2^63 is about 9.223e18, so the 9.2e18 bounds keep the cast below in range; 3.0 passes, 3.5
    // fails the trunc test.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -9.2e18 || number > 9.2e18)
        return false;
    field = qint64(number);
    return true;
}

std::optional<QString> textOr(const QJsonObject &object, const QString &key, const QString &fallback)
{
    const QJsonValue value = object.value(key);
    if (absent(value))
        return fallback;
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QString> requiredText(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Missing and null values are not strings either, so this one test covers them too.
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace StoredJsonFields
