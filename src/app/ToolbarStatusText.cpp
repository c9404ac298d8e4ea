#include "app/ToolbarStatusText.h"

#include "accounts/UsageStore.h"
#include "config/SettingsStore.h"

namespace ToolbarStatusText {

QString cost(double usd)
{
    return QString::asprintf("$%.4f", usd);
}

QString tokens(qint64 count)
{
    return formatTokenCount(count) + QStringLiteral(" tok");
}

std::optional<QString> uxoLine(qint64 uxoTokens, double uxoCostUSD)
{
    if (uxoTokens < 1)
        return std::nullopt;
    QString line = QStringLiteral("uxo ") + formatTokenCount(uxoTokens);
    if (uxoCostUSD >= 0.0001)
        line += QStringLiteral(" · ") + cost(uxoCostUSD);
    return line;
}

QString sessionLine(qint64 count, double costUSD)
{
    return formatTokenCount(count) + QStringLiteral(" tok · ") + cost(costUSD) + QStringLiteral(" this session");
}

QString accountTitle(bool signedIn, const std::optional<QString> &email)
{
    if (!signedIn)
        return QStringLiteral("Sign In");
    return email && !email->isEmpty() ? *email : QStringLiteral("Account");
}

bool providerReady(const SettingsStore &settings)
{
    return settings.hasAPIKeyKnown();
}

} // namespace ToolbarStatusText
