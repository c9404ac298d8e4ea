/*
 * Looks up the remote client anew for each request and forwards the call to a RemoteKernel made
 * for it, or to a NoRemoteKernel when there is no client. No kernel is kept between calls.
 */
#include "notebooks/CurrentRemoteKernel.h"

#include "notebooks/NoRemoteKernel.h"
#include "notebooks/RemoteKernel.h"

#include <QCoro/QCoroFuture>

#include <memory>

namespace {

// The kernel for the laptop of the moment; the tokens are read on a worker.
QCoro::Task<std::shared_ptr<NotebookKernel>> currentKernel()
{
    std::optional<RemoteClient> client = co_await RemoteClient::currentLater();
    if (client)
        co_return std::make_shared<RemoteKernel>(std::move(*client));
    co_return std::make_shared<NoRemoteKernel>();
}

} // namespace

QCoro::Task<CellResult> CurrentRemoteKernel::run(QString code, QString id)
{
    // The local pointer lives in the coroutine's frame and so keeps the kernel alive until its
    // reply is in.
    const std::shared_ptr<NotebookKernel> kernel = co_await currentKernel();
    co_return co_await kernel->run(std::move(code), std::move(id));
}

QCoro::Task<void> CurrentRemoteKernel::reset(QString id)
{
    const std::shared_ptr<NotebookKernel> kernel = co_await currentKernel();
    co_await kernel->reset(std::move(id));
}

QCoro::Task<QString> CurrentRemoteKernel::install(QStringList packages, QString id)
{
    const std::shared_ptr<NotebookKernel> kernel = co_await currentKernel();
    co_return co_await kernel->install(std::move(packages), std::move(id));
}
