#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

// The agent runtime asks before a risky tool step and waits for allow or deny.
struct ApprovalRequest
{
    QString id;
    QString name;
    std::optional<QString> path;
    std::optional<QString> note;
    std::optional<QString> subdir;
    std::optional<QString> cmd;
    // A text was longer than its file may give and holds only its start:
    // the step cannot be seen whole.
    bool truncated = false;

    friend bool operator==(const ApprovalRequest &, const ApprovalRequest &) = default;
    QJsonObject toJson() const;
};

Q_DECLARE_METATYPE(ApprovalRequest)
