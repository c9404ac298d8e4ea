#include "notebooks/NoRemoteKernel.h"

// The companion runs on a laptop or a cloud host, and "On device" means
// this computer.
const QString NoRemoteKernel::Message = QStringLiteral(
    "No remote host is connected, so this cell did not run.\n\n"
    "Start the companion app on your laptop (or your cloud host), then connect it in Settings → Remote (laptop). "
    "Switch back to \"On device\" to run what this computer can handle by itself.");

QCoro::Task<CellResult> NoRemoteKernel::run(QString, QString)
{
    co_return CellResult::failure(Message);
}

QCoro::Task<void> NoRemoteKernel::reset(QString)
{
    co_return;
}

QCoro::Task<QString> NoRemoteKernel::install(QStringList, QString)
{
    co_return Message;
}
