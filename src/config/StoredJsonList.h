#pragma once

#include <QJsonArray>
#include <QString>
#include <QVariant>

#include <optional>

// The untyped half of a StoredList: one JSON array kept as compact bytes under
// one key of the account scope's defaults, looked up anew at every read and
// write so that it follows the scope. A stored value that is no JSON array
// reads as empty; before the next write replaces it, it is kept as it was
// under the set-aside key (without one it is simply replaced).
class StoredJsonList
{
public:
    struct Keys
    {
        const char *list;
        const char *setAside = nullptr;
    };

    // `what` names the list in log lines ("SSH hosts").
    StoredJsonList(Keys keys, const char *what);

    // The stored entries: empty when nothing is stored or the value is no array.
    QJsonArray read();
    // The value read last is kept aside before the next write (a list whose
    // entries are all or nothing calls this for one bad entry).
    void setAsideBeforeNextWrite();
    void write(const QJsonArray &entries);
    void logUnreadableEntries(qsizetype count) const;

    // None when the bytes are not a JSON array.
    static std::optional<QJsonArray> parse(const QByteArray &bytes);
    static QByteArray compact(const QJsonArray &entries);

private:
    Keys m_keys;
    const char *m_what;
    // What a read found that is no list, until a write has kept it aside.
    std::optional<QVariant> m_unreadableValue;
    QVariant m_lastRead;
};
