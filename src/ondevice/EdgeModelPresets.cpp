/*
 * Assembles the catalog of downloadable models from two layers, a local list and a remote one, and
 * builds presets for pasted links. The local layer is the resource file, or the built-in table
 * when that file gives nothing usable. The remote layer starts from the list kept in the settings
 * and is replaced when a fetch succeeds. Both meet in merge, where the remote entry wins for an id
 * they share. The remote list sits behind a mutex and is handed out as a copy, while a failed
 * fetch leaves both it and the stored one as they were.
 */
#include "ondevice/EdgeModelPresets.h"

#include "core/ReplySizeCap.h"
#include "config/SettingsTable.h"
#include "ondevice/HuggingFaceClient.h"
#include "platform/AppPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoro/QCoroSignal>

#include <memory>

namespace EdgeModelPresets {

namespace {

// The preset list is a few kilobytes; an answer past this is not one.
constexpr qint64 MaxPresetListBytes = 1024 * 1024;

constexpr quint64 PresetGiB = 1024ull * 1024ull * 1024ull;

// No value in `presets` means the settings have not been read yet; an empty list means they were
// read and held nothing usable. The mutex guards that field.
struct RemoteState
{
    QMutex mutex;
    std::optional<QList<EdgeModelPreset>> presets;
};

RemoteState &remoteState()
{
    static RemoteState state;
    return state;
}

QNetworkAccessManager &presetNetwork()
{
    // Never destroyed: a manager must not outlive the application object.
    static auto *network = new QNetworkAccessManager;
    return *network;
}

QUrl huggingFaceLink(const QString &path, bool download)
{
    QUrl url = HuggingFaceClient::baseURL();
    QString base = url.path();
    // Trailing slashes go because `path` starts with one: a base path of "/mirror/" and "/Qwen/x"
    // give "/mirror/Qwen/x", not a double slash.
    while (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + path);
    if (download)
        url.setQuery(QStringLiteral("download=true"));
    return url;
}

// Three sizes in bytes follow the runtime (file, minimum RAM, recommended RAM), and the compiler
// will not notice if they are swapped. The blurb and the learn-more link keep their defaults until
// the caller sets them.
EdgeModelPreset builtInPreset(const char *id, const char *name, const QString &path, const char *extension,
                              EdgeModelPreset::Runtime runtime, qint64 bytes, quint64 minRAM, quint64 recommendedRAM,
                              bool gated, const char *badge, const char *icon)
{
    EdgeModelPreset preset;
    preset.id = QString::fromUtf8(id);
    preset.displayName = QString::fromUtf8(name);
    preset.url = huggingFaceLink(path, true);
    preset.fileExtension = QString::fromUtf8(extension);
    preset.runtime = runtime;
    preset.approxBytes = bytes;
    preset.minRAMBytes = minRAM;
    preset.recommendedRAMBytes = recommendedRAM;
    preset.requiresHFToken = gated;
    preset.badge = QString::fromUtf8(badge);
    preset.badgeIcon = QString::fromUtf8(icon);
    return preset;
}

} // namespace

// Built anew on each call, because the links are made from the current base address. The order of
// the returned list is the order the merged catalog starts with when this table is used.
QList<EdgeModelPreset> builtIn()
{
    using Runtime = EdgeModelPreset::Runtime;
    const QString gemmaRepo = QStringLiteral("/litert-community/Gemma3-1B-IT");
    const QString gemmaFile
        = gemmaRepo + QStringLiteral("/resolve/main/Gemma3-1B-IT_multi-prefill-seq_q4_block128_ekv4096");

    EdgeModelPreset gemma
        = builtInPreset("gemma", "Gemma 3 1B IT (Q4, .task)", gemmaFile + u".task"_qs, "task", Runtime::liteRTLM,
                        672000000, 3 * PresetGiB, 6 * PresetGiB, true, "POLISH + AGENT (MediaPipe)", "star.fill");
    gemma.blurb = QStringLiteral(
        "Google's on-device LLM via the older MediaPipe Tasks GenAI SDK. Production-grade memory management; less "
        "likely to crash on long generations than llama.cpp. License-gated — accept Google's terms on Hugging Face "
        "first.");
    // The learn-more link opens the repository page, so it goes without the download query that
    // the file links carry.
    gemma.learnMoreURL = huggingFaceLink(gemmaRepo, false);

    EdgeModelPreset gemmaLiteRT
        = builtInPreset("gemma-litertlm", "Gemma 3 1B IT (LiteRT-LM, C++ API)", gemmaFile + u".litertlm"_qs, "litertlm",
                        Runtime::liteRTLM, 672000000, 3 * PresetGiB, 6 * PresetGiB, true,
                        "BEST FOR POLISH + AGENT (LiteRT-LM)", "star.fill");
    gemmaLiteRT.blurb = QStringLiteral(
        "The same Gemma weights served through Google's newer on-device SDK, LiteRT-LM — the recommended path once the "
        "LiteRT-LM runtime is part of the app. License-gated — accept Google's terms on Hugging Face first.");
    gemmaLiteRT.learnMoreURL = QUrl(QStringLiteral("https://ai.google.dev/edge/litert/genai/litert-lm"));

    const QString qwenRepo = QStringLiteral("/Qwen/Qwen2.5-Coder-3B-Instruct-GGUF");
    EdgeModelPreset qwen = builtInPreset("qwen", "Qwen2.5-Coder 3B (Q4_K_M)",
                                         qwenRepo + u"/resolve/main/qwen2.5-coder-3b-instruct-q4_k_m.gguf"_qs, "gguf",
                                         Runtime::llamacpp, 2020000000, 6 * PresetGiB, 8 * PresetGiB, false,
                                         "ALTERNATE FOR POLISH + AGENT", "circle.hexagongrid.fill");
    qwen.blurb = QStringLiteral("Polish + agent quality on llama.cpp. ~2 GB on disk, ~3 GB RAM. Apache 2.0, no token "
                                "needed. Crashes on long generations under memory pressure — keep specs simple.");
    qwen.learnMoreURL = huggingFaceLink(qwenRepo, false);

    const QString miniRepo = QStringLiteral("/Qwen/Qwen2.5-0.5B-Instruct-GGUF");
    EdgeModelPreset mini = builtInPreset(
        "qwen-mini", "Qwen2.5 0.5B (Q4_K_M)", miniRepo + u"/resolve/main/qwen2.5-0.5b-instruct-q4_k_m.gguf"_qs, "gguf",
        Runtime::llamacpp, 480000000, 2 * PresetGiB, 4 * PresetGiB, false, "FOR INLINE AUTOCOMPLETE", "bolt.fill");
    mini.blurb = QStringLiteral(
        "Inline autocomplete only. ~480 MB. Apache 2.0. Drop in if you want ghost-text suggestions while typing.");
    mini.learnMoreURL = huggingFaceLink(miniRepo, false);

    return {gemma, gemmaLiteRT, qwen, mini};
}

// A file that is missing, does not decode or lists no models gives none in each case, so the
// caller needs a single test before falling back.
std::optional<QList<EdgeModelPreset>> fromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<QList<EdgeModelPreset>> presets = decodeEdgeModelPresetList(file.readAll());
    if (!presets || presets->isEmpty())
        return std::nullopt;
    return presets;
}

