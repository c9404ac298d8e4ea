/*
 * Maps each backend to its text name and back; unknown names, matched with case, give nullopt
 * rather than a default.
 */
#include "notebooks/NotebookKernel.h"

QString kernelBackendName(KernelBackend backend)
{
    return backend == KernelBackend::remote ? QStringLiteral("remote") : QStringLiteral("device");
}

std::optional<KernelBackend> kernelBackendFromName(const QString &name)
{
    if (name == u"device")
        return KernelBackend::device;
    if (name == u"remote")
        return KernelBackend::remote;
    return std::nullopt;
}
