#pragma once

#include "config/SettingsTable.h"
#include "ondevice/EdgeModelPreset.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

// The catalog of downloadable models: the built-in presets, the optional
// "edge-models.json" among the resources that replaces them, and the remote
// list on the download host, merged. The remote list is fetched only when the
// download page asks; its last good body is kept in the standard defaults and
// read again by the next process. Reads are safe on any thread; the fetch and
// the remote list's replacement run on the main thread.
namespace EdgeModelPresets {

// Standard defaults: the raw body of the last accepted remote list.
inline constexpr auto RemoteCacheKey = SettingsTable::remoteEdgeModels.key();
// The download host (shared with the price file) and the list's fixed path on it.
inline constexpr auto DownloadHostKey = SettingsTable::downloadHost.key();
inline constexpr auto DefaultDownloadHost = SettingsTable::downloadHost.fallbackConstant();
inline constexpr auto RemoteListPath = "/vantleagent/downloads/edge-models.json";
inline constexpr auto ResourceFileName = "edge-models.json";
inline constexpr int FetchTimeoutMs = 8000;
inline constexpr auto CustomBlurb = "Custom download — pasted by you. Size and license not verified by VantleAgent; "
                                    "double-check before depending on it.";

// The four presets that stand in when no resource file is usable. Their
// links are on the Hugging Face host of HuggingFaceClient::baseURL().
QList<EdgeModelPreset> builtIn();
// The models of a preset list file at `path` when it reads, decodes and holds
// one or more; otherwise none.
std::optional<QList<EdgeModelPreset>> fromFile(const QString &path);
// The resource file's models (read once per process), else builtIn().
QList<EdgeModelPreset> resourcePresets();
// The cached remote list; none when absent, undecodable or empty.
std::optional<QList<EdgeModelPreset>> cachedRemotePresets();
// The remote list of this process: the cached copy on first use, then the
// last good fetch.
QList<EdgeModelPreset> remotePresets();
// The merged catalog: each id at its first position with its last content.
QList<EdgeModelPreset> all();
QList<EdgeModelPreset> merge(const QList<EdgeModelPreset> &first, const QList<EdgeModelPreset> &second);

QUrl remoteListURL();
// Fetches the remote list and takes it when the answer is exactly 200 and a
// non-empty list; every other outcome changes nothing, silently.
QCoro::Task<> fetchRemotePresets();

// A preset made from a pasted link; none when the link's extension is not a
// model's or its file name leaves no usable id.
std::optional<EdgeModelPreset> customPreset(const QUrl &url, const std::optional<QString> &displayName = {});

// Tests: forget the remote list of this process, as a restart would.
void reloadForTesting();

} // namespace EdgeModelPresets
