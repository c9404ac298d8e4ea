/*
 * Ties the console's `remote` command to the laptop client and the file mirror through callbacks
 * that look things up when called.
 */
#include "remote/RemoteConnectionSeams.h"

#include "remote/RemoteClient.h"
#include "remote/RemoteSync.h"

RemoteCommand::Seams remoteCommandSeams(RemoteSync &mirror)
{
    RemoteCommand::Seams seams;
    seams.currentClient = []() -> std::unique_ptr<LaptopCommandClient> {
        std::optional<RemoteClient> client = RemoteClient::current();
        return client ? std::make_unique<RemoteClient>(std::move(*client)) : nullptr;
    };
    // The callbacks keep this pointer, so the mirror must outlive the seams.
    RemoteSync *sync = &mirror;
    seams.startMirror = [sync] { sync->start(); };
    seams.stopMirror = [sync] { sync->stop(); };
    seams.mirrorRunning = [sync] { return sync->running(); };
    return seams;
}
