#pragma once

#include "ondevice/LiteRTEngine.h"

// The engine the program runs with. The on-device runtime it stands for
// does not exist on this platform, so initialising it always fails and the
// model's callers see that text.
class LiteRTPlatformEngine : public LiteRTEngine
{
public:
    static constexpr auto UnavailableText = "LiteRT-LM runtime is not available on this platform";

    using LiteRTEngine::LiteRTEngine;
    static std::shared_ptr<LiteRTEngine> make(const LiteRTEngineConfig &config);

protected:
    std::optional<QString> loadModel() override;
    LiteRTResult<std::shared_ptr<LiteRTConversation>> makeConversation(LiteRTConversation::Config config) override;
};
