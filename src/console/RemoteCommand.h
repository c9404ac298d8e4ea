#pragma once

#include "accounts/RelayAuth.h"
#include "console/LaptopCommandClient.h"
#include "runtime/ConsoleReply.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The console's `remote` command for the connection to the user's laptop:
// help, setup, relay login, hosts, use, signout, tunnel connect, off, status
// and mode; the laptop's files and commands (RemoteTransferCommand) and its
// web server (RemoteServeCommand). Each answer is one command card (setup
// adds the file to share); failures become card text and nothing is thrown.
//
// Runs on the dispatcher's thread and blocks it while a relay or laptop
// request is out: the request itself runs on a worker thread, so the
// dispatcher's queued lines do not start meanwhile.
class RemoteCommand
{
public:
    // What the command reaches outside the console. Each is optional: without
    // a client maker no laptop is reachable; without the mirror it is neither
    // started nor reported running.
    struct Seams
    {
        // The laptop client for the stored settings, built afresh, or null.
        std::function<std::unique_ptr<LaptopCommandClient>()> currentClient;
        std::function<void()> startMirror;
        std::function<void()> stopMirror;
        std::function<bool()> mirrorRunning;
        // Where the bundled companion script is looked up; empty: the
        // program's resources folder.
        QString scriptFolder;
    };

    static constexpr auto ScriptName = "remote_agent.py";

    // `connectionChanged` runs whenever the laptop connection or the agent
    // remote mode changes, so the next agent request configures again.
    RemoteCommand(Seams seams, std::function<void()> connectionChanged);

    // `words` are the line's words after "remote".
    ConsoleReply run(const QStringList &words);

    const QList<RelayAuth::HostInfo> &cachedRelayHosts() const { return m_cachedRelayHosts; }

    static QString helpText();
    static QString setupText();

private:
    ConsoleReply setup();
    ConsoleReply login(const QStringList &words);
    ConsoleReply hosts();
    ConsoleReply use(const QStringList &words);
    ConsoleReply signout();
    ConsoleReply connect(const QStringList &words);
    ConsoleReply off();
    ConsoleReply status();
    ConsoleReply mode(const QStringList &words);

    // The reply to a "ping" of the current laptop; none when there is no client.
    std::optional<LaptopCommandClient::Reply> pingCurrent();
    void startMirrorIfWatching();
    void stopMirror();
    QString modeLine();

    Seams m_seams;
    std::function<void()> m_connectionChanged;
    QList<RelayAuth::HostInfo> m_cachedRelayHosts;
};
