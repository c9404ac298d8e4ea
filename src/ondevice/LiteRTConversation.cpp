/*
 * Gives conversation implementations their shared tool handling: a limit on tool turns and the
 * lookup, decoding and calling of a tool by name. Failures are returned as values, for the
 * implementation to act on.
 */
#include "ondevice/LiteRTConversation.h"

LiteRTConversation::LiteRTConversation(Config config)
    : m_config(std::move(config))
{
}

std::optional<QString> LiteRTConversation::beginToolStep(int &stepsSoFar) const
{
    // Counts before comparing: with a limit of 25, the 25th step passes and the 26th is refused.
    if (++stepsSoFar > MaxToolSteps)
        return u"Exceeded the maximum of "_qs + QString::number(MaxToolSteps) + u" tool-calling steps"_qs;
    return std::nullopt;
}

LiteRTResult<QString> LiteRTConversation::callTool(const QString &name, const QJsonValue &arguments) const
{
    for (const AgentTool &tool : m_config.tools) {
        if (tool.name() != name)
            continue;
        const LiteRTResult<AgentToolArguments> decoded = tool.decode(arguments);
        if (!decoded.ok())
            return LiteRTResult<QString>::failure(u"tool call could not be decoded: "_qs + decoded.error());
        return tool.call(decoded.value());
    }
    return LiteRTResult<QString>::failure(u"the model called an unknown tool '"_qs + name + u"'"_qs);
}
