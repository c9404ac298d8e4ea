#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

class PythonBridge;

// The one question the console puts to the agent runtime before a line runs:
// is an ambiguous line (a command word followed by plain words) meant for the
// shell or for the agent? Asked only when the decision-model key is set.

inline constexpr auto RouteMarker = "@@ROUTE@@";

// The router call for a line: the base64 of the line and of the console's
// command words, sorted and joined with commas.
QString routeSnippet(const QString &line, QStringList commandWords);
// The first answer line ("@@ROUTE@@" at the very start of a line) that says
// "shell" or "agent"; other answer lines are skipped.
std::optional<QString> parseRouteAnswer(const QString &output);

// "shell", "agent", or nothing (no key, no usable answer, bridge failure).
QCoro::Task<std::optional<QString>> routeLineViaAgentRuntime(PythonBridge &bridge, QString line,
                                                             QStringList commandWords, QString uxoKey);
// The same with the key named only (its secret in the account scope of the
// call), read on a worker thread: a keyring slow to answer would otherwise
// hold up the window at every shell-like line.
QCoro::Task<std::optional<QString>> routeLineReadingKey(PythonBridge &bridge, QString line, QStringList commandWords,
                                                        QString keySecret);
