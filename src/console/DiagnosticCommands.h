#pragma once

#include <QString>

#include <optional>

class PythonBridge;
struct ConsoleWindowState;

// The console's "/cost", "/doctor" and "/crash": answers built without the
// agent's reasoning loop. Each runs on the dispatcher's thread and reads the
// window's stores as the line's snapshot holds them.
namespace DiagnosticCommands {

inline constexpr auto NoCrashText
    = "No crash recorded since the last launch. If the app just crashed, its report is picked up when the app starts "
      "again — try again then.";

// The usage totals as a card page.
QString costCard(const ConsoleWindowState &state);
// "1.23M", "12.3k" or the plain number.
QString tokensLabel(qint64 tokens);
// Five readiness rows (runtime, provider, project, offline React, git) as a
// grouped-table page. Blocks while the runtime answers its probe.
QString doctorCard(PythonBridge &bridge, const ConsoleWindowState &state);
// The trusted prompt that hands the pending crash to the agent, with both
// playbooks; none when no crash is pending. The caller's reply dismisses it.
std::optional<QString> crashPrompt(const ConsoleWindowState &state);
// The body of the bundled playbook skills/<name>.md without its front
// matter; "" when it cannot be read.
QString resourceSkillText(const QString &name, const QString &resourcesDir);
QString resourceSkillText(const QString &name);

} // namespace DiagnosticCommands
