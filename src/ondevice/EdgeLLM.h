#pragma once

#include "ondevice/ChatTemplateFamily.h"
#include "ondevice/EdgeCancelToken.h"

#include <QString>

#include <functional>
#include <memory>

// One on-device language model behind the one interface the model host
// uses. Backends are shared: the host holds them, and a generation under way
// holds its backend until it ends, so a reload never cuts one off.
//
// generate() is blocking work: callers run it on a worker thread, and
// onToken is called there, once per piece of text, in order.
class EdgeLLM
{
public:
    using TokenSink = std::function<void(const QString &piece)>;

    virtual ~EdgeLLM() = default;

    virtual QString modelName() const = 0;
    // Runs the prompt verbatim (the caller applies any chat template).
    virtual void generate(const QString &prompt, int maxTokens, float temperature, const TokenSink &onToken,
                          const EdgeCancelToken &cancel = {})
        = 0;
    // As generate(), but gives up at once, returning false, when the backend
    // is busy with another generation. Backends that can run any number of
    // generations at once always run it.
    virtual bool generateIfIdle(const QString &prompt, int maxTokens, float temperature, const TokenSink &onToken,
                                const EdgeCancelToken &cancel = {});
    virtual ChatTemplateFamily templateFamily() const = 0;
    // Prepares the model so that the first request is fast; blocking.
    virtual void warmUp() { }
    // The stand-in used when no model is loaded.
    virtual bool isStub() const { return false; }
};

using EdgeLLMPtr = std::shared_ptr<EdgeLLM>;
