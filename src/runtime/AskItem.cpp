/*
 * Turns one form question into JSON, keeping `id` a number, not text.
 */
#include "runtime/AskItem.h"

#include <QJsonArray>

QJsonObject AskItem::toJson() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("question"), question},
            {QStringLiteral("options"), QJsonArray::fromStringList(options)}};
}
