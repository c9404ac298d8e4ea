#include "remote/RemoteLaptopWriter.h"

#include "config/RelaySession.h"

namespace {

// Owns its copies: it runs on after the writer and the editor are gone.
QCoro::Task<> writeOnLaptop(RemoteClient client, QString path, QString text, std::function<void(bool)> done)
{
    QCoro::Task<RemoteClient::WriteReply> writing = client.writeText(std::move(path), std::move(text));
    const RemoteClient::WriteReply reply = co_await std::move(writing);
    done(reply.ok && !reply.error);
}

} // namespace

std::shared_ptr<LaptopTextWriter> RemoteLaptopWriter::current()
{
    if (!isRemoteAvailable() || !isAgentRemoteModeOn())
        return nullptr;
    std::optional<RemoteClient> client = RemoteClient::current();
    if (!client)
        return nullptr;
    return std::make_shared<RemoteLaptopWriter>(std::move(*client));
}

void RemoteLaptopWriter::writeText(const QString &relativePath, const QString &text, std::function<void(bool)> done)
{
    writeOnLaptop(m_client, relativePath, text, std::move(done));
}
