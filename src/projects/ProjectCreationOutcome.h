#pragma once

#include <QString>

#include <optional>

// The runtime's answer to a project creation: its one "@@NEWPROJECT@@ " line.
struct ProjectCreationOutcome
{
    static constexpr auto Marker = "@@NEWPROJECT@@ ";

    bool ok = false;
    QString message;
    QString dir; // "" when nothing was created

    bool operator==(const ProjectCreationOutcome &) const = default;

    // The last line that begins with the marker, the rest decoded as an
    // object with "ok", "message" and "dir" of their types; none otherwise.
    static std::optional<ProjectCreationOutcome> parse(const QString &printed);
};
