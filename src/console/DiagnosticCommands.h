#pragma once

#include <QString>

#include <optional>

class PythonBridge;

// The console's "/cost", "/doctor" and "/crash": answers built without the
// agent's reasoning loop. Each runs on the dispatcher's thread and hops to
// the window's thread for the stores it reads.
namespace DiagnosticCommands {

inline constexpr auto NoCrashText
    = "No crash recorded since the last launch. If the app just crashed, its report is picked up when the app starts "
      "again — try again then.";

// The usage totals as a card page.
QString costCard();
// "1.23M", "12.3k" or the plain number.
QString tokensLabel(qint64 tokens);
// Five readiness rows (runtime, provider, project, offline React, git) as a
// grouped-table page. Blocks while the runtime answers its probe.
QString doctorCard(PythonBridge &bridge);
// The trusted prompt that hands the pending crash to the agent, with both
// playbooks, after dismissing the crash; none when no crash is pending.
std::optional<QString> takeCrashPrompt();
// The body of the bundled playbook skills/<name>.md without its front
// matter; "" when it cannot be read.
QString resourceSkillText(const QString &name, const QString &resourcesDir);
QString resourceSkillText(const QString &name);

} // namespace DiagnosticCommands
