#include "console/HookFiring.h"

#include "console/ConsoleWindowState.h"

#include <QScopeGuard>

void HookFiring::fire(HookEvent event, AgentRunHandler &runner, AgentRunContext &context)
{
    // Without the console's depth a hook run could fire hooks without end.
    if (!context.hookDepth || *context.hookDepth != 0)
        return;
    const QList<Hook> hooks = Hook::enabledOf(ConsoleWindowState::of(context.snapshot.window).hooks, event);
    if (hooks.isEmpty())
        return;
    int &depth = *context.hookDepth;
    ++depth;
    // Lowered again whatever a run does.
    const auto lower = qScopeGuard([&depth] { --depth; });
    for (const Hook &hook : hooks) {
        // The reply, a configuration message or a failure text alike is dropped.
        (void)runner.runAgent(context, QStringList{hook.prompt}, false, false);
    }
}

HookFiring::Seam HookFiring::seam(HookEvent event)
{
    return [event](AgentRunHandler &runner, AgentRunContext &context) { fire(event, runner, context); };
}
