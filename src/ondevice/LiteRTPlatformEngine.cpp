/*
 * Both hooks report the same fixed error text, so an engine can be made and configured here but
 * never yields a conversation.
 */
#include "ondevice/LiteRTPlatformEngine.h"

std::shared_ptr<LiteRTEngine> LiteRTPlatformEngine::make(const LiteRTEngineConfig &config)
{
    return std::make_shared<LiteRTPlatformEngine>(config);
}

std::optional<QString> LiteRTPlatformEngine::loadModel()
{
    return QString::fromLatin1(UnavailableText);
}

LiteRTResult<std::shared_ptr<LiteRTConversation>> LiteRTPlatformEngine::makeConversation(LiteRTConversation::Config)
{
    return LiteRTResult<std::shared_ptr<LiteRTConversation>>::failure(QString::fromLatin1(UnavailableText));
}
