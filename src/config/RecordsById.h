#pragma once

#include <QList>
#include <QString>

#include <algorithm>

// The edits the stores of a stored list make to records that carry an `id`.
// Ids are meant to be unique; where a list holds one twice, an edit touches
// the first and a removal every one.
namespace RecordsById {

// The first record with that id; null when there is none.
template<typename Record>
const Record *find(const QList<Record> &records, const QString &id)
{
    const auto same = std::find_if(records.cbegin(), records.cend(), [&](const Record &r) { return r.id == id; });
    return same == records.cend() ? nullptr : &*same;
}

// Replaces the first record with the same id in place, or appends it.
template<typename Record>
void upsert(QList<Record> &records, const Record &record)
{
    const auto same = std::find_if(records.begin(), records.end(), [&](const Record &r) { return r.id == record.id; });
    if (same != records.end())
        *same = record;
    else
        records.append(record);
}

// Applies `change` to the first record with that id; false when there is none.
template<typename Record, typename Change>
bool edit(QList<Record> &records, const QString &id, Change change)
{
    const auto same = std::find_if(records.begin(), records.end(), [&](const Record &r) { return r.id == id; });
    if (same == records.end())
        return false;
    change(*same);
    return true;
}

// Removes every record with that id.
template<typename Record>
void remove(QList<Record> &records, const QString &id)
{
    records.removeIf([&](const Record &r) { return r.id == id; });
}

} // namespace RecordsById
