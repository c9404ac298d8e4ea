#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The item lists of menus and context menus as the inspector edits them: a
// prop holding a list of objects, of which each editor reads and writes
// "label", "icon" and "destructive" and keeps every other field ("action").
// Each change starts from the props as they are now and gives the whole new
// props, or none when the write no longer fits what is stored.
class SpecItemList
{
public:
    static constexpr auto NewItemLabel = "New Item";
    static constexpr auto NewItemIcon = "circle";

    // The objects under `key`; empty unless the value is a list of objects only.
    static QList<QJsonObject> items(const QJsonObject &props, const QString &key);

    // Field `field` of item `index` set to `value`.
    static std::optional<QJsonObject> withItemField(const QJsonObject &props, const QString &key, qsizetype index,
                                                    const QString &field, const QJsonValue &value);
    // Item `index` removed.
    static std::optional<QJsonObject> withoutItem(const QJsonObject &props, const QString &key, qsizetype index);
    // A new item appended; a value that is no list of objects is replaced.
    static QJsonObject withNewItem(const QJsonObject &props, const QString &key);

    // The three edited fields as the rows show them.
    static QString label(const QJsonObject &item);
    static QString icon(const QJsonObject &item);
    static bool isDestructive(const QJsonObject &item);

private:
    static std::optional<QJsonArray> objectList(const QJsonValue &value);
};
