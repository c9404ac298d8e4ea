#include "runtime/ConsoleRouter.h"

#include "runtime/PythonBridge.h"
#include "secrets/SecretStore.h"
#include "core/TextBlanks.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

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

// The future and the work it runs are named locals: g++ 12 destroys a
// temporary with an init-capture inside a co_await expression twice.
QCoro::Task<std::optional<QString>> routeLineReadingKey(PythonBridge &bridge, QString line, QStringList commandWords,
                                                        QString keySecret)
{
    const auto read = [keySecret] { return readSecret(keySecret).value_or(QString()); };
    QFuture<QString> key = QtConcurrent::run(read);
    co_await qCoro(key).waitForFinished();
    QCoro::Task<std::optional<QString>> route = routeLineViaAgentRuntime(
        bridge, std::move(line), std::move(commandWords), key.resultCount() > 0 ? key.result() : QString());
    co_return co_await std::move(route);
}
