/*
 * Asks the agent runtime, through Python, where a line belongs. The shorter overload supplies the
 * shared bridge; the other builds a snippet from the line, awaits the reply and parses it.
 */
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
    QCoro::Task<std::optional<QString>> answer =
        routeLineViaAgentRuntime(PythonBridge::shared(), std::move(line), std::move(uxoKey));
    const std::optional<QString> route = co_await std::move(answer);
    co_return route;
}

QCoro::Task<std::optional<QString>> routeLineViaAgentRuntime(PythonBridge &bridge, QString line, QString uxoKey)
{
    // The key only gates the call: an empty one ends here, before a snippet is built.
    if (uxoKey.isEmpty())
        co_return std::nullopt;
    QString snippet = routeSnippet(line);
    QCoro::Task<QString> call = runPythonAsync(bridge, std::move(snippet));
    const QString reply = co_await std::move(call);
    co_return parseRouteAnswer(reply);
}
