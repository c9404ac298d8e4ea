#pragma once

#include <QString>

#include <optional>

// The mascot's shown name and the project's Python environments, as the
// conversation model reads them.
class ConversationSettings
{
public:
    // "Owl", "Penguin", "Fox", "Dragon", "Droid"; anything else "Robot".
    static QString avatarStyleDisplayName(const QString &style);

    // The project's active Python environment: the name in
    // <root>/.vantle/active-venv (trimmed) when it is one plain folder name and
    // <root>/<name>/pyvenv.cfg exists; none otherwise.
    static std::optional<QString> activeVenvName(const QString &projectRoot);
    // Activates ".venv" (or the only environment) when none is active; the name
    // it activated, or none.
    static std::optional<QString> activateDefaultVenv(const QString &projectRoot);
};
