/*
 * Writes a question and its form as one JSON object; for a single question `items` is still there,
 * as an empty array.
 */
#include "runtime/AskRequest.h"

#include <QJsonArray>

QJsonObject AskRequest::toJson() const
{
    QJsonArray itemArray;
    for (const AskItem &item : items)
        itemArray.append(item.toJson());
    return {{QStringLiteral("id"), id},
            {QStringLiteral("question"), question},
            {QStringLiteral("options"), QJsonArray::fromStringList(options)},
            {QStringLiteral("items"), itemArray}};
}
