/*
 * Finds the signing team by running the identity query through the given runner and scanning its
 * printed lines; a failed run simply offers its output to the same scan.
 */
#include "devices/SigningTeam.h"

#include "devices/XcodeTools.h"

namespace {

constexpr qsizetype TeamIDLength = 10;

} // namespace

std::optional<QString> teamIDFromIdentities(const QString &identities)
{
    const QStringList lines = identities.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (!line.contains(QLatin1String("Apple Development")))
            continue;
        // Searching from the end skips earlier parentheses. With "(" at 30 and ")" at 41, 41 - 30
        // - 1 = 10 characters lie between, so the line qualifies.
        const qsizetype open = line.lastIndexOf(QLatin1Char('('));
        const qsizetype close = line.lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close < 0 || open >= close)
            continue;
        const QString inside = line.mid(open + 1, close - open - 1);
        if (inside.size() == TeamIDLength)
            return inside;
    }
    return std::nullopt;
}

std::optional<QString> detectDevelopmentTeamID(ToolRunner &runner)
{
    return teamIDFromIdentities(runner.execute(XcodeTools::findSigningIdentities()).output);
}
