#pragma once

#include "ondevice/LiteRTResult.h"

#include <QString>

#include <optional>

// What an engine is made from: the model file, where each part of the model
// runs, the token window and the runtime's cache folder. Making one opens
// nothing; only a window below one token is refused.
struct LiteRTEngineConfig
{
    enum class Backend { cpu, gpu };

    QString modelPath;
    Backend mainBackend = Backend::gpu;
    std::optional<Backend> visionBackend;
    std::optional<Backend> audioBackend;
    int maxNumTokens = 0;
    QString cacheDir;

    static LiteRTResult<LiteRTEngineConfig> make(QString modelPath, Backend mainBackend,
                                                 std::optional<Backend> visionBackend,
                                                 std::optional<Backend> audioBackend, int maxNumTokens,
                                                 QString cacheDir);
};
