#include "app/ConversationDispatcherFactory.h"

#include "app/AppServices.h"
#include "bridges/SSHAgentBridge.h"
#include "bridges/TerminalAgentBridge.h"
#include "console/BugReportPickup.h"
#include "console/CommandDispatcher.h"
#include "console/GitRunner.h"
#include "console/HookFiring.h"
#include "console/UICommands.h"
#include "extensions/AgentRoleSeeding.h"
#include "notebooks/PipInstaller.h"
#include "ondevice/OnDeviceAgentRun.h"
#include "remote/RemoteConnectionSeams.h"
#include "runtime/AgentRunner.h"

namespace {

// The command bridges of one agent request: SSH starts first and stops
// last; the terminal's stops before it. The SSH bridge is made on the
// hosts' thread, the window's.
std::function<std::function<void()>(const QString &)> executionBridges(TerminalRegistry &terminals,
                                                                       SSHHostStore &sshHosts)
{
    return [&terminals, &sshHosts](const QString &vantleFolder) -> std::function<void()> {
        std::function<void()> stopSSH = SSHAgentBridge::startForRun(vantleFolder, sshHosts);
        std::function<void()> stopTerminal = TerminalAgentBridge::launch(vantleFolder, terminals);
        return [stopSSH, stopTerminal] {
            stopTerminal();
            stopSSH();
        };
    };
}

} // namespace

ConversationDispatcher::Factory conversationDispatcherFactory(const AppServices &services,
                                                              std::shared_ptr<EdgeServer> edge)
{
    const AppServices *app = &services;
    return [app, edge]() -> ConversationDispatcher::Handle {
        CommandDispatcher::Parts parts;
        parts.edgeServer = edge;
        // One git runner per console: the agent's automatic commit and the
        // git commands share its commit identity.
        parts.git = std::make_shared<GitRunner>();
        parts.remote = remoteCommandSeams(app->remoteSync());
        auto pip = std::make_shared<PipInstaller>(app->bridge());
        parts.pip = [pip](const QStringList &arguments) { return pip->pipCommand(arguments); };
        // The console posts the usage it counts to the window's store.
        parts.usage = &app->usage();
        AgentRunSeams seams;
        seams.autoCommitAfterRun = GitRunner::autoCommitSeam(parts.git);
        seams.pickUpBugReport = &BugReportPickup::pickUp;
        // A diagram or screen the run wrote opens in the Design tab.
        seams.extraCard = &UICommands::afterRunCard;
        seams.startExecutionBridges = executionBridges(app->terminals(), app->sshHosts());
        // Hooks run through this console's runner, as the line's snapshot
        // lists them.
        seams.fireSessionStartHooks = HookFiring::seam(HookEvent::sessionStart);
        seams.fireAfterReplyHooks = HookFiring::seam(HookEvent::afterAgentReply);
        OnDeviceAgentRun::addSeams(seams, edge);
        parts.agent = std::make_unique<AgentRunner>(std::move(seams));
        parts.agentRoleSeeder = [](const QString &projectRoot) { seedBundledAgentRoles(projectRoot); };
        return CommandDispatcher::start(app->bridge(), std::move(parts));
    };
}
