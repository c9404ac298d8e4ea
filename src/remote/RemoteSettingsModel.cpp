/*
 * Keeps the state behind the laptop connection settings and carries out the page's actions on the
 * stored settings, the relay and the mirror. Setters emit changed() for the view to redraw, and
 * some also write the setting or steer the mirror. The longer actions are coroutines that check a
 * QPointer after each co_await, because the model may be gone by then. Actions that change the
 * connection store it first and finish with refreshStatus(), which rereads the settings, shows a
 * status from them and then corrects it with a ping.
 */
#include "remote/RemoteSettingsModel.h"

#include "core/AssignIfChanged.h"
#include "core/Graphemes.h"
#include "config/SettingsTable.h"
#include "core/TextBlanks.h"
#include "remote/RemoteClient.h"
#include "remote/RemoteSync.h"
#include "secrets/SecretStore.h"
#include "secrets/SecretTransport.h"

#include <QPointer>
#include <QtConcurrentRun>
#include <QUrl>

#include <QCoro/QCoroFuture>

#include <utility>

namespace {

bool storedWatch()
{
    return isRemoteWatchOn();
}

bool parsesAsUrl(const QString &text)
{
    return !text.isEmpty() && QUrl(text, QUrl::StrictMode).isValid();
}

// The text, "http" at its start (case-sensitive), and an address a secret may travel to.
bool isSecretSafeURL(const QString &text)
{
    return parsesAsUrl(text) && text.startsWith(u"http") && SecretTransport::mayCarrySecret(QUrl(text, QUrl::StrictMode));
}

QJsonObject noArguments()
{
    return QJsonObject();
}

// The tunnel tried: the one stored before goes back when it makes no client.
std::optional<RemoteClient> storeTunnelAndConnect(const QString &url, const QString &token)
{
    // Has to be read before the two writes below, which replace the address and the token it would
    // give back.
    const StoredTunnel before = StoredTunnel::read();
    SettingsTable::remoteUrl.write(url);
    writeSecret(token, QString::fromLatin1(RelayKeys::RemoteToken));
    std::optional<RemoteClient> client = RemoteClient::current();
    if (!client)
        before.restore();
    return client;
}

} // namespace

// Only the plain settings are read here, not the tokens, so the method is presumed until
// readStoredSetup() has finished. Having no method at all opens the form on the relay.
RemoteSettingsModel::RemoteSettingsModel(RemoteSync &mirror, QObject *parent)
    : QObject(parent)
    , m_mirror(mirror)
    , m_method(RemoteSetup::stored().presumedMethod() == RemoteMethod::direct ? Method::direct : Method::relay)
    , m_setup(RemoteSetup::stored())
    , m_agentUsesRemote(isAgentRemoteModeOn())
    , m_watchEnabled(storedWatch())
    , m_selectedSimulatorDevice(SettingsTable::remoteSimulatorDevice.stored())
{
}

void RemoteSettingsModel::setMethod(Method method)
{
    // Set even when the same method is picked again: it stops the first finished read in
    // readStoredSetup() from replacing the user's choice.
    m_methodSettled = true;
    if (assignIfChanged(m_method, method))
        emit changed();
}

void RemoteSettingsModel::setRelayURL(const QString &text)
{
    if (assignIfChanged(m_relayURL, text))
        emit changed();
}

void RemoteSettingsModel::setEmail(const QString &text)
{
    if (assignIfChanged(m_email, text))
        emit changed();
}

void RemoteSettingsModel::setPassword(const QString &text)
{
    if (assignIfChanged(m_password, text))
        emit changed();
}

void RemoteSettingsModel::setShowPassword(bool show)
{
    if (assignIfChanged(m_showPassword, show))
        emit changed();
}

void RemoteSettingsModel::setDirectURL(const QString &text)
{
    if (assignIfChanged(m_directURL, text))
        emit changed();
}

