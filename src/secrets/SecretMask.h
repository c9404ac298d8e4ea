#pragma once

#include <QString>

// Hides secrets that a user may type into a console line before the line is
// echoed, saved with the conversation or logged: the key of "agent setup
// <provider> <key>" (also typed after "plan" or with no command word), the
// password of "remote login" and the token of "remote connect", values
// of NAME=value words whose name speaks of a key, token, secret or password,
// bearer values and well-known API key and token shapes. The line sent to the interpreter is never masked.
class SecretMask
{
public:
    static constexpr auto Mask = "••••••••";

    static QString maskConsoleLine(const QString &line);
    // True for a line that configures a provider with its key.
    static bool isSetupLine(const QString &line);
};
