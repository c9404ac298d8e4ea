#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// One entry of the agent's to-do list, kept and shown by position.
struct TodoItem
{
    enum class Status { pending, in_progress, completed };

    QString content;
    Status status = Status::pending;

    // The exact raw words "pending", "in_progress", "completed"; anything else is none.
    static std::optional<Status> statusFromRaw(const QString &raw);
    static QString rawValue(Status status);

    friend bool operator==(const TodoItem &, const TodoItem &) = default;
    QJsonObject toJson() const;
};

// A status hashes like its raw string.
size_t qHash(TodoItem::Status status, size_t seed = 0);

Q_DECLARE_METATYPE(TodoItem)
