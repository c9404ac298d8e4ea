#include "settings/SettingsStatusText.h"

namespace SettingsStatusText {

QString themeName(AppTheme theme)
{
    switch (theme) {
    case AppTheme::matrix:
        return QStringLiteral("Matrix");
    case AppTheme::amber:
        return QStringLiteral("Amber");
    case AppTheme::ocean:
        return QStringLiteral("Ocean");
    case AppTheme::light:
        return QStringLiteral("Daylight");
    case AppTheme::contrast:
        return QStringLiteral("High Contrast");
    }
    return {};
}

QString accountName(bool signedIn, const std::optional<QString> &email)
{
    if (!signedIn)
        return QStringLiteral("Guest");
    return email && !email->isEmpty() ? *email : QStringLiteral("Account");
}

QString runningCost(double usd)
{
    return QString::asprintf("$%.4f", usd);
}

QString enabledServers(int count)
{
    return count <= 0 ? QStringLiteral("Off") : QStringLiteral("%1 active").arg(count);
}

QString enabledHosts(int count)
{
    if (count <= 0)
        return QStringLiteral("None");
    return count == 1 ? QStringLiteral("1 host") : QStringLiteral("%1 hosts").arg(count);
}

QString skillCount(int count)
{
    return count <= 0 ? QStringLiteral("None") : QString::number(count);
}

QString remoteLaptop(RemoteMethod method, const std::optional<QString> &relayHostName, bool relaySignedIn)
{
    switch (method) {
    case RemoteMethod::relay:
        return relayHostName.value_or(QStringLiteral("Connected"));
    case RemoteMethod::direct:
        return QStringLiteral("Connected");
    case RemoteMethod::none:
        break;
    }
    return relaySignedIn ? QStringLiteral("Pick host") : QStringLiteral("Off");
}

} // namespace SettingsStatusText
