#include "notebooks/NotebookKernels.h"

#include "core/RelaySession.h"
#include "core/SecretStore.h"
#include "notebooks/DeviceKernel.h"
#include "notebooks/NoRemoteKernel.h"
#include "notebooks/RemoteKernel.h"
#include "platform/UserDefaults.h"

#include <QUrl>

namespace {

std::optional<RemoteClient> directRemoteClient()
{
    if (currentRemoteMethod() != RemoteMethod::direct)
        return std::nullopt;
    const QUrl url(UserDefaults::standard().value(QString::fromLatin1(RelayKeys::RemoteUrl)).toString(),
                   QUrl::StrictMode);
    const std::optional<QString> token = readSecret(QString::fromLatin1(RelayKeys::RemoteToken));
    if (!url.isValid() || !token || token->isEmpty())
        return std::nullopt;
    return RemoteClient(RemoteClient::Transport{url, *token});
}

} // namespace

NotebookEditorModel::KernelMaker NotebookKernels::maker(PythonBridge &bridge)
{
    auto device = std::make_shared<DeviceKernel>(bridge, nullptr);
    return [device](KernelBackend backend) -> std::shared_ptr<NotebookKernel> {
        if (backend == KernelBackend::device)
            return device;
        if (std::optional<RemoteClient> client = directRemoteClient())
            return std::make_shared<RemoteKernel>(std::move(*client));
        return std::make_shared<NoRemoteKernel>();
    };
}
