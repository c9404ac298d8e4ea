#pragma once

#include "ondevice/LiteRTConversation.h"
#include "ondevice/LiteRTEngineConfig.h"
#include "platform/SerialQueue.h"

#include <functional>
#include <memory>

// The on-device runtime's engine for one model file. Making one does no
// work; initialise() loads the model once (a second one is refused).
// Readiness checks, initialisation and conversation creation run one at a
// time on the engine's own serial executor; callers wait for them.
class LiteRTEngine
{
public:
    explicit LiteRTEngine(LiteRTEngineConfig config);
    virtual ~LiteRTEngine() = default;
    LiteRTEngine(const LiteRTEngine &) = delete;
    LiteRTEngine &operator=(const LiteRTEngine &) = delete;

    const LiteRTEngineConfig &config() const { return m_config; }

    bool isInitialized();
    std::optional<QString> initialize();
    // Fails while the engine is not initialised.
    LiteRTResult<std::shared_ptr<LiteRTConversation>> createConversation(LiteRTConversation::Config config);

    // Runs `job` on the executor and waits for it (at once when already on
    // it), so that a check and what follows it are one step for others.
    void onExecutor(const std::function<void()> &job);

protected:
    virtual std::optional<QString> loadModel() = 0;
    virtual LiteRTResult<std::shared_ptr<LiteRTConversation>> makeConversation(LiteRTConversation::Config config)
        = 0;

private:
    LiteRTEngineConfig m_config;
    bool m_initialized = false; // executor only
    SerialQueue m_executor{"litertlm.engine"};
};

using LiteRTEngineMaker = std::function<std::shared_ptr<LiteRTEngine>(const LiteRTEngineConfig &config)>;