void RemoteSettingsModel::setDirectToken(const QString &text)
{
    if (assignIfChanged(m_directToken, text))
        emit changed();
}

void RemoteSettingsModel::setShowToken(bool show)
{
    if (assignIfChanged(m_showToken, show))
        emit changed();
}

void RemoteSettingsModel::setBusy(bool busy)
{
    if (assignIfChanged(m_busy, busy))
        emit changed();
}

void RemoteSettingsModel::setErrorText(const std::optional<QString> &text)
{
    if (assignIfChanged(m_errorText, text))
        emit changed();
}

void RemoteSettingsModel::setHosts(const QList<RelayAuth::HostInfo> &hosts)
{
    if (assignIfChanged(m_hosts, hosts))
        emit changed();
}

// The stored effects run on every assignment, also of an unchanged value:
// opening the page writes an absent mode as an explicit true.
void RemoteSettingsModel::setAgentUsesRemote(bool on)
{
    // Written before changed() goes out, so a listener that reads the setting finds the new value.
    SettingsTable::remoteAgentMode.write(on);
    if (assignIfChanged(m_agentUsesRemote, on))
        emit changed();
}

void RemoteSettingsModel::setWatchEnabled(bool on)
{
    SettingsTable::remoteWatch.write(on);
    const RemoteSetup stored = RemoteSetup::stored();
    // The mirror starts at once on what the plain settings suggest, without waiting for the
    // keychain; stopMirrorUnlessAvailable() takes that back if the tokens turn out to be missing.
    if (on && stored.presumedMethod()) {
        m_mirror.start();
        stopMirrorUnlessAvailable(stored);
    } else {
        m_mirror.stop();
    }
    if (assignIfChanged(m_watchEnabled, on))
        emit changed();
}

void RemoteSettingsModel::setSelectedSimulatorDevice(const std::optional<QString> &name)
{
    // No choice is stored as an absent entry, not as an empty name.
    if (name)
        SettingsTable::remoteSimulatorDevice.write(*name);
    else
        SettingsTable::remoteSimulatorDevice.remove();
    if (assignIfChanged(m_selectedSimulatorDevice, name))
        emit changed();
}

void RemoteSettingsModel::setStatus(const QString &symbol, Tint tint, const QString &title,
                                    const std::optional<QString> &detail)
{
    // The four parts change together before one signal, so a redraw cannot mix an old title with a
    // new colour.
    m_statusSymbol = symbol;
    m_statusColor = tint;
    m_statusTitle = title;
    m_statusDetail = detail;
    emit changed();
}

// Reads the tokens behind a presumed connection and stops the mirror when the connection is
// incomplete. The addresses must still match both the present settings and the presumed ones: if
// the user picks another laptop during the read, the mirror is left alone. The setup is taken by
// value because it is needed after the wait.
QCoro::Task<> RemoteSettingsModel::stopMirrorUnlessAvailable(RemoteSetup presumed)
{
    const QPointer<RemoteSettingsModel> self(this);
    const RemoteSetup setup = co_await RemoteSetup::readLater();
    // A connection made or changed meanwhile decides for itself.
    if (self && !setup.available() && setup.sameAddresses(RemoteSetup::stored()) && setup.sameAddresses(presumed))
        m_mirror.stop();
}

bool RemoteSettingsModel::laptopConfigured() const
{
    // Until the tokens are read the presumed answer stands in, so sections do not vanish and
    // return during each read.
    return (m_setupRead ? m_setup.method() : m_setup.presumedMethod()).has_value();
}

bool RemoteSettingsModel::relaySignedIn() const
{
    return m_setupRead ? m_setup.relaySignedIn() : m_setup.presumedRelaySignedIn();
}

