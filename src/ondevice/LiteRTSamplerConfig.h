#pragma once

#include "ondevice/LiteRTResult.h"

// The sampler of one conversation. Making one refuses a top-k below 1, a
// top-p outside 0 … 1 and a negative temperature.
struct LiteRTSamplerConfig
{
    int topK = 1;
    float topP = 1.0f;
    float temperature = 0.0f;
    int seed = 0;

    static LiteRTResult<LiteRTSamplerConfig> make(int topK, float topP, float temperature, int seed);
    // 1 + a uniformly random integer in 0 … 2147483645, from the system's
    // random source: a new one for every conversation.
    static int randomSeed();
};
