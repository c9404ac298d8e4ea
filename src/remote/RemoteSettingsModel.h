#pragma once

#include "accounts/RelayAuth.h"
#include "config/RelaySession.h"
#include "config/RemoteSetup.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

// The screen model behind the laptop connection settings page: the typed
// fields, the connection status, and every action of the page (relay sign-in
// or sign-up, the laptop list and choice, sign-out, a direct tunnel, the
// status check, the simulator list). It keeps nothing of its own between
// page openings: the session, the laptop and the tunnel live in the relay
// and laptop connection settings, the tokens in the secret store.
//
// Every change is announced by `changed`. The operations never throw; their
// failures end in `errorText` or `simulatorDevicesError`. A task still
// running when the model is gone does nothing more.
class RemoteSync;

class RemoteSettingsModel : public QObject
{
    Q_OBJECT

public:
    using Method = RemoteMethod;
    // The status icon's tint; the page maps it to its palette.
    enum class Tint { secondary, green, orange, red };

    static constexpr int MinimumPasswordLength = 8;
    static constexpr auto InvalidUrl = "Invalid URL.";
    static constexpr auto Unreachable = " — unreachable";

    // Starts and stops `mirror` as watching and the connection change.
    explicit RemoteSettingsModel(RemoteSync &mirror, QObject *parent = nullptr);

    Method method() const { return m_method; }
    void setMethod(Method method);
    QString relayURL() const { return m_relayURL; }
    void setRelayURL(const QString &text);
    QString email() const { return m_email; }
    void setEmail(const QString &text);
    QString password() const { return m_password; }
    void setPassword(const QString &text);
    bool showPassword() const { return m_showPassword; }
    void setShowPassword(bool show);
    QList<RelayAuth::HostInfo> hosts() const { return m_hosts; }
    QString directURL() const { return m_directURL; }
    void setDirectURL(const QString &text);
    QString directToken() const { return m_directToken; }
    void setDirectToken(const QString &text);
    bool showToken() const { return m_showToken; }
    void setShowToken(bool show);
    bool busy() const { return m_busy; }
    std::optional<QString> errorText() const { return m_errorText; }
    QString statusTitle() const { return m_statusTitle; }
    std::optional<QString> statusDetail() const { return m_statusDetail; }
    QString statusSymbol() const { return m_statusSymbol; }
    Tint statusColor() const { return m_statusColor; }

    // These three store their value the moment they change.
    bool agentUsesRemote() const { return m_agentUsesRemote; }
    void setAgentUsesRemote(bool on);
    bool watchEnabled() const { return m_watchEnabled; }
    // Also starts the laptop file mirror when a laptop is usable, else stops it.
    void setWatchEnabled(bool on);
    QStringList simulatorDevices() const { return m_simulatorDevices; }
    std::optional<QString> selectedSimulatorDevice() const { return m_selectedSimulatorDevice; }
    void setSelectedSimulatorDevice(const std::optional<QString> &name);
    std::optional<QString> simulatorDevicesError() const { return m_simulatorDevicesError; }

    // Run each time the page is shown: the stored texts and switches again.
    void reloadFromDefaults();
    // Sets the status from the stored settings and pings the laptop.
    QCoro::Task<> refreshStatus();

    // What is stored of the connection, as the model last read it: whether a
    // laptop is set up, and whether the relay is signed in. The tokens are
    // read off the window's thread; until a read answers, a stored address
    // counts as holding its token.
    bool laptopConfigured() const;
    bool relaySignedIn() const;
    QCoro::Task<> relaySignIn(bool registering);
    QCoro::Task<> refreshHosts();
    void selectHost(const RelayAuth::HostInfo &host);
    void relaySignOut();
    QCoro::Task<> connectDirect();
    QCoro::Task<> refreshSimulators();

    // A URL that may carry the password (https, or http to this computer),
    // an "@" in the e-mail and 8 user-perceived characters of password.
    bool canSubmitRelay() const;
    // A URL that may carry the token and a token that is not only blanks.
    bool canConnectDirect() const;

signals:
    void changed();

private:
    void setBusy(bool busy);
    void setErrorText(const std::optional<QString> &text);
    void setStatus(const QString &symbol, Tint tint, const QString &title, const std::optional<QString> &detail);
    void setHosts(const QList<RelayAuth::HostInfo> &hosts);
    // The mirror follows "remote.watch" once a laptop is usable.
    void startMirrorIfWatching();
    // Takes the stored addresses now and reads their tokens on a worker; none
    // when a later read began meanwhile (its answer is the one that counts).
    QCoro::Task<std::optional<RemoteSetup>> readStoredSetup();
    // Stops a mirror started on a presumed token the keychain does not hold.
    QCoro::Task<> stopMirrorUnlessAvailable(RemoteSetup presumed);

    RemoteSync &m_mirror;
    Method m_method = Method::relay;
    QString m_relayURL;
    QString m_email;
    QString m_password;
    bool m_showPassword = false;
    QList<RelayAuth::HostInfo> m_hosts;
    QString m_directURL;
    QString m_directToken;
    bool m_showToken = false;
    bool m_busy = false;
    std::optional<QString> m_errorText;
    QString m_statusTitle = QStringLiteral("Not connected");
    std::optional<QString> m_statusDetail;
    QString m_statusSymbol = QStringLiteral("bolt.slash");
    Tint m_statusColor = Tint::secondary;
    RemoteSetup m_setup;
    bool m_setupRead = false;
    // Set once the user picked a method or a read told the stored one.
    bool m_methodSettled = false;
    int m_setupReads = 0;
    bool m_agentUsesRemote = true;
    bool m_watchEnabled = false;
    QStringList m_simulatorDevices;
    std::optional<QString> m_selectedSimulatorDevice;
    std::optional<QString> m_simulatorDevicesError;
};