QList<EdgeModelPreset> resourcePresets()
{
    // Read once per process: a later change to the file shows only after a restart, and a failed
    // first read is remembered as well.
    static const std::optional<QList<EdgeModelPreset>> resource
        = fromFile(AppPaths::resourcesDir() + u'/' + QLatin1String(ResourceFileName));
    // The built-in links follow the Hugging Face address of the moment.
    return resource ? *resource : builtIn();
}

// The stored bytes pass the same decoder as a fetched answer, so a stored list that no longer
// decodes counts as absent.
std::optional<QList<EdgeModelPreset>> cachedRemotePresets()
{
    const std::optional<QByteArray> stored = SettingsTable::remoteEdgeModels.stored();
    if (!stored)
        return std::nullopt;
    std::optional<QList<EdgeModelPreset>> presets = decodeEdgeModelPresetList(*stored);
    if (!presets || presets->isEmpty())
        return std::nullopt;
    return presets;
}

// The first call fills the state from the settings; failure is kept as an empty list, so the
// settings are not decoded again on each call. The mutex is not recursive, so this must not be
// called while holding it.
QList<EdgeModelPreset> remotePresets()
{
    RemoteState &state = remoteState();
    QMutexLocker lock(&state.mutex);
    if (!state.presets)
        state.presets = cachedRemotePresets().value_or(QList<EdgeModelPreset>{});
    return *state.presets;
}

// An id keeps the place where it first appeared but takes the content of its last appearance: [a,
// b] merged with [b2, c], where b2 has b's id, gives [a, b2, c]. Duplicates inside one list
// collapse the same way.
QList<EdgeModelPreset> merge(const QList<EdgeModelPreset> &first, const QList<EdgeModelPreset> &second)
{
    QStringList order;
    QHash<QString, EdgeModelPreset> byId;
    for (const QList<EdgeModelPreset> *list : {&first, &second}) {
        for (const EdgeModelPreset &preset : *list) {
            if (!byId.contains(preset.id))
                order.append(preset.id);
            byId.insert(preset.id, preset);
        }
    }
    QList<EdgeModelPreset> merged;
    for (const QString &id : order)
        merged.append(byId.value(id));
    return merged;
}

