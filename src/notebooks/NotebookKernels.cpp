#include "notebooks/NotebookKernels.h"

#include "notebooks/CurrentRemoteKernel.h"
#include "notebooks/DeviceKernel.h"
#include "notebooks/PipInstaller.h"

NotebookEditorModel::KernelMaker NotebookKernels::maker(PythonBridge &bridge)
{
    auto device = std::make_shared<DeviceKernel>(bridge, std::make_shared<PipInstaller>(bridge));
    return [device](KernelBackend backend) -> std::shared_ptr<NotebookKernel> {
        if (backend == KernelBackend::device)
            return device;
        // The laptop as the settings give it at each request: a direct tunnel or a relay laptop.
        return std::make_shared<CurrentRemoteKernel>();
    };
}

NotebookEditorModel::Rewrite NotebookKernels::rewriter(PythonBridge &bridge, CommandDispatcher &dispatcher,
                                                       std::function<ConsoleSnapshot()> snapshot)
{
    auto ai = std::make_shared<NotebookAI>(bridge, NotebookAI::through(dispatcher, std::move(snapshot)));
    // The rewrite's task holds a copy of this function, and so the rewriter.
    return [ai](QString source, QString instruction, QStringList context) {
        return ai->rewrite(std::move(source), std::move(instruction), std::move(context));
    };
}
