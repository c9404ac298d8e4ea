#include "console/RemoteCommand.h"

#include "config/RelaySession.h"
#include "core/OneLineText.h"
#include "console/ConsoleText.h"
#include "console/RemoteRequest.h"
#include "console/RemoteServeCommand.h"
#include "console/RemoteTransferCommand.h"
#include "config/SettingsTable.h"
#include "platform/AppPaths.h"
#include "project/ProjectRoot.h"
#include "runtime/CardPage.h"
#include "secrets/SecretStore.h"
#include "secrets/SecretTransport.h"

#include <QFile>
#include <QJsonValue>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>

namespace {

ConsoleReply remoteCard(const QString &command, const QString &text)
{
    return ConsoleReply::card(commandCard(command, text));
}

QString replyText(const QJsonObject &object, const char *member)
{
    const QJsonValue value = object.value(QLatin1String(member));
    return value.isString() ? value.toString() : QStringLiteral("?");
}

// A laptop's or the relay's text on its line of a card: it can neither start
// a line of its own nor hide or reorder what it says.
QString shown(const QString &text)
{
    return OneLineText::shown(text, 300);
}

// The relay client for typed text; none when it is no URL or would carry the
// password anywhere but over https or to this computer.
std::optional<RelayAuth> relayAuthFromText(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || !SecretTransport::mayCarrySecret(url))
        return std::nullopt;
    return RelayAuth(url);
}

QList<RelayHostInfo> shownHosts(const QList<RelayAuth::HostInfo> &hosts)
{
    QList<RelayHostInfo> shown;
    for (const RelayAuth::HostInfo &host : hosts)
        shown.append(RelayHostInfo{host.id, host.name, host.workspace});
    return shown;
}

QString connectedText(const RelayAuth::HostInfo &host)
{
    return u"✓ Connected to "_qs + shown(host.name) + u"\n  workspace: "_qs + shown(host.workspace)
           + u"\n\nSync your project:  remote sync\nRun commands:  remote run <cmd>"_qs;
}

// The relay answers a sign-in for an address it does not know with 404.
bool isNoSuchAccount(const RelayAuth::Error &error)
{
    return error.kind == RelayAuth::Error::Kind::http && error.code == 404;
}

const QString loginUsage = u"Usage: remote login <relay-url> <email> <password>\n\n"
                           u"Sign in with the SAME account your laptop companion uses:\n"
                           u"  python3 remote_agent.py --relay <relay-url> --email <email>\n\n"
                           u"No tunnel needed — the companion dials out to the relay."_qs;

const QString connectUsage = u"Usage: remote connect <https-url> <token>\n\n"
                             u"On your laptop first run:\n"
                             u"  python3 remote_agent.py --workspace ~/code/myproject\n"
                             u"then expose it:  ngrok http 8765  (use the https URL)."_qs;

} // namespace

RemoteCommand::RemoteCommand(Seams seams, std::function<void()> connectionChanged)
    : m_seams(std::move(seams))
    , m_connectionChanged(std::move(connectionChanged))
{
}

ConsoleReply RemoteCommand::run(const QStringList &words)
{
    const QString sub = words.value(0, u"status"_qs);
    if (sub == u"setup" || sub == u"agent" || sub == u"install")
        return setup();
    if (sub == u"login" || sub == u"signin")
        return login(words);
    if (sub == u"hosts")
        return hosts();
    if (sub == u"use")
        return use(words);
    if (sub == u"signout" || sub == u"logout")
        return signout();
    if (sub == u"connect")
        return connect(words);
    if (sub == u"mode")
        return mode(words);
    if (sub == u"status")
        return status();
    if (sub == u"off" || sub == u"disconnect")
        return off();
    if (RemoteTransferCommand::handles(sub))
        return RemoteTransferCommand(m_seams).run(words);
    if (sub == u"serve") {
        std::unique_ptr<LaptopCommandClient> client = m_seams.currentClient ? m_seams.currentClient() : nullptr;
        return RemoteServeCommand::serve(words.mid(1), client.get());
    }
    if (sub == u"preview")
        return RemoteServeCommand::preview(words.mid(1));
    return remoteCard(u"remote"_qs, helpText());
}

