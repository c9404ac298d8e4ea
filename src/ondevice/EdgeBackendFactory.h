#pragma once

#include "ondevice/EdgeLLM.h"
#include "ondevice/EdgeModelCatalog.h"

#include <QUrl>

#include <functional>

// Turns the user's on-device model settings into the host's two backends:
// the primary (the stub when nothing loads) and the optional autocomplete
// ("mini") backend, which is the primary itself when both name one model.
// Reads the standard defaults itself; takes no locks.
class EdgeBackendFactory
{
public:
    static constexpr int MiniContextTokens = 1024;

    // Loads a ".litertlm" file; none when it cannot.
    using LiteRTLoader = std::function<EdgeLLMPtr(const QUrl &url, int contextTokens)>;

    struct Backends
    {
        EdgeLLMPtr primary;
        EdgeLLMPtr mini; // may be null, or the primary itself
        QString modelName; // the setting the backends were built for
    };

    explicit EdgeBackendFactory(EdgeModelFolders folders = EdgeModelFolders::standard(), LiteRTLoader liteRT = {});

    // One backend for a model name; label ("primary" or "mini") is for the log.
    EdgeLLMPtr makeBackend(const QString &modelName, const QString &label, int contextTokens) const;
    // Both backends, from the settings as they are now. Also hands the
    // primary's context size to child processes started from now on.
    Backends makeBackends() const;

    static QString selectedModelName();

private:
    void logModelsFolder() const;

    EdgeModelFolders m_folders;
    LiteRTLoader m_liteRT;
};
