/*
 * Reads and changes lists of objects stored under a key of an element's props. The changing
 * methods work on copies and return whole new props, so the caller's props stay as they were. They
 * share one check, objectList, which accepts a list of objects or nothing.
 */
#include "design-screen/SpecItemList.h"

#include <algorithm>

std::optional<QJsonArray> SpecItemList::objectList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray list = value.toArray();
    // An empty list passes, so it counts as a valid list without items.
    if (!std::all_of(list.begin(), list.end(), [](const QJsonValue &entry) { return entry.isObject(); }))
        return std::nullopt;
    return list;
}

QList<QJsonObject> SpecItemList::items(const QJsonObject &props, const QString &key)
{
    QList<QJsonObject> objects;
    if (const auto list = objectList(props.value(key)))
        for (const QJsonValue &entry : *list)
            objects.append(entry.toObject());
    return objects;
}

std::optional<QJsonObject> SpecItemList::withItemField(const QJsonObject &props, const QString &key, qsizetype index,
                                                       const QString &field, const QJsonValue &value)
{
    auto list = objectList(props.value(key));
    // The index may come from an older state of the list, so a stale one gives no result instead
    // of a write.
    if (!list || index < 0 || index >= list->size())
        return std::nullopt;
    // This is a copy, so the changed item has to be put back into the list.
    QJsonObject item = list->at(index).toObject();
    item.insert(field, value);
    list->replace(index, item);
    QJsonObject changed = props;
    changed.insert(key, *list);
    return changed;
}

std::optional<QJsonObject> SpecItemList::withoutItem(const QJsonObject &props, const QString &key, qsizetype index)
{
    auto list = objectList(props.value(key));
    if (!list || index < 0 || index >= list->size())
        return std::nullopt;
    list->removeAt(index);
    QJsonObject changed = props;
    changed.insert(key, *list);
    return changed;
}

QJsonObject SpecItemList::withNewItem(const QJsonObject &props, const QString &key)
{
    // A missing or unfit value starts a new list, so unlike the other changes this one cannot
    // fail.
    QJsonArray list = objectList(props.value(key)).value_or(QJsonArray());
    list.append(QJsonObject{{QStringLiteral("label"), QLatin1String(NewItemLabel)},
                            {QStringLiteral("icon"), QLatin1String(NewItemIcon)}});
    QJsonObject changed = props;
    changed.insert(key, list);
    return changed;
}

QString SpecItemList::label(const QJsonObject &item)
{
    // A label that is no JSON string, such as the number 5, reads as empty.
    return item.value(QLatin1String("label")).toString();
}

QString SpecItemList::icon(const QJsonObject &item)
{
    return item.value(QLatin1String("icon")).toString();
}

bool SpecItemList::isDestructive(const QJsonObject &item)
{
    // Only JSON true counts: the string "true" gives false.
    return item.value(QLatin1String("destructive")).toBool(false);
}