QString RemoteCommand::helpText()
{
    return QStringList{
        u"Remote executor — run build/test/anything on your laptop."_qs,
        QString(),
        u"Connect (relay — recommended, no tunnel):"_qs,
        u"  remote login <relay-url> <email> <password>   sign in (same account as laptop)"_qs,
        u"  remote hosts                          list your online laptops"_qs,
        u"  remote use <n>                        pick a laptop to drive"_qs,
        u"  remote signout                        sign out of the relay"_qs,
        QString(),
        u"Connect (tunnel — legacy):"_qs,
        u"  remote setup                          save remote_agent.py to share to your laptop"_qs,
        u"  remote connect <https-url> <token>   connect + verify"_qs,
        QString(),
        u"Use:"_qs,
        u"  remote run <command>                  run a shell command remotely"_qs,
        u"  remote serve [app.py] [port]          run the Flask app on the laptop"_qs,
        u"  remote preview <url>                  show a remote app in the Preview tab"_qs,
        u"  remote sync                           push local project files → laptop"_qs,
        u"  remote pull                           pull laptop files → device"_qs,
        u"  remote watch on|off                   continuous auto-sync of changes"_qs,
        u"  remote mode on|off                    agent mirrors edits to laptop"_qs,
        u"  remote ls [subdir]                    list remote workspace files"_qs,
        u"  remote status                         check the connection"_qs,
        u"  remote off                            disconnect (keeps you signed in)"_qs,
        QString(),
        u"Laptop setup (relay):"_qs,
        u"  python3 remote_agent.py --relay <relay-url> --email <email> \\"_qs,
        u"          --workspace ~/code/myproject"_qs,
    }
        .join(u'\n');
}

QString RemoteCommand::setupText()
{
    // The bundled share sheet of this platform has no AirDrop: the hint says what is true here.
    return QStringList{
        u"Saved remote_agent.py — sharing it now (send it to your laptop)."_qs,
        QString(),
        u"On the laptop:"_qs,
        u"1) python3 remote_agent.py --workspace ~/code/myproject   (prints a TOKEN)"_qs,
        u"2) ngrok http 8765        → https://abc123.ngrok-free.app"_qs,
        u"   (or Tailscale:  tailscale serve https / 8765)"_qs,
        u"Back here:"_qs,
        u"3) remote connect <https-url> <token>"_qs,
        u"   remote run pytest -q"_qs,
        QString(),
        u"Pure standard library — no pip installs needed on the laptop."_qs,
        u"You can re-share anytime from the Files tab (remote_agent.py → Share)."_qs,
    }
        .join(u'\n');
}

ConsoleReply RemoteCommand::setup()
{
    const QString folder = m_seams.scriptFolder.isEmpty() ? AppPaths::resourcesDir() : m_seams.scriptFolder;
    QFile resource(folder + u'/' + QString::fromLatin1(ScriptName));
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = resource.open(QIODevice::ReadOnly) ? decoder(resource.readAll()) : QString();
    if (!resource.isOpen() || decoder.hasError())
        return remoteCard(u"remote setup"_qs, u"Couldn't find the bundled remote_agent.py."_qs);
    const QString target = currentProjectRootPath() + u'/' + QString::fromLatin1(ScriptName);
    QSaveFile file(target);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
        file.commit();
    }
    ConsoleReply reply = remoteCard(u"remote setup"_qs, setupText());
    reply.parts.append(ReplyPart::share(target));
    return reply;
}

ConsoleReply RemoteCommand::login(const QStringList &words)
{
    const QString command = u"remote login"_qs;
    if (words.size() < 4)
        return remoteCard(command, loginUsage);
    const QString urlText = words.at(1);
    const QString email = words.at(2);
    const QString password = words.mid(3).join(u' ');
    const std::optional<RelayAuth> relay = relayAuthFromText(urlText);
    if (!relay)
        return remoteCard(command, u"Invalid relay URL."_qs);

    // Only a relay that says it has no such account gets the account created
    // with the same details: a wrong password, a mistyped address the relay
    // does know or a network failure never makes a new account.
    RelayAuth::Result<QString> token
        = remoteRequestOnWorker([relay, email, password] { return relay->login(email, password, false); });
    if (!token && isNoSuchAccount(*token.error))
        token = remoteRequestOnWorker([relay, email, password] { return relay->login(email, password, true); });
    if (!token)
        return remoteCard(command, u"✗ Sign-in failed: "_qs + token.error->description());
    saveRelaySession(urlText, email, *token.value);

    const QString session = *token.value;
    const auto listed = remoteRequestOnWorker([relay, session] { return relay->hosts(session); });
    if (!listed)
        return remoteCard(command, u"✗ Sign-in failed: "_qs + listed.error->description());
    m_cachedRelayHosts = *listed.value;
    m_connectionChanged();
    const QString signedIn = u"✓ Signed in as "_qs + email + u"."_qs;
    if (m_cachedRelayHosts.isEmpty())
        return remoteCard(command, signedIn + u"\n\nNo hosts online yet. On your laptop run:\n"_qs
                                       + u"  python3 remote_agent.py --relay "_qs + urlText + u" --email "_qs + email
                                       + u"\n\nThen:  remote hosts   (to list)  ·  remote use <n>"_qs);
    if (m_cachedRelayHosts.size() == 1) {
        const RelayAuth::HostInfo host = m_cachedRelayHosts.first();
        selectRelayHost(host.id, host.name, host.workspace);
        startMirrorIfWatching();
        return remoteCard(command, signedIn + u"\n"_qs + connectedText(host));
    }
    return remoteCard(command, signedIn + u"\n\n"_qs + ConsoleText::formatRelayHostList(shownHosts(m_cachedRelayHosts))
                                   + u"\nPick one:  remote use <n>"_qs);
}

