#pragma once

#include "config/StoredJsonList.h"

#include <QList>

#include <optional>

// What a stored list does with an entry it cannot read.
enum class UnreadableEntry {
    // Skipped at load and written back, as it was, after the readable ones.
    keptAsStored,
    // Spoils the whole list: it loads empty and is set aside before a save.
    spoilsTheList,
};

// A list of records kept as one JSON array in the account scope's defaults
// (see StoredJsonList), read and written whole. `Record` has
// `static std::optional<Record> fromJson(const QJsonObject &)` and
// `QJsonObject toJson() const`; an entry that is no object is unreadable.
template<typename Record>
class StoredList
{
public:
    struct Decoded
    {
        QList<Record> records;
        QJsonArray unreadable;
    };

    StoredList(StoredJsonList::Keys keys, const char *what, UnreadableEntry policy = UnreadableEntry::keptAsStored)
        : m_storage(keys, what)
        , m_policy(policy)
    {
    }

    QList<Record> load()
    {
        std::optional<Decoded> decoded = decodeEntries(m_storage.read(), m_policy);
        if (!decoded)
            m_storage.setAsideBeforeNextWrite();
        m_unreadable = decoded ? decoded->unreadable : QJsonArray();
        m_storage.logUnreadableEntries(m_unreadable.size());
        return decoded ? decoded->records : QList<Record>();
    }

    // The records, then the unreadable entries of the last load.
    void save(const QList<Record> &records) { m_storage.write(encodeEntries(records, m_unreadable)); }

    // The stored form of a list.
    static QByteArray encode(const QList<Record> &records, const QJsonArray &unreadable = {})
    {
        return StoredJsonList::compact(encodeEntries(records, unreadable));
    }
    // None when the bytes are no JSON array, or hold an unreadable entry of a
    // list that it spoils.
    static std::optional<Decoded> decode(const QByteArray &bytes, UnreadableEntry policy)
    {
        const std::optional<QJsonArray> entries = StoredJsonList::parse(bytes);
        return entries ? decodeEntries(*entries, policy) : std::nullopt;
    }

private:
    static std::optional<Decoded> decodeEntries(const QJsonArray &entries, UnreadableEntry policy)
    {
        Decoded decoded;
        for (const QJsonValue &entry : entries) {
            const std::optional<Record> record = entry.isObject() ? Record::fromJson(entry.toObject()) : std::nullopt;
            if (record)
                decoded.records.append(*record);
            else if (policy == UnreadableEntry::spoilsTheList)
                return std::nullopt;
            else
                decoded.unreadable.append(entry);
        }
        return decoded;
    }

    static QJsonArray encodeEntries(const QList<Record> &records, const QJsonArray &unreadable)
    {
        QJsonArray entries;
        for (const Record &record : records)
            entries.append(record.toJson());
        for (const QJsonValue &entry : unreadable)
            entries.append(entry);
        return entries;
    }

    StoredJsonList m_storage;
    UnreadableEntry m_policy;
    QJsonArray m_unreadable;
};
