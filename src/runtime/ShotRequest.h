#pragma once

#include <QString>

#include <optional>

// The agent asks for a rendering of a page of the project (or for a script's
// result in that page).
struct ShotRequest
{
    QString id;
    QString html = QStringLiteral("index.html"); // relative to the project root
    static constexpr int MaxShotSide = 4096;

    double width = 390;
    double height = 844;
    std::optional<QString> js;

    friend bool operator==(const ShotRequest &, const ShotRequest &) = default;
};
