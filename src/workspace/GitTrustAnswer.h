#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The user's answer for one project folder, as stored.
struct GitTrustAnswer
{
    // The folder's canonical path.
    QString folder;
    bool trusted = false;

    friend bool operator==(const GitTrustAnswer &, const GitTrustAnswer &) = default;

    QJsonObject toJson() const;
    // None without a folder or with a key of the wrong type.
    static std::optional<GitTrustAnswer> fromJson(const QJsonObject &object);
};
