#pragma once

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

// One value of an enumeration with the word it is stored and passed as.
template<typename E>
struct RawValueRow
{
    E value;
    const char *raw;
};

// The word for `value` in `rows`; empty for a value the table lacks.
template<typename E, std::size_t N>
QString rawValueIn(const RawValueRow<E> (&rows)[N], E value)
{
    for (const RawValueRow<E> &row : rows) {
        if (row.value == value)
            return QString::fromLatin1(row.raw);
    }
    return {};
}

// Exact, case-sensitive match; nothing for any other text.
template<typename E, std::size_t N>
std::optional<E> valueForRaw(const RawValueRow<E> (&rows)[N], const QString &raw)
{
    for (const RawValueRow<E> &row : rows) {
        if (raw == QLatin1String(row.raw))
            return row.value;
    }
    return std::nullopt;
}

// The table's values in its order.
template<typename E, std::size_t N>
QList<E> valuesIn(const RawValueRow<E> (&rows)[N])
{
    QList<E> values;
    values.reserve(N);
    for (const RawValueRow<E> &row : rows)
        values.append(row.value);
    return values;
}
