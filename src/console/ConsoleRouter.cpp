#include "console/ConsoleRouter.h"

#include "console/ConsoleLineClassification.h"
#include "console/PythonBridge.h"
#include "core/AccountScope.h"
#include "core/SecretStore.h"

QString decisionModelKey()
{
    return readSecret(scopedSecretName(u"orvane_uxo_key"_qs)).value_or(QString());
}

QCoro::Task<std::optional<QString>> routeLineViaAgentRuntime(QString line, QString uxoKey)
{
    co_return co_await routeLineViaAgentRuntime(PythonBridge::shared(), std::move(line), std::move(uxoKey));
}

QCoro::Task<std::optional<QString>> routeLineViaAgentRuntime(PythonBridge &bridge, QString line, QString uxoKey)
{
    if (uxoKey.isEmpty())
        co_return std::nullopt;
    const QString reply = co_await runPythonAsync(bridge, routeSnippet(line));
    co_return parseRouteAnswer(reply);
}
