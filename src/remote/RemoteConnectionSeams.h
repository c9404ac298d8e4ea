#pragma once

#include "console/RemoteCommand.h"
#include "runtime/AgentConfiguration.h"

class RemoteSync;

// How the laptop connection reaches the parts that do not know the laptop
// client: the agent runtime's configuration and the console's `remote`
// command.

// The laptop the agent works on: the chosen relay laptop, else the tunnel,
// only while agent remote mode is on. An address that may not carry the
// token (not https, plain http elsewhere than this computer) sends nothing.
AgentConfigSources::Remote remoteConnectionForAgent();

// The laptop client built from the stored settings at each call, and the
// file mirror `mirror` (whose start, stop and state any thread may use).
RemoteCommand::Seams remoteCommandSeams(RemoteSync &mirror);
