#include "runtime/ConsoleRouter.h"

#include "runtime/PythonBridge.h"
#include "config/AccountScope.h"
#include "secrets/SecretStore.h"
#include "core/TextBlanks.h"

QString decisionModelKey()
{
    return readSecret(scopedSecretName(u"orvane_uxo_key"_qs)).value_or(QString());
}

QString routeSnippet(const QString &line, QStringList commandWords)
{
    commandWords.sort();
    const auto b64 = [](const QString &text) { return QString::fromLatin1(text.toUtf8().toBase64()); };
    return u"import agent_ios\nagent_ios.route(\""_qs + b64(line) + u"\", \""_qs + b64(commandWords.join(u','))
           + u"\")"_qs;
}

std::optional<QString> parseRouteAnswer(const QString &output)
{
    const QLatin1StringView marker(RouteMarker);
    for (const QString &line : output.split(u'\n')) {
        // Only a line that begins with the marker is an answer: text that
        // merely mentions it further in is prose.
        if (!line.startsWith(marker))
            continue;
        const QString answer = TextBlanks::trimmed(line.mid(marker.size()));
        if (answer == u"shell" || answer == u"agent")
            return answer;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> routeLineViaAgentRuntime(PythonBridge &bridge, QString line,
                                                             QStringList commandWords, QString uxoKey)
{
    if (uxoKey.isEmpty())
        co_return std::nullopt;
    QString snippet = routeSnippet(line, std::move(commandWords));
    QCoro::Task<QString> call = runPythonAsync(bridge, std::move(snippet));
    const QString reply = co_await std::move(call);
    co_return parseRouteAnswer(reply);
}
