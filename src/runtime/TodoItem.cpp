#include "runtime/TodoItem.h"

#include <QHash>

std::optional<TodoItem::Status> TodoItem::statusFromRaw(const QString &raw)
{
    if (raw == QLatin1String("pending"))
        return Status::pending;
    if (raw == QLatin1String("in_progress"))
        return Status::in_progress;
    if (raw == QLatin1String("completed"))
        return Status::completed;
    return std::nullopt;
}

QString TodoItem::rawValue(Status status)
{
    switch (status) {
    case Status::pending:
        return QStringLiteral("pending");
    case Status::in_progress:
        return QStringLiteral("in_progress");
    case Status::completed:
        return QStringLiteral("completed");
    }
    return QStringLiteral("pending");
}

QJsonObject TodoItem::toJson() const
{
    return {{QStringLiteral("content"), content}, {QStringLiteral("status"), rawValue(status)}};
}

size_t qHash(TodoItem::Status status, size_t seed)
{
    return qHash(TodoItem::rawValue(status), seed);
}