ConsoleReply RemoteCommand::hosts()
{
    const QString command = u"remote hosts"_qs;
    const std::optional<RelayAuth> relay = RelayAuth::fromDefaults();
    const std::optional<QString> token = readSecret(QString::fromLatin1(RelayKeys::Token));
    if (!isRelaySignedIn() || !relay || !token)
        return remoteCard(command, u"Not signed in. Use:  remote login <relay-url> <email> <password>"_qs);
    const QString session = *token;
    const auto listed = remoteRequestOnWorker([relay, session] { return relay->hosts(session); });
    if (!listed)
        return remoteCard(command, u"✗ "_qs + listed.error->description());
    m_cachedRelayHosts = *listed.value;
    if (!m_cachedRelayHosts.isEmpty())
        return remoteCard(command, ConsoleText::formatRelayHostList(shownHosts(m_cachedRelayHosts))
                                       + u"\nSelect:  remote use <n>"_qs);
    return remoteCard(command,
                      u"No hosts online. Start the companion on your laptop:\n  python3 remote_agent.py --relay "_qs
                          + SettingsTable::relayUrl.stored().value_or(u"<relay>"_qs) + u" --email "_qs
                          + SettingsTable::relayEmail.stored().value_or(u"<email>"_qs));
}

ConsoleReply RemoteCommand::use(const QStringList &words)
{
    bool isNumber = false;
    const int n = words.value(1).toInt(&isNumber, 10);
    if (!isNumber || n < 1 || n > m_cachedRelayHosts.size())
        return remoteCard(u"remote use"_qs, u"Usage: remote use <n>   (run `remote hosts` first)"_qs);
    const RelayAuth::HostInfo host = m_cachedRelayHosts.at(n - 1);
    selectRelayHost(host.id, host.name, host.workspace);
    m_connectionChanged();
    startMirrorIfWatching();
    return remoteCard(u"remote use"_qs, connectedText(host));
}

ConsoleReply RemoteCommand::signout()
{
    clearRelaySession();
    m_connectionChanged();
    m_cachedRelayHosts.clear();
    stopMirror();
    return remoteCard(u"remote signout"_qs, u"Signed out of the relay. The agent will work on-device again."_qs);
}

ConsoleReply RemoteCommand::connect(const QStringList &words)
{
    const QString command = u"remote"_qs;
    if (words.size() < 3)
        return remoteCard(command, connectUsage);
    const QString urlText = words.at(1);
    if (const std::optional<QString> refused = refusedTunnelAddress(urlText))
        return remoteCard(command, u"✗ "_qs + *refused);
    const StoredTunnel before = StoredTunnel::read();
    SettingsTable::remoteUrl.write(urlText);
    writeSecret(words.at(2), QString::fromLatin1(RelayKeys::RemoteToken));
    m_connectionChanged();
    // With a relay laptop chosen, the client (and so the check) is that laptop's.
    const std::optional<LaptopCommandClient::Reply> reply = pingCurrent();
    if (!reply) {
        // A refused connection leaves the one stored before.
        before.restore();
        m_connectionChanged();
        return remoteCard(command, u"Invalid URL."_qs);
    }
    if (!reply->object) {
        disconnectRemote();
        return remoteCard(command, u"✗ Could not reach the remote: "_qs + reply->error
                                       + u"\nCheck the URL/token and that the tunnel is up."_qs);
    }
    const QString host = replyText(*reply->object, "host");
    const QString workspace = replyText(*reply->object, "workspace");
    SettingsTable::remoteWorkspace.write(workspace);
    startMirrorIfWatching();
    return remoteCard(command, u"✓ Connected to "_qs + shown(host) + u"\n  workspace: "_qs + shown(workspace)
                                   + u"\n  "_qs + shown(urlText)
                                   + u"\n\nMirror your project now:  remote sync\n"_qs
                                   + u"Auto-sync on changes:  remote watch on\n"_qs
                                   + u"Run commands with:  remote run <cmd>"_qs);
}

