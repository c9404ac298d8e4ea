#include "console/HookFiring.h"

#include "console/ConsoleWindowState.h"

#include <QScopeGuard>

QList<ConsoleEffect> HookFiring::fire(HookEvent event, AgentRunHandler &runner, AgentRunContext &context)
{
    // Without the console's depth a hook run could fire hooks without end.
    if (!context.hookDepth || *context.hookDepth != 0)
        return {};
    const QList<Hook> hooks = Hook::enabledOf(ConsoleWindowState::of(context.snapshot.window).hooks, event);
    if (hooks.isEmpty())
        return {};
    int &depth = *context.hookDepth;
    ++depth;
    // Lowered again whatever a run does.
    const auto lower = qScopeGuard([&depth] { --depth; });
    QList<ConsoleEffect> effects;
    for (const Hook &hook : hooks) {
        // The reply, a configuration message or a failure text alike is
        // dropped; a bug report the run drafted still reaches its sheet.
        effects += runner.runAgent(context, QStringList{hook.prompt}, false, false).effects;
    }
    return effects;
}

HookFiring::Seam HookFiring::seam(HookEvent event)
{
    return [event](AgentRunHandler &runner, AgentRunContext &context) { return fire(event, runner, context); };
}
