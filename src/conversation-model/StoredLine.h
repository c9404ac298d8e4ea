#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One transcript line as a saved conversation keeps it.
struct StoredLine
{
    QString text;
    QString style; // "plain", "prompt", "info" or "error"
    std::optional<QString> html;

    friend bool operator==(const StoredLine &, const StoredLine &) = default;
};
