#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>
#include <span>
#include <type_traits>
#include <variant>

// Readers for the fields of records we stored ourselves as JSON. A missing or
// null key leaves the field as it is; a value of another type fails, so the
// caller can set the whole record aside instead of reading half of it.
namespace StoredJsonFields {

// True when `key` is missing or null: a reader leaves its field as it is.
bool isAbsent(const QJsonObject &object, const char *key);

bool readText(const QJsonObject &object, const char *key, QString &field);
bool readFlag(const QJsonObject &object, const char *key, bool &field);
// A whole number that fits a signed 64-bit integer; fractions and huge values
// are of the wrong type.
bool readInteger(const QJsonObject &object, const char *key, qint64 &field);

// The text under `key`, `fallback` when it is missing or null, none when it is no text.
std::optional<QString> textOr(const QJsonObject &object, const QString &key, const QString &fallback);

// The text under `key`; none when it is missing or no text.
std::optional<QString> requiredText(const QJsonObject &object, const char *key);

// One field of a record kept as JSON: its key and the member it lives in.
// A record lists its fields once and both directions read the same list.
template<typename Record>
struct Field
{
    const char *key;
    std::variant<QString Record::*, bool Record::*, qint64 Record::*> member;
};

// Every field under its key; whole numbers are written as JSON numbers.
template<typename Record>
QJsonObject write(const Record &record, std::span<const Field<Record>> fields)
{
    QJsonObject object;
    for (const Field<Record> &field : fields) {
        std::visit(
            [&](auto member) {
                const auto &value = record.*member;
                if constexpr (std::is_same_v<std::decay_t<decltype(value)>, qint64>)
                    object.insert(QLatin1String(field.key), double(value));
                else
                    object.insert(QLatin1String(field.key), value);
            },
            field.member);
    }
    return object;
}

// Reads every field into `record` with the readers above: false at the
// first value of another type.
template<typename Record>
bool read(const QJsonObject &object, std::span<const Field<Record>> fields, Record &record)
{
    for (const Field<Record> &field : fields) {
        const bool readable = std::visit(
            [&](auto member) {
                auto &value = record.*member;
                using Value = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, QString>)
                    return readText(object, field.key, value);
                else if constexpr (std::is_same_v<Value, bool>)
                    return readFlag(object, field.key, value);
                else
                    return readInteger(object, field.key, value);
            },
            field.member);
        if (!readable)
            return false;
    }
    return true;
}

} // namespace StoredJsonFields