ConsoleReply RemoteCommand::off()
{
    disconnectRemote();
    m_connectionChanged();
    stopMirror();
    return remoteCard(u"remote"_qs, u"Disconnected. The agent will work on-device again."_qs);
}

ConsoleReply RemoteCommand::status()
{
    const QString command = u"remote"_qs;
    const QString line = modeLine();
    if (isRelaySignedIn() && !hasRelayHost())
        return remoteCard(command, u"Signed in as "_qs + SettingsTable::relayEmail.stored().value_or(u"?"_qs)
                                       + u" (relay) but no host selected.\n  relay: "_qs
                                       + SettingsTable::relayUrl.stored().value_or(u"?"_qs)
                                       + u"\n  Run:  remote hosts   then   remote use <n>\n  "_qs + line);
    std::unique_ptr<LaptopCommandClient> client
        = isRemoteAvailable() && m_seams.currentClient ? m_seams.currentClient() : nullptr;
    if (!client)
        return remoteCard(command, u"Not connected.\n  Relay:   remote login <relay-url> <email> <password>\n"_qs
                                   u"  Tunnel:  remote connect <https-url> <token>"_qs);
    const QString target = currentRemoteMethod() == RemoteMethod::relay
                               ? u"via relay ("_qs + SettingsTable::relayUrl.stored().value_or(u"?"_qs) + u") as "_qs
                                     + SettingsTable::relayHostName.stored().value_or(u"host"_qs)
                               : SettingsTable::remoteUrl.value();
    LaptopCommandClient *laptop = client.get();
    const LaptopCommandClient::Reply reply
        = remoteRequestOnWorker([laptop] { return laptop->call(u"ping"_qs, QJsonObject(), QByteArrayLiteral("GET")); });
    if (!reply.object)
        return remoteCard(command,
                          u"Configured but unreachable: "_qs + reply.error + u"\n  "_qs + target + u"\n  "_qs + line);
    return remoteCard(command, u"✓ Online — "_qs + shown(replyText(*reply.object, "host")) + u"\n  workspace: "_qs
                                   + shown(replyText(*reply.object, "workspace")) + u"\n  "_qs + shown(target)
                                   + u"\n  "_qs + line);
}

ConsoleReply RemoteCommand::mode(const QStringList &words)
{
    if (words.size() > 1) {
        const QString wanted = words.at(1).toLower();
        if (wanted == u"on" || wanted == u"off") {
            SettingsTable::remoteAgentMode.write(wanted == u"on");
            m_connectionChanged();
        }
    }
    const bool on = isAgentRemoteModeOn();
    return remoteCard(u"remote mode"_qs,
                      u"Agent remote mode: "_qs + (on ? u"ON"_qs : u"OFF"_qs) + u"\n"_qs
                          + (on ? u"Agent edits save locally AND mirror to the laptop; `run` executes there."_qs
                                : u"The agent works on-device only; `remote run`/`remote sync` still work manually."_qs)
                          + u"\nToggle with:  remote mode on | off"_qs);
}

std::optional<LaptopCommandClient::Reply> RemoteCommand::pingCurrent()
{
    std::unique_ptr<LaptopCommandClient> client = m_seams.currentClient ? m_seams.currentClient() : nullptr;
    if (!client)
        return std::nullopt;
    LaptopCommandClient *laptop = client.get();
    return remoteRequestOnWorker(
        [laptop] { return laptop->call(u"ping"_qs, QJsonObject(), QByteArrayLiteral("GET")); });
}

void RemoteCommand::startMirrorIfWatching()
{
    if (isRemoteWatchOn() && m_seams.startMirror)
        m_seams.startMirror();
}

void RemoteCommand::stopMirror()
{
    if (m_seams.stopMirror)
        m_seams.stopMirror();
}

QString RemoteCommand::modeLine()
{
    const bool syncing = m_seams.mirrorRunning && m_seams.mirrorRunning();
    return u"Agent remote mode: "_qs + (isAgentRemoteModeOn() ? u"ON"_qs : u"OFF"_qs) + u"   ·   Auto-sync: "_qs
           + (syncing ? u"ON"_qs : u"OFF"_qs);
}
