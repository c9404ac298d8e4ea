#pragma once

#include <QString>

#include <optional>

// What the conversation model reads of the settings store and the project's
// Python environments.
class ConversationSettings
{
public:
    static bool voiceOnlyOutput(); // "settings.voiceOnlyOutput", false when unset
    static bool speakReplies(); // "settings.speakReplies", false when unset
    static QString voiceSendCode(); // "settings.voiceSendCode", empty when unset
    static QString avatarStyle(); // "settings.avatarStyle"; unknown values read "robot"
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
