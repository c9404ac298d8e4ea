#pragma once

#include "ondevice/AgentTool.h"

#include <QString>

class PythonBridge;

// Carries one tool call of the on-device agent to the agent runtime's
// exec_tool on the program's runtime bridge and reads its result line. Names and arguments reach Python only as base64.
class AgentToolBridge
{
public:
    static constexpr auto ResultPrefix = "@@TOOL_RESULT@@ ";
    static constexpr int LoggedValueCharacters = 40;
    static constexpr int LoggedResultCharacters = 120;

    // Runs the tool on the bridge, logs one masked line, returns the whole
    // result.
    static QString callAgentTool(PythonBridge &bridge, const QString &toolName, const AgentToolArguments &args);
    static QString runAgentTool(PythonBridge &bridge, const QString &toolName, const QString &argsJSON);

    // {"name": "value", …} of the non-empty values, in order, on one line.
    static QString toolArgsJSON(const AgentToolArguments &args);
    // A JSON string literal, quotes included, with "/" written as "\/".
    static QString jsonStringLiteral(const QString &text);
    static QString execSnippet(const QString &toolName, const QString &argsJSON);
    // The first result line that decodes, else the whole reply trimmed.
    static QString resultFromReply(const QString &reply);
    static QString logLine(const QString &toolName, const AgentToolArguments &args, const QString &result);
};
