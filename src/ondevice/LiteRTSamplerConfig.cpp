/*
 * Checks the sampler's settings in turn, reporting the first bad one, and draws seeds from 1
 * upward.
 */
#include "ondevice/LiteRTSamplerConfig.h"

#include <QRandomGenerator>

LiteRTResult<LiteRTSamplerConfig> LiteRTSamplerConfig::make(int topK, float topP, float temperature, int seed)
{
    using Result = LiteRTResult<LiteRTSamplerConfig>;
    if (topK < 1)
        return Result::failure(u"top_k must be at least 1"_qs);
    // Negated so that NaN, which fails both comparisons, is refused too.
    if (!(topP >= 0.0f && topP <= 1.0f))
        return Result::failure(u"top_p must lie in 0 … 1"_qs);
    if (!(temperature >= 0.0f))
        return Result::failure(u"temperature must not be negative"_qs);
    LiteRTSamplerConfig config;
    config.topK = topK;
    config.topP = topP;
    config.temperature = temperature;
    config.seed = seed;
    return config;
}

int LiteRTSamplerConfig::randomSeed()
{
    // bounded() excludes its limit, so the sum peaks at 2147483646.
    return 1 + int(QRandomGenerator::system()->bounded(2147483646u));
}