QCoro::Task<std::optional<RemoteSetup>> RemoteSettingsModel::readStoredSetup()
{
    const QPointer<RemoteSettingsModel> self(this);
    // Numbers the reads so that only the latest one publishes. If read 1 is waiting when read 2
    // begins, read 1 finds the counter at 2 and returns none.
    const int read = ++m_setupReads;
    // Taken before the setup is replaced, to tell whether going back from read to presumed values
    // changes either answer; if not, no redraw is needed yet.
    const bool configured = laptopConfigured();
    const bool signedIn = relaySignedIn();
    m_setup = RemoteSetup::stored();
    m_setupRead = false;
    if (configured != laptopConfigured() || signedIn != relaySignedIn())
        emit changed();
    RemoteSetup setup = co_await RemoteSetup::readLater();
    if (!self || read != m_setupReads)
        co_return std::nullopt;
    // The setup and its flag change together, since laptopConfigured() and relaySignedIn() choose
    // by the flag which answer to take from it.
    m_setup = setup;
    m_setupRead = true;
    // The form opens on the stored method, as the first read tells it.
    if (!std::exchange(m_methodSettled, true))
        assignIfChanged(m_method, setup.method() == RemoteMethod::direct ? Method::direct : Method::relay);
    emit changed();
    co_return setup;
}

// Does not check for a connection, unlike setWatchEnabled(), so it is called only once one has
// been stored.
void RemoteSettingsModel::startMirrorIfWatching()
{
    if (storedWatch())
        m_mirror.start();
}

void RemoteSettingsModel::reloadFromDefaults()
{
    // An absent setting leaves the field as it is, so text typed but not yet stored survives a
    // reload.
    if (const auto url = SettingsTable::relayUrl.stored())
        setRelayURL(*url);
    if (const auto email = SettingsTable::relayEmail.stored())
        setEmail(*email);
    if (const auto direct = SettingsTable::remoteUrl.stored())
        setDirectURL(*direct);
    setAgentUsesRemote(isAgentRemoteModeOn());
    // Going through the setter also starts or stops the mirror to match the stored switch.
    setWatchEnabled(storedWatch());
    setSelectedSimulatorDevice(SettingsTable::remoteSimulatorDevice.stored());
}

// Shows the status the stored settings imply straight away, then pings the laptop and turns the
// status red or adds the host's name.
QCoro::Task<> RemoteSettingsModel::refreshStatus()
{
    const QPointer<RemoteSettingsModel> self(this);
    const std::optional<RemoteSetup> setup = co_await readStoredSetup();
    // A refresh begun meanwhile sets the status instead.
    if (!self || !setup)
        co_return;
    const std::optional<RemoteMethod> method = setup->method();
    if (!method) {
        // A sign-in without a chosen laptop is not yet a connection, so it gets a status of its
        // own that says what to do next.
        if (setup->relaySignedIn())
            setStatus(u"person.crop.circle.badge.checkmark"_qs, Tint::orange, u"Signed in — pick a laptop"_qs,
                      SettingsTable::relayEmail.stored());
        else
            setStatus(u"bolt.slash"_qs, Tint::secondary, u"Not connected"_qs, std::nullopt);
        co_return;
    }
    if (*method == RemoteMethod::relay)
        setStatus(u"bolt.fill"_qs, Tint::green, u"Connected via relay"_qs,
                  SettingsTable::relayHostName.stored().value_or(u"host"_qs) + u" · "_qs
                      + SettingsTable::relayEmail.stored().value_or(QString()));
    else
        setStatus(u"bolt.fill"_qs, Tint::green, u"Connected (tunnel)"_qs, SettingsTable::remoteUrl.stored());
    // The state as set here: a refresh that overlaps another (the one a
    // laptop choice starts) builds on it, not on what the other wrote.
    const QString symbol = m_statusSymbol;
    const QString title = m_statusTitle;
    const std::optional<QString> detail = m_statusDetail;
    const std::optional<RemoteClient> client = RemoteClient::forSetup(*setup);
    if (!client)
        co_return;
    QCoro::Task<RemoteClient::CallReply> pinging = client->send(u"ping"_qs, noArguments(), QByteArrayLiteral("GET"));
    const RemoteClient::CallReply reply = co_await std::move(pinging);
    if (!self)
        co_return;
    if (reply.error) {
        // Symbol, title and detail stay recognisable; only the tint and the title's ending show
        // that the laptop did not answer.
        setStatus(symbol, Tint::red, title + QString::fromUtf8(Unreachable), detail);
        co_return;
    }
    // The host's name goes in front of the detail: for a tunnel, "studio" gives "studio · " and
    // then the address. An answer without a host text leaves the status as it was.
    const QJsonValue host = reply.object.value(u"host");
    if (host.isString())
        setStatus(symbol, Tint::green, title, host.toString() + u" · "_qs + detail.value_or(QString()));
}

