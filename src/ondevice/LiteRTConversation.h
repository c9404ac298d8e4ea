#pragma once

#include "ondevice/AgentTool.h"
#include "ondevice/LiteRTMessage.h"
#include "ondevice/LiteRTSamplerConfig.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// A conversation of the on-device runtime: it remembers the messages sent
// and replied, and carries out the model's tool calls itself through its
// tools, feeding their results back to the model, so a sender sees only the
// model's reply messages. Blocking: call it on a worker thread.
class LiteRTConversation
{
public:
    static constexpr int MaxToolSteps = 25;

    struct Config
    {
        std::optional<QString> systemMessage;
        QList<LiteRTMessage> initialMessages;
        QList<AgentTool> tools;
        LiteRTSamplerConfig sampler;
    };
    // Gets each reply message in order; answering false stops reading.
    using ReplySink = std::function<bool(const LiteRTMessage &reply)>;

    explicit LiteRTConversation(Config config);
    virtual ~LiteRTConversation() = default;
    LiteRTConversation(const LiteRTConversation &) = delete;
    LiteRTConversation &operator=(const LiteRTConversation &) = delete;

    const Config &config() const { return m_config; }

    // Sends one message and streams the reply; the error that ended the
    // stream, if one did.
    virtual std::optional<QString> send(const LiteRTMessage &message, const ReplySink &onReply) = 0;

protected:
    // One model turn that asks for tools; an error once a sent message has
    // taken more than MaxToolSteps of them.
    std::optional<QString> beginToolStep(int &stepsSoFar) const;
    // Decodes the model's arguments into the named tool and calls it; an
    // error when there is no such tool or the arguments do not decode.
    LiteRTResult<QString> callTool(const QString &name, const QJsonValue &arguments) const;

private:
    Config m_config;
};