QList<EdgeModelPreset> all()
{
    // The remote list goes second so that it can correct a local entry, and its new ids follow
    // after the local ones.
    return merge(resourcePresets(), remotePresets());
}

QUrl remoteListURL()
{
    QUrl url(SettingsTable::downloadHost.value());
    QString base = url.path();
    while (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + QLatin1String(RemoteListPath));
    return url;
}

// Each failure ends the coroutine quietly, without a result for the caller. State and settings
// change only after the answer has been decoded and found not empty.
QCoro::Task<> fetchRemotePresets()
{
    const QUrl url = remoteListURL();
    // The address comes from a setting, so anything but a web scheme, including none at all, ends
    // here before a request is made.
    if (url.scheme() != u"https" && url.scheme() != u"http")
        co_return;
    QNetworkRequest request(url);
    request.setTransferTimeout(FetchTimeoutMs);
    // Skips any HTTP cache, which could otherwise answer with an older list.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Released through deleteLater because the coroutine can resume from within the reply's own
    // finished signal, where deleting the sender at once would be unsafe.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(presetNetwork().get(request),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    // An answer past the cap ends as a failed transfer: the built-in list stays.
    ReplySizeCap::apply(reply.get(), MaxPresetListBytes);
    // A reply that has already finished will not emit the signal again, so awaiting it then would
    // never return.
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    // An answer without a transfer error may still have another status, such as 204, so 200 is
    // required as well.
    if (reply->error() != QNetworkReply::NoError
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return;
    const QByteArray body = ReplySizeCap::body(reply.get());
    std::optional<QList<EdgeModelPreset>> presets = decodeEdgeModelPresetList(body);
    if (!presets || presets->isEmpty())
        co_return;
    // The first-use value is taken before the fetched list replaces it.
    remotePresets();
    {
        // The inner block releases the mutex before the settings are written. `presets` is moved
        // from here on and must not be used again.
        RemoteState &state = remoteState();
        QMutexLocker lock(&state.mutex);
        state.presets = std::move(*presets);
    }
    // The raw bytes are stored, not a re-encoded list, and cachedRemotePresets decodes them with
    // the same function that accepted them here.
    SettingsTable::remoteEdgeModels.write(body);
}

// Takes the id and name from the link's file name. A path ending in "My%20Model(v2).Q4.gguf" has
// the stem "My Model(v2).Q4", which becomes the display name unless one is given, and the id
// "My-Modelv2.Q4". The id is not compared with other models here, so the caller has to resolve a
// clash.
std::optional<EdgeModelPreset> customPreset(const QUrl &url, const std::optional<QString> &displayName)
{
    const QFileInfo file(url.path(QUrl::FullyDecoded));
    const QString extension = file.suffix().toLower();
    // The extension also decides the runtime below, so a file type without one is turned away.
    if (extension != u"gguf" && extension != u"task" && extension != u"litertlm")
        return std::nullopt;
    const QString stem = file.completeBaseName();
    QString id;
    QString dashed = stem;
    dashed.replace(u' ', u'-');
    // Letters and digits of any script stay; other characters, separators among them, are dropped.
    for (const QChar c : std::as_const(dashed)) {
        if (c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.')
            id.append(c);
    }
    // A stem made only of dropped characters leaves an empty id, and one such as ".." is refused
    // too.
    if (!EdgeModelPreset::isSafeId(id))
        return std::nullopt;

    EdgeModelPreset preset;
    preset.id = id;
    preset.displayName = displayName.value_or(stem);
    preset.url = url;
    // The link does not tell the size, and 0 stands for unknown: downloadBytes then reports 0 as
    // well.
    preset.approxBytes = 0;
    preset.blurb = QString::fromUtf8(CustomBlurb);
    preset.fileExtension = extension;
    preset.requiresHFToken = false;
    preset.runtime = extension == u"gguf" ? EdgeModelPreset::Runtime::llamacpp : EdgeModelPreset::Runtime::liteRTLM;
    preset.badge = QStringLiteral("CUSTOM URL");
    preset.badgeIcon = QStringLiteral("link");
    return preset;
}

// Returns the state to "not read yet", so the next remotePresets call decodes the settings again.
// The settings and the resource list already read stay as they are.
void reloadForTesting()
{
    RemoteState &state = remoteState();
    QMutexLocker lock(&state.mutex);
    state.presets.reset();
}

} // namespace EdgeModelPresets
