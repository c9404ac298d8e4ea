#pragma once

#include <QString>

#include <optional>

// The canned agent requests of the prompt-kind built-in slash commands.
class SlashPrompts
{
public:
    // The usage line a command answers with when it needs arguments and got
    // none; none when the command may run.
    static std::optional<QString> missingArgumentsUsage(const QString &name, const QString &args);
    // The request sent to the agent: the command's lead-in followed directly
    // by the arguments (for fix, the arguments stand inside the text).
    static QString requestText(const QString &name, const QString &args);
};