// Signs in or registers, stores the session, lists the laptops and refreshes the status. A refused
// sign-in stops after the error text, with the typed password kept for another try.
QCoro::Task<> RemoteSettingsModel::relaySignIn(bool registering)
{
    const QPointer<RemoteSettingsModel> self(this);
    const QUrl url(m_relayURL, QUrl::StrictMode);
    if (!parsesAsUrl(m_relayURL))
        co_return;
    setBusy(true);
    setErrorText(std::nullopt);
    const RelayAuth relay(url);
    QCoro::Task<RelayAuth::Result<QString>> signingIn = relay.login(m_email, m_password, registering);
    const RelayAuth::Result<QString> token = co_await std::move(signingIn);
    if (!self)
        co_return;
    if (!token) {
        setErrorText(token.error->description());
        setBusy(false);
        co_return;
    }
    // Comes before refreshHosts(), which takes the relay and its token from the stored session,
    // not from this coroutine.
    saveRelaySessionLater(m_relayURL, m_email, *token.value);
    setPassword(QString());
    QCoro::Task<> listing = refreshHosts();
    co_await std::move(listing);
    if (!self)
        co_return;
    // A single laptop leaves nothing to choose. selectHost() begins a refresh of its own; if that
    // one is still reading the setup, the refresh below overtakes it.
    if (m_hosts.size() == 1)
        selectHost(m_hosts.first());
    // Awaited so that busy is cleared only after the status has been settled.
    QCoro::Task<> refreshing = refreshStatus();
    co_await std::move(refreshing);
    if (self)
        setBusy(false);
}

QCoro::Task<> RemoteSettingsModel::refreshHosts()
{
    const QPointer<RemoteSettingsModel> self(this);
    const std::optional<RelayAuth> relay = RelayAuth::fromDefaults();
    if (!relay)
        co_return;
    // The relay token is read off the window's thread.
    const std::optional<QString> token
        = co_await QtConcurrent::run([] { return readSecret(QString::fromLatin1(RelayKeys::Token)); });
    // Without a stored token there is no session to list for, so the list, the error and busy stay
    // untouched.
    if (!self || !token)
        co_return;
    setBusy(true);
    QCoro::Task<RelayAuth::Result<QList<RelayAuth::HostInfo>>> listing = relay->hosts(*token);
    const RelayAuth::Result<QList<RelayAuth::HostInfo>> hosts = co_await std::move(listing);
    if (!self)
        co_return;
    // A failed listing keeps the laptops already shown and adds the error text.
    if (hosts)
        setHosts(*hosts.value);
    else
        setErrorText(hosts.error->description());
    setBusy(false);
}

void RemoteSettingsModel::selectHost(const RelayAuth::HostInfo &host)
{
    // The choice is stored first: startMirrorIfWatching() supposes a stored connection, and
    // refreshStatus() reads its settings afresh.
    selectRelayHost(host.id, host.name, host.workspace);
    startMirrorIfWatching();
    refreshStatus();
}

