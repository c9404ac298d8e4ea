/*
 * Guards the engine's life cycle by running each check together with its action on one serial
 * executor. The load must succeed before a conversation can be made, and subclasses supply both
 * steps, which therefore run on that executor.
 */
#include "ondevice/LiteRTEngine.h"

LiteRTEngine::LiteRTEngine(LiteRTEngineConfig config)
    : m_config(std::move(config))
{
}

void LiteRTEngine::onExecutor(const std::function<void()> &job)
{
    // A job already on the executor runs directly; queueing it and waiting would make the executor
    // wait for itself.
    if (m_executor.isCurrent())
        job();
    else
        m_executor.sync(job);
}

bool LiteRTEngine::isInitialized()
{
    bool initialized = false;
    onExecutor([&] { initialized = m_initialized; });
    return initialized;
}

std::optional<QString> LiteRTEngine::initialize()
{
    std::optional<QString> error;
    onExecutor([&] {
        if (m_initialized) {
            error = u"engine is already initialized"_qs;
            return;
        }
        error = loadModel();
        // A failed load leaves the flag false, so initialize() may be called again.
        m_initialized = !error.has_value();
    });
    return error;
}

LiteRTResult<std::shared_ptr<LiteRTConversation>> LiteRTEngine::createConversation(LiteRTConversation::Config config)
{
    using Result = LiteRTResult<std::shared_ptr<LiteRTConversation>>;
    std::optional<Result> made;
    onExecutor([&] {
        if (!m_initialized)
            made = Result::failure(u"engine is not initialized"_qs);
        else
            made = makeConversation(std::move(config));
    });
    return *made;
}
