#include "remote/RemoteConnectionSeams.h"

#include "config/RelaySession.h"
#include "config/SettingsTable.h"
#include "remote/RemoteClient.h"
#include "remote/RemoteSync.h"
#include "secrets/SecretStore.h"
#include "secrets/SecretTransport.h"

AgentConfigSources::Remote remoteConnectionForAgent()
{
    const std::optional<RemoteMethod> method = currentRemoteMethod();
    if (!method || !isAgentRemoteModeOn())
        return {};
    const bool relay = *method == RemoteMethod::relay;
    AgentConfigSources::Remote remote;
    remote.url = (relay ? SettingsTable::relayUrl : SettingsTable::remoteUrl).value();
    remote.token
        = readSecret(QString::fromLatin1(relay ? RelayKeys::Token : RelayKeys::RemoteToken)).value_or(QString());
    remote.relayHostId = relay ? SettingsTable::relayHostId.value() : QString();
    remote.on = true;
    if (!SecretTransport::mayCarrySecret(QUrl(remote.url, QUrl::StrictMode)))
        return {};
    return remote;
}

RemoteCommand::Seams remoteCommandSeams(RemoteSync &mirror)
{
    RemoteCommand::Seams seams;
    seams.currentClient = []() -> std::unique_ptr<LaptopCommandClient> {
        std::optional<RemoteClient> client = RemoteClient::current();
        return client ? std::make_unique<RemoteClient>(std::move(*client)) : nullptr;
    };
    RemoteSync *sync = &mirror;
    seams.startMirror = [sync] { sync->start(); };
    seams.stopMirror = [sync] { sync->stop(); };
    seams.mirrorRunning = [sync] { return sync->running(); };
    return seams;
}
