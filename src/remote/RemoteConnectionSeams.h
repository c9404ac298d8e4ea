#pragma once

#include "console/RemoteCommand.h"

class RemoteSync;

// How the laptop connection reaches a part that does not know the laptop
// client: the console's `remote` command.

// The laptop client built from the stored settings at each call, and the
// file mirror `mirror` (whose start, stop and state any thread may use).
RemoteCommand::Seams remoteCommandSeams(RemoteSync &mirror);
