#pragma once

#include <QString>

#include <optional>

// The settings the conversation model reads, straight from the standard user
// defaults under their "settings." keys.
class ConversationSettings
{
public:
    static bool voiceOnlyOutput();  // "settings.voiceOnlyOutput", false when unset
    static bool speakReplies();     // "settings.speakReplies", false when unset
    static QString voiceSendCode(); // "settings.voiceSendCode", empty when unset
    static QString avatarStyle();   // "settings.avatarStyle"; unknown values read "robot"
    // "Owl", "Penguin", "Fox", "Dragon", "Droid"; anything else "Robot".
    static QString avatarStyleDisplayName(const QString &style);

    // The project's active Python environment: the name in
    // <root>/.vantle/active-venv (trimmed) when it is one plain folder name and
    // <root>/<name>/pyvenv.cfg exists; none otherwise.
    static std::optional<QString> activeVenvName(const QString &projectRoot);
};
