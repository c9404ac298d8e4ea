#include "notebooks/NotebookKernels.h"

#include "notebooks/DeviceKernel.h"
#include "notebooks/NoRemoteKernel.h"
#include "notebooks/RemoteKernel.h"

NotebookEditorModel::KernelMaker NotebookKernels::maker(PythonBridge &bridge)
{
    auto device = std::make_shared<DeviceKernel>(bridge, nullptr);
    return [device](KernelBackend backend) -> std::shared_ptr<NotebookKernel> {
        if (backend == KernelBackend::device)
            return device;
        // The laptop as the settings give it now: a direct tunnel or a relay laptop.
        if (std::optional<RemoteClient> client = RemoteClient::current())
            return std::make_shared<RemoteKernel>(std::move(*client));
        return std::make_shared<NoRemoteKernel>();
    };
}
