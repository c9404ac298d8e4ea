#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Readers for the fields of records we stored ourselves as JSON. A missing or
// null key leaves the field as it is; a value of another type fails, so the
// caller can set the whole record aside instead of reading half of it.
namespace StoredJsonFields {

bool readText(const QJsonObject &object, const char *key, QString &field);
bool readFlag(const QJsonObject &object, const char *key, bool &field);
// A whole number that fits a signed 64-bit integer; fractions and huge values
// are of the wrong type.
bool readInteger(const QJsonObject &object, const char *key, qint64 &field);

// The text under `key`, `fallback` when it is missing or null, none when it is no text.
std::optional<QString> textOr(const QJsonObject &object, const QString &key, const QString &fallback);

// The text under `key`; none when it is missing or no text.
std::optional<QString> requiredText(const QJsonObject &object, const char *key);

} // namespace StoredJsonFields
