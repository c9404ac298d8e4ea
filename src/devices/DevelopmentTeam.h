#pragma once

#include <QString>

#include <optional>

// The local code-signing team, read from the signing tool's identity list.
// The tool exists only where Apple's developer tools are installed: it is
// looked up on PATH, and without it there is no team.
class DevelopmentTeam
{
public:
    static constexpr auto ToolName = "security";
    static constexpr int DefaultTimeoutMs = 10000;

    // Runs "security find-identity -v -p codesigning" and returns the team of
    // the first suitable "Apple Development" identity. Blocks the calling
    // thread for at most `timeoutMs` (the tool is then ended): call it from a
    // worker. A missing tool gives none and one log line.
    static std::optional<QString> detect(int timeoutMs = DefaultTimeoutMs);

    // The team of the first line that contains "Apple Development" and holds
    // exactly 10 characters between its last "(" and the last ")" after it.
    static std::optional<QString> fromIdentityList(const QString &output);
};

// The signing team of this machine, when one can be found (see DevelopmentTeam).
inline std::optional<QString> detectDevelopmentTeamID()
{
    return DevelopmentTeam::detect();
}
