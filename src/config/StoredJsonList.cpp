/*
 * Loads and stores one JSON array as compact bytes under a key of the scoped defaults. A read
 * remembers the raw value it found; when that value does not parse as an array, or the caller asks
 * for it, the value is marked, and the next write copies it to the set-aside key before it
 * overwrites the list. The mark lives in the object, so a read and the write that follows it must
 * go through the same instance.
 */
#include "config/StoredJsonList.h"

#include "config/AccountScope.h"
#include "core/AppLog.h"
#include "platform/UserDefaults.h"

#include <QJsonDocument>

StoredJsonList::StoredJsonList(Keys keys, const char *what)
    : m_keys(keys)
    , m_what(what)
{
}

std::optional<QJsonArray> StoredJsonList::parse(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array();
}

QByteArray StoredJsonList::compact(const QJsonArray &entries)
{
    return QJsonDocument(entries).toJson(QJsonDocument::Compact);
}

QJsonArray StoredJsonList::read()
{
    // A new read drops the mark of an earlier one, so that a later write sets aside what this read
    // found and not an older value.
    m_unreadableValue.reset();
    m_lastRead = scopedDefaults().value(QString::fromLatin1(m_keys.list));
    if (!m_lastRead.isValid())
        return {};
    const std::optional<QJsonArray> entries = parse(m_lastRead.toByteArray());
    if (!entries)
        setAsideBeforeNextWrite();
    return entries.value_or(QJsonArray());
}

void StoredJsonList::setAsideBeforeNextWrite()
{
    if (m_keys.setAside)
        m_unreadableValue = m_lastRead;
}

void StoredJsonList::write(const QJsonArray &entries)
{
    UserDefaults &suite = scopedDefaults();
    if (m_unreadableValue) {
        suite.setValue(QString::fromLatin1(m_keys.setAside), *m_unreadableValue);
        m_unreadableValue.reset();
        appLog(QStringLiteral("%1: the stored list could not be read; its bytes are kept under \"%2\".")
                   .arg(QString::fromLatin1(m_what), QString::fromLatin1(m_keys.setAside)));
    }
    suite.setValue(QString::fromLatin1(m_keys.list), compact(entries));
}

void StoredJsonList::logUnreadableEntries(qsizetype count) const
{
    if (count > 0)
        appLog(QStringLiteral("%1: %2 stored entries could not be read; they are kept as stored.")
                   .arg(QString::fromLatin1(m_what))
                   .arg(count));
}
