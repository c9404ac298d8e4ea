#pragma once

#include "extensions/Hook.h"

#include "runtime/AgentRunHandler.h"

#include <QList>

#include <functional>

// Runs the console's prompt hooks of one event: each enabled hook's prompt
// (the hooks as the line's snapshot holds them) as an agent request of its
// own, through the runner and context of the line that reached the firing
// point, one after another, their replies dropped and their effects kept.
// While a batch runs the console's hook depth is raised, so hook runs fire
// no hooks. Actor thread only.
class HookFiring
{
public:
    using Seam = std::function<QList<ConsoleEffect>(AgentRunHandler &runner, AgentRunContext &context)>;

    // The effects of the hook runs, in order.
    static QList<ConsoleEffect> fire(HookEvent event, AgentRunHandler &runner, AgentRunContext &context);
    // fire() for one event, as the agent runner's seam.
    static Seam seam(HookEvent event);
};