void RemoteSettingsModel::relaySignOut()
{
    clearRelaySessionLater();
    // Stopped directly, not through setWatchEnabled(), so the watch setting is not written here
    // and can start the mirror for the next laptop.
    m_mirror.stop();
    setHosts({});
    refreshStatus();
}

// Stores the typed tunnel before trying it, because the client is built from stored settings, and
// disconnects again when the ping fails.
QCoro::Task<> RemoteSettingsModel::connectDirect()
{
    const QPointer<RemoteSettingsModel> self(this);
    // Refused before anything is stored, so the present connection stays as it is.
    if (const std::optional<QString> refused = refusedTunnelAddress(m_directURL)) {
        setErrorText(*refused);
        co_return;
    }
    setBusy(true);
    setErrorText(std::nullopt);
    // The tunnel's token is read and written off the window's thread.
    const std::optional<RemoteClient> client = co_await QtConcurrent::run(storeTunnelAndConnect, m_directURL,
                                                                          m_directToken);
    if (!self)
        co_return;
    if (!client) {
        setErrorText(QString::fromLatin1(InvalidUrl));
        setBusy(false);
        co_return;
    }
    QCoro::Task<RemoteClient::CallReply> pinging = client->send(u"ping"_qs, noArguments(), QByteArrayLiteral("GET"));
    const RemoteClient::CallReply reply = co_await std::move(pinging);
    if (!self)
        co_return;
    if (reply.error) {
        // The typed address and token stay in the form, so the user can correct them and try
        // again.
        disconnectRemoteLater();
        setErrorText(u"Could not reach the remote: "_qs + *reply.error);
    } else {
        // An answer without a workspace removes the stored one, which could belong to a laptop
        // connected earlier.
        const QJsonValue workspace = reply.object.value(u"workspace");
        if (workspace.isString())
            SettingsTable::remoteWorkspace.write(workspace.toString());
        else
            SettingsTable::remoteWorkspace.remove();
        // The token is in the secret store by now, so the form's copy is dropped;
        // canConnectDirect() is then false until a token is typed again.
        setDirectToken(QString());
        startMirrorIfWatching();
    }
    QCoro::Task<> refreshing = refreshStatus();
    co_await std::move(refreshing);
    if (self)
        setBusy(false);
}

QCoro::Task<> RemoteSettingsModel::refreshSimulators()
{
    const QPointer<RemoteSettingsModel> self(this);
    setBusy(true);
    // Simulator errors have their own text, apart from the page's general error, and the old one
    // goes before the new attempt.
    if (m_simulatorDevicesError) {
        m_simulatorDevicesError.reset();
        emit changed();
    }
    QCoro::Task<RemoteClient::SimulatorsReply> fetching = RemoteClient::remoteSimulatorDevices();
    const RemoteClient::SimulatorsReply reply = co_await std::move(fetching);
    if (!self)
        co_return;
    if (reply.error) {
        // A failed fetch keeps the earlier names and the selection; only a list that arrived can
        // rule a device out.
        m_simulatorDevicesError = reply.error;
    } else {
        // Assigned before the selection is checked, because clearing the selection emits changed()
        // and the view should then find the new list.
        m_simulatorDevices = reply.names;
        if (m_selectedSimulatorDevice && !reply.names.contains(*m_selectedSimulatorDevice))
            setSelectedSimulatorDevice(std::nullopt);
    }
    emit changed();
    setBusy(false);
}

bool RemoteSettingsModel::canSubmitRelay() const
{
    // The length counts user-perceived characters, so an accented letter made of two code points
    // counts once.
    return isSecretSafeURL(m_relayURL) && m_email.contains(u'@') && graphemeCount(m_password) >= MinimumPasswordLength;
}

bool RemoteSettingsModel::canConnectDirect() const
{
    // A token of nothing but spaces and tabs counts as missing.
    return isSecretSafeURL(m_directURL) && !TextBlanks::trimmedSpacesAndTabs(m_directToken).isEmpty();
}
