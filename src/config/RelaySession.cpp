#include "config/RelaySession.h"

#include "platform/UserDefaults.h"
#include "secrets/SecretStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

QString settingKey(const char *name)
{
    return QString::fromLatin1(name);
}

QString storedText(const char *name)
{
    const QVariant value = UserDefaults::standard().value(settingKey(name));
    return value.canConvert<QString>() ? value.toString() : QString();
}

bool parsesAsUrl(const QString &text)
{
    return !text.isEmpty() && QUrl(text, QUrl::StrictMode).isValid();
}

bool hasSecret(const char *name)
{
    const std::optional<QString> value = readSecret(settingKey(name));
    return value && !value->isEmpty();
}

bool directMethodConfigured()
{
    return parsesAsUrl(storedText(RelayKeys::RemoteUrl)) && hasSecret(RelayKeys::RemoteToken);
}

} // namespace

bool isRelaySignedIn()
{
    return parsesAsUrl(storedText(RelayKeys::Url)) && hasSecret(RelayKeys::Token);
}

bool hasRelayHost()
{
    return isRelaySignedIn() && !storedText(RelayKeys::HostId).isEmpty();
}

bool isRemoteAvailable()
{
    return hasRelayHost() || directMethodConfigured();
}

std::optional<RemoteMethod> currentRemoteMethod()
{
    if (hasRelayHost())
        return RemoteMethod::relay;
    if (directMethodConfigured())
        return RemoteMethod::direct;
    return std::nullopt;
}

bool isAgentRemoteModeOn()
{
    const QVariant value = UserDefaults::standard().value(settingKey(RelayKeys::RemoteAgentMode));
    // The INI file gives booleans back as the text "true"/"false".
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString();
    if (text == QLatin1String("false"))
        return false;
    return true;
}

bool isRemoteWatchOn()
{
    const QVariant value = UserDefaults::standard().value(settingKey(RelayKeys::RemoteWatch));
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return value.toString() == QLatin1String("true");
}

std::optional<QString> remoteModeHint()
{
    if (isRemoteAvailable() && isAgentRemoteModeOn())
        return std::nullopt;
    if (isRelaySignedIn() && !hasRelayHost())
        return QStringLiteral(
            "You're signed in to the relay but no laptop is selected yet. Run `remote hosts`, then "
            "`remote use <n>` — or pick a host in Settings → Remote (laptop). Make sure the companion "
            "app is running and signed in on the laptop.");
    if (isRemoteAvailable() && !isAgentRemoteModeOn())
        return QStringLiteral("A laptop is connected but agent remote mode is OFF, so commands run on-device. Turn it "
                              "on with `remote mode on`, then retry.");
    if (!isRelaySignedIn() && !parsesAsUrl(storedText(RelayKeys::RemoteUrl)))
        return std::nullopt;
    return QStringLiteral("Your laptop isn't connected right now. Check `remote status` and reconnect (the companion "
                          "app must be running on the laptop).");
}

std::optional<QString> relayAccountID(const QString &token)
{
    const QStringList pieces = token.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    QString piece = pieces.first();
    piece.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    while (piece.size() % 4 != 0)
        piece.append(QLatin1Char('='));
    const auto decoded = QByteArray::fromBase64Encoding(piece.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 turns characters beyond Latin-1 into "?", which the decoder refuses.
    if (!decoded)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue aid = document.object().value(QLatin1String("aid"));
    if (!aid.isString() || aid.toString().isEmpty())
        return std::nullopt;
    return aid.toString();
}

bool saveRelaySession(const QString &url, const QString &email, const QString &token)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(settingKey(RelayKeys::Url), url);
    defaults.setValue(settingKey(RelayKeys::Email), email);
    if (const auto id = relayAccountID(token))
        defaults.setValue(settingKey(RelayKeys::AccountId), *id);
    return writeSecret(token, settingKey(RelayKeys::Token));
}

void clearRelaySession()
{
    UserDefaults &defaults = UserDefaults::standard();
    for (const char *name :
         {RelayKeys::Url, RelayKeys::Email, RelayKeys::AccountId, RelayKeys::HostId, RelayKeys::HostName})
        defaults.remove(settingKey(name));
    deleteSecret(settingKey(RelayKeys::Token));
}

void selectRelayHost(const QString &hostId, const QString &hostName, const std::optional<QString> &workspace)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(settingKey(RelayKeys::HostId), hostId);
    defaults.setValue(settingKey(RelayKeys::HostName), hostName);
    if (workspace)
        defaults.setValue(settingKey(RelayKeys::RemoteWorkspace), *workspace);
    else
        defaults.remove(settingKey(RelayKeys::RemoteWorkspace));
}

void disconnectRemote()
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.remove(settingKey(RelayKeys::RemoteUrl));
    defaults.remove(settingKey(RelayKeys::RemoteWorkspace));
    deleteSecret(settingKey(RelayKeys::RemoteToken));
    defaults.remove(settingKey(RelayKeys::HostId));
    defaults.remove(settingKey(RelayKeys::HostName));
}

QString storedRelayAccountID()
{
    return storedText(RelayKeys::AccountId);
}

QString remoteSimulatorDevice()
{
    return storedText(RelayKeys::SimulatorDevice);
}

void backfillRelayAccountID()
{
    if (!storedText(RelayKeys::AccountId).isEmpty())
        return;
    const std::optional<QString> token = readSecret(settingKey(RelayKeys::Token));
    if (!token)
        return;
    if (const auto id = relayAccountID(*token))
        UserDefaults::standard().setValue(settingKey(RelayKeys::AccountId), *id);
}
