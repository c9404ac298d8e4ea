/*
 * The default generateIfIdle() never refuses: it runs generate() to its end and returns true.
 */
#include "ondevice/EdgeLLM.h"

bool EdgeLLM::generateIfIdle(const QString &prompt, int maxTokens, float temperature, const TokenSink &onToken,
                             const EdgeCancelToken &cancel)
{
    generate(prompt, maxTokens, temperature, onToken, cancel);
    return true;
}
