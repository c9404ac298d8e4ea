/*
 * Maps to-do statuses to their raw words and back through one table, which parsing, JSON writing
 * and hashing share.
 */
#include "runtime/TodoItem.h"

#include "core/RawValueTable.h"

#include <QHash>

namespace {

// A new Status value needs a row here, or its word will not be recognised.
const RawValueRow<TodoItem::Status> StatusRows[]{
    {TodoItem::Status::pending, "pending"},
    {TodoItem::Status::in_progress, "in_progress"},
    {TodoItem::Status::completed, "completed"},
};

} // namespace

std::optional<TodoItem::Status> TodoItem::statusFromRaw(const QString &raw)
{
    return valueForRaw(StatusRows, raw);
}

QString TodoItem::rawValue(Status status)
{
    return rawValueIn(StatusRows, status);
}

QJsonObject TodoItem::toJson() const
{
    return {{QStringLiteral("content"), content}, {QStringLiteral("status"), rawValue(status)}};
}

size_t qHash(TodoItem::Status status, size_t seed)
{
    return qHash(TodoItem::rawValue(status), seed);
}
