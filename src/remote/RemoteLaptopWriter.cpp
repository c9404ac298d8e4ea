/*
 * Sends the editor's text to the laptop in a coroutine that nobody waits for, and reports the
 * outcome through a callback.
 */
#include "remote/RemoteLaptopWriter.h"

#include "config/RelaySession.h"
#include "remote/RemoteClient.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

namespace {

// Owns its copies: it runs on after the writer and the editor are gone.
QCoro::Task<> writeOnLaptop(QString path, QString text, std::function<void(bool)> done)
{
    const std::optional<RemoteClient> client = co_await RemoteClient::currentLater();
    if (!client)
        co_return;
    QCoro::Task<RemoteClient::WriteReply> writing = client->writeText(std::move(path), std::move(text));
    const RemoteClient::WriteReply reply = co_await std::move(writing);
    // A failed request and a write the laptop did not confirm both report false.
    done(reply.ok && !reply.error);
}

} // namespace

std::shared_ptr<LaptopTextWriter> RemoteLaptopWriter::current()
{
    // The mode is tested only when a writer is handed out; one already held goes on writing after
    // the mode is turned off.
    if (!isAgentRemoteModeOn())
        return nullptr;
    return std::make_shared<RemoteLaptopWriter>();
}

void RemoteLaptopWriter::writeText(const QString &relativePath, const QString &text, std::function<void(bool)> done)
{
    writeOnLaptop(relativePath, text, std::move(done));
}
