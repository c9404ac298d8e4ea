/*
 * Picks a loader for each model by its file extension and assembles the primary and autocomplete
 * backends from the current settings. A name is first resolved to a file by the catalog; a .gguf
 * file goes to llama.cpp, a .litertlm file to the loader given at construction, and a .task file
 * is refused. Each makeBackends() call reads the settings and loads afresh, so replacing the old
 * backends is up to the caller.
 */
#include "ondevice/EdgeBackendFactory.h"

#include "core/AppLog.h"
#include "config/SettingsTable.h"
#include "ondevice/EdgeModelNames.h"
#include "ondevice/LlamaCppEdgeLLM.h"
#include "ondevice/StubEdgeLLM.h"
#include "project/ChildEnvironment.h"

#include <QDir>
#include <QFileInfo>

EdgeBackendFactory::EdgeBackendFactory(EdgeModelFolders folders, LiteRTLoader liteRT)
    : m_folders(std::move(folders))
    , m_liteRT(std::move(liteRT))
{
}

QString EdgeBackendFactory::selectedModelName()
{
    return SettingsTable::edgeModel.value();
}

EdgeLLMPtr EdgeBackendFactory::makeBackend(const QString &modelName, const QString &label, int contextTokens) const
{
    // An empty name means no model was chosen, so it gives null without a log line.
    if (modelName.isEmpty())
        return nullptr;
    const std::optional<QUrl> url = EdgeModelCatalog::url(modelName, m_folders);
    if (!url) {
        appLog(u"🟡 EdgeBackend("_qs + label + u"): no file found for '"_qs + modelName
               + u".gguf' / '.task' / '.litertlm'"_qs);
        return nullptr;
    }
    const QFileInfo file(url->toLocalFile());
    const QString extension = file.suffix();
    if (extension == u"gguf")
        return LlamaCppEdgeLLM::load(*url, contextTokens);
    if (extension == u"task") {
        appLog(u"🔴 EdgeBackend("_qs + label + u"): "_qs + file.fileName() + u" needs MediaPipe"_qs);
        return nullptr;
    }
    // The catalog lists only gguf, task and litertlm files, so what gets this far is a .litertlm
    // file. Without a loader it cannot be opened.
    if (m_liteRT)
        return m_liteRT(*url, contextTokens);
    appLog(u"🔴 EdgeBackend("_qs + label + u"): "_qs + file.fileName() + u" needs the LiteRT-LM runtime"_qs);
    return nullptr;
}

void EdgeBackendFactory::logModelsFolder() const
{
    if (m_folders.models.isEmpty())
        return;
    const QStringList names = QDir(m_folders.models).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    appLog(u"🔵 EdgeBackend.make: Documents/models/ contains "_qs + QString::number(names.size()) + u" file(s): "_qs
           + names.join(u", "_qs));
}

EdgeBackendFactory::Backends EdgeBackendFactory::makeBackends() const
{
    const QString name = selectedModelName();
    appLog(u"🔵 EdgeBackend.make: settings.model.edge = '"_qs + name + u"'"_qs);
    // With autocomplete off the name stays empty, which below means no mini backend at all.
    const bool autocomplete = SettingsTable::autocompleteEnabled.value();
    const QString miniName = autocomplete ? SettingsTable::autocompleteModel.value() : QString();
    logModelsFolder();

    std::optional<QUrl> url;
    if (name.isEmpty())
        appLog(u"🟡 EdgeBackend.make: no model selected — using stub (pick one in Settings → AI Provider)"_qs);
    else
        url = EdgeModelCatalog::url(name, m_folders);
    appLog(u"🔵 EdgeBackend.make: catalog url for '"_qs + name + u"' = "_qs + (url ? url->toLocalFile() : u"nil"_qs));

    // Used twice: exported to child processes and passed to the primary's loader, so that both
    // work with the same window.
    const int contextTokens = edgeContextTokens(name);
    // Children started from now on (the agent runtime) see the size; the
    // program's own environment stays as it was.
    ChildEnvironment::setEdgeContextTokens(contextTokens);
    appLog(u"🔵 EdgeBackend.make: context window for '"_qs + name + u"' = "_qs + QString::number(contextTokens)
           + u" tokens"_qs);

    Backends backends;
    backends.modelName = name;
    backends.primary = makeBackend(name, u"primary"_qs, contextTokens);
    // Callers can rely on a primary that is not null, even when no model is chosen or loading
    // failed.
    if (!backends.primary)
        backends.primary = std::make_shared<StubEdgeLLM>();
    if (miniName.isEmpty())
        return backends;
    // A shared backend avoids loading the same weights twice and keeps the primary's context size,
    // not MiniContextTokens. A stub is not shared: the mini model is then tried by itself, and
    // stays null if that fails too.
    if (miniName == name && !backends.primary->isStub()) {
        backends.mini = backends.primary;
        appLog(u"🟢 EdgeBackend: sharing primary backend for autocomplete (same model)"_qs);
    } else {
        backends.mini = makeBackend(miniName, u"mini"_qs, MiniContextTokens);
    }
    return backends;
}
