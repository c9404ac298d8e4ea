#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class PythonBridge;

// The one question the console puts to the agent runtime before a line runs:
// is an ambiguous line (a command word followed by plain words) meant for the
// shell or for the agent? Asked only when the decision-model key is set.

// The decision-model key of the current account scope ("orvane_uxo_key"),
// the empty text when none is stored.
QString decisionModelKey();

// "shell", "agent", or nothing (no key, no usable answer, bridge failure).
// The key is read by the caller (the settings store on the window's thread).
QCoro::Task<std::optional<QString>> routeLineViaAgentRuntime(QString line, QString uxoKey);
QCoro::Task<std::optional<QString>> routeLineViaAgentRuntime(PythonBridge &bridge, QString line, QString uxoKey);
