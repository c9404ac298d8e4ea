/*
 * Builds an engine configuration after checking the token window, so that a caller gets either a
 * filled one or an error text. The path, the backends and the cache folder are taken as given,
 * without looking at the disk.
 */
#include "ondevice/LiteRTEngineConfig.h"

LiteRTResult<LiteRTEngineConfig> LiteRTEngineConfig::make(QString modelPath, Backend mainBackend,
                                                          std::optional<Backend> visionBackend,
                                                          std::optional<Backend> audioBackend, int maxNumTokens,
                                                          QString cacheDir)
{
    // A window of 1 passes; 0 and negative counts are refused.
    if (maxNumTokens < 1)
        return LiteRTResult<LiteRTEngineConfig>::failure(u"max_num_tokens must be at least 1, got "_qs
                                                         + QString::number(maxNumTokens));
    LiteRTEngineConfig config;
    config.modelPath = std::move(modelPath);
    config.mainBackend = mainBackend;
    config.visionBackend = visionBackend;
    config.audioBackend = audioBackend;
    config.maxNumTokens = maxNumTokens;
    config.cacheDir = std::move(cacheDir);
    return config;
}
