#pragma once

#include "console/LaptopCommandClient.h"
#include "console/RemoteCommand.h"
#include "runtime/ConsoleReply.h"

#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

// The `remote` sub-commands that use the connected laptop: run one shell
// command there, list its workspace, push the project's files to it once,
// pull its workspace into the project once, and switch the continuous file
// mirror on or off. Each answer is one command card; a failure of one file
// never stops a sync or a pull, it is listed in the summary.
//
// Runs on the dispatcher's thread; the laptop requests of one command run
// one after the other on a worker thread while the dispatcher waits.
class RemoteTransferCommand
{
public:
    static constexpr auto NotConnected = "Not connected.";
    static constexpr auto NotConnectedUseConnect = "Not connected. Use:  remote connect <https-url> <token>";

    // The laptop client and the mirror of the `remote` command.
    explicit RemoteTransferCommand(const RemoteCommand::Seams &seams);

    // True for the first words this command answers.
    static bool handles(const QString &word);
    // `words` are the line's words after "remote".
    ConsoleReply run(const QStringList &words);

    // The bodies of `sync` and `pull` with a client.
    static QCoro::Task<QString> remoteSync(LaptopCommandClient &client);
    static QCoro::Task<QString> remoteTransfer(LaptopCommandClient &client);
    // The card text of `watch`: the stored wish, not whether the mirror runs.
    static QString remoteWatchText();

private:
    ConsoleReply runCommand(const QStringList &words);
    ConsoleReply list(const QStringList &words);
    // `sync` and `pull`: the transfer with a client, in its card.
    ConsoleReply transfer(const QString &header, QCoro::Task<QString> (*body)(LaptopCommandClient &));
    ConsoleReply watch(const QStringList &words);

    std::unique_ptr<LaptopCommandClient> client() const;

    const RemoteCommand::Seams &m_seams;
};
