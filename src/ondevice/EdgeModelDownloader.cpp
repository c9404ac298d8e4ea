/*
 * Downloads model files into the models folder and tracks, by model id, the progress, the last
 * error, the data for resuming and which models are installed. start() checks name and disk space
 * and hands the work to a transfer that writes a part file; the transfer's signals lead to
 * finishTransfer(), which checks the format and renames the part, or to failTransfer(). m_tasks
 * says which transfer currently owns an id, and a signal from any other is ignored. Resume data
 * and the links of custom models are written to the settings, so they outlast a run.
 */
#include "ondevice/EdgeModelDownloader.h"

#include "core/AppLog.h"
#include "config/SettingsTable.h"
#include "core/AssignIfChanged.h"
#include "ondevice/DeviceFigures.h"
#include "ondevice/EdgeModelFormat.h"
#include "ondevice/EdgeModelCatalog.h"
#include "ondevice/EdgeModelPresets.h"
#include "ondevice/EdgeModelTransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>

#include <filesystem>
#include <system_error>

namespace {

bool isModelFileExtension(const QString &extension)
{
    for (const char *known : EdgeModelCatalog::Extensions) {
        if (extension == QLatin1String(known))
            return true;
    }
    return false;
}

} // namespace

// The folder must be set before the body runs, since refreshInstalled() scans it. An empty folder
// stands for the standard one.
EdgeModelDownloader::EdgeModelDownloader(UserDefaults &defaults, const QString &modelsFolder, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_modelsFolder(modelsFolder)
    , m_network(new QNetworkAccessManager(this))
    , m_resumeData(loadResumeData(defaults))
{
    refreshInstalled();
}

EdgeModelDownloader::~EdgeModelDownloader()
{
    // Transfers still running go first, while the network manager they were given still exists. As
    // plain children they would be destroyed after it, because it was created earlier.
    qDeleteAll(m_tasks);
}

QList<EdgeModelDownloader::Preset> EdgeModelDownloader::allPresets()
{
    return EdgeModelPresets::all();
}

QCoro::Task<> EdgeModelDownloader::fetchRemotePresets()
{
    return EdgeModelPresets::fetchRemotePresets();
}

QString EdgeModelDownloader::modelsFolder() const
{
    return m_modelsFolder.isEmpty() ? EdgeModelFolders::standard().models : m_modelsFolder;
}

QString EdgeModelDownloader::savedExtension(const QUrl &url)
{
    // Only the URL's path counts, without the query: a path ending in "Model.GGUF" gives "gguf". A
    // missing suffix, or one with anything but ASCII letters and digits, falls back to "gguf".
    const QString extension = QFileInfo(url.path(QUrl::FullyDecoded)).suffix().toLower();
    const bool plain = !extension.isEmpty() && std::all_of(extension.cbegin(), extension.cend(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    });
    return plain ? extension : QStringLiteral("gguf");
}

std::optional<QString> EdgeModelDownloader::modelPath(const QString &id, const QString &extension) const
{
    // The id becomes part of a file name and may come from a link or from the settings, so it is
    // checked before any path is built.
    if (!Preset::isSafeId(id) || modelsFolder().isEmpty())
        return std::nullopt;
    const QString lower = extension.toLower();
    if (lower.isEmpty() || lower.contains(u'/') || lower.contains(u'\\') || lower.contains(QChar(0)))
        return std::nullopt;
    const QString path = QDir(modelsFolder()).filePath(id + u'.' + lower);
    // The file must sit directly in the models folder.
    if (QFileInfo(path).absolutePath() != QFileInfo(modelsFolder()).absoluteFilePath())
        return std::nullopt;
    return path;
}

void EdgeModelDownloader::start(const Preset &preset)
{
    const QString id = preset.id;
    // Starting is a no-op for an id that is running or installed, so callers may repeat it. An
    // installed model must be deleted before it can be fetched again.
    if (m_tasks.contains(id) || m_installedIDs.contains(id))
        return;
    setProgress(id, 0.0);
    setError(id, std::nullopt);

    std::optional<EdgeResumeData> resume;
    // The stored data is used up here, whether it fits or not. While the transfer runs nothing is
    // stored for the id; pause() or failTransfer() puts new data back.
    if (m_resumeData.contains(id)) {
        resume = EdgeResumeData::fromBytes(m_resumeData.value(id));
        // A part of another link is not this download's.
        if (resume && resume->url != preset.url)
            resume.reset();
        m_resumeData.remove(id);
        storeResumeData();
        emit resumeDataChanged();
    }
    const QString extension = savedExtension(preset.url);
    const std::optional<QString> target = modelPath(id, extension);
    if (!target || !QDir().mkpath(modelsFolder())) {
        endWithError(id, QString::fromLatin1(SaveFailedText));
        return;
    }
    // Only the missing bytes need room. With 4 GB declared and 1.5 GB already there, 2.5 GB are to
    // come, so 2.6 GB free is refused and 2.7 GB is enough, given the 200 MB margin. The check is
    // skipped when the free space cannot be read (-1) or the preset declares no size.
    const qint64 stillToCome = qint64(preset.downloadBytes()) - (resume ? resume->bytes : 0);
    const qint64 free = DeviceFigures::freeBytesIn(modelsFolder());
    if (free >= 0 && stillToCome > 0 && free - qint64(DeviceFigures::FreeSpaceMargin) < stillToCome) {
        endWithError(id, tr("Not enough free space: this model needs %1 and %2 is free.")
                            .arg(EdgeModelFormat::sizeLabel(stillToCome), EdgeModelFormat::sizeLabel(free)));
        return;
    }
    // The part file lies beside its target, so the final rename stays within one folder and need
    // not copy gigabytes.
    auto *transfer = new EdgeModelTransfer(*m_network, preset.url, *target + QLatin1String(PartSuffix), resume,
                                           maxBytes(preset), this);
    // Registered before start(), because the handlers below drop signals from a transfer that
    // m_tasks does not hold, even one sent at once.
    m_tasks.insert(id, transfer);
    connect(transfer, &EdgeModelTransfer::progressed, this, [this, id, transfer](double fraction) {
        // An update from a transfer that is no longer the id's is stale.
        if (m_tasks.value(id) == transfer)
            setProgress(id, fraction);
    });
    connect(transfer, &EdgeModelTransfer::succeeded, this,
            [this, id, transfer, target = *target] { finishTransfer(id, transfer, target); });
    connect(transfer, &EdgeModelTransfer::failed, this,
            [this, id, transfer](const QString &error, const std::optional<EdgeResumeData> &blob) {
                failTransfer(id, transfer, error, blob);
            });
    transfer->start();
}

void EdgeModelDownloader::endWithError(const QString &id, const QString &error)
{
    setProgress(id, std::nullopt);
    setError(id, error);
}

qint64 EdgeModelDownloader::maxBytes(const Preset &preset)
{
    // Allows a tenth more than declared, as declared sizes may be rounded: 2,000,000,000 gives
    // 2,200,000,000. Without a declared size the result is 0.
    const qint64 declared = qint64(preset.downloadBytes());
    return declared > 0 ? declared + declared / 10 : 0;
}

// The first bytes a file of each format must have. An extension not listed gives an empty array,
// and finishTransfer() then skips the check.
QByteArray EdgeModelDownloader::formatMagic(const QString &extension)
{
    if (extension == u"gguf")
        return QByteArrayLiteral("GGUF");
    // A task bundle is a zip archive.
    if (extension == u"task")
        return QByteArrayLiteral("PK\x03\x04");
    if (extension == u"litertlm")
        return QByteArrayLiteral("LITERTLM");
    return {};
}

void EdgeModelDownloader::finishTransfer(const QString &id, EdgeModelTransfer *transfer, const QString &target)
{
    // A transfer that was paused or replaced no longer owns the id and must not touch its files or
    // state.
    if (m_tasks.value(id) != transfer)
        return;
    m_tasks.remove(id);
    // Deletion is deferred because this runs inside a signal of the transfer itself.
    transfer->deleteLater();
    const QString part = target + QLatin1String(PartSuffix);
    const QString extension = QFileInfo(target).suffix();
    const QByteArray magic = formatMagic(extension);
    QFile head(part);
    // Catches a web page or other wrong content saved under a model's name before it can replace a
    // good file. A part that cannot be opened is treated the same way.
    if (!magic.isEmpty() && (!head.open(QIODevice::ReadOnly) || head.read(magic.size()) != magic)) {
        head.close();
        QFile::remove(part);
        setResume(id, std::nullopt);
        endWithError(id, tr(WrongFormatText).arg(extension.toUpper()));
        return;
    }
    head.close();
    std::error_code failure;
    // rename() replaces the old file in one step; on failure the old stays.
    std::filesystem::rename(part.toStdString(), target.toStdString(), failure);
    // The error_code overload reports failure here instead of throwing through Qt's signal
    // delivery.
    if (failure) {
        appLog(QStringLiteral("🔴 EdgeModelDownloader: save failed for ") + id + QStringLiteral(": ")
               + QString::fromStdString(failure.message()));
        // No resume data exists for this part any more, so keeping it would only fill the disk.
        QFile::remove(part);
        setProgress(id, std::nullopt);
        setError(id, QString::fromLatin1(SaveFailedText));
        return;
    }
    // Progress stays at 1.0 after success; deleteModel() clears it.
    setProgress(id, 1.0);
    // A refresh during the transfer may have listed the id already, and it must not appear twice.
    if (!m_installedIDs.contains(id)) {
        m_installedIDs.append(id);
        emit installedIDsChanged();
    }
    setResume(id, std::nullopt);
}

void EdgeModelDownloader::failTransfer(const QString &id, EdgeModelTransfer *transfer, const QString &error,
                                       const std::optional<EdgeResumeData> &resume)
{
    if (m_tasks.value(id) != transfer)
        return;
    m_tasks.remove(id);
    transfer->deleteLater();
    setProgress(id, std::nullopt);
    setError(id, error);
    // Without resume data nothing is stored, so the next start() begins from zero.
    if (resume)
        setResume(id, resume);
}

void EdgeModelDownloader::pause(const QString &id)
{
    // take() removes the transfer from m_tasks first, so a progress signal sent while it stops is
    // already stale and cannot bring the progress back.
    if (EdgeModelTransfer *transfer = m_tasks.take(id)) {
        const std::optional<EdgeResumeData> resume = transfer->pause();
        transfer->deleteLater();
        setProgress(id, std::nullopt);
        if (resume)
            setResume(id, resume);
        return;
    }
    // With no transfer running, the same call gives up a download paused earlier: its part file
    // and resume data are removed.
    discardResumeData(id);
    setProgress(id, std::nullopt);
}

void EdgeModelDownloader::discardResumeData(const QString &id)
{
    if (!m_resumeData.contains(id))
        return;
    // The part goes first, since the link inside the stored data is what tells the file's
    // extension.
    removePart(id, m_resumeData.value(id));
    setResume(id, std::nullopt);
}

void EdgeModelDownloader::removePart(const QString &id, const QByteArray &blob)
{
    // Data that cannot be read names no file, so nothing is deleted then.
    if (const std::optional<EdgeResumeData> resume = EdgeResumeData::fromBytes(blob)) {
        if (const std::optional<QString> target = modelPath(id, savedExtension(resume->url)))
            QFile::remove(*target + QLatin1String(PartSuffix));
    }
}

void EdgeModelDownloader::setResume(const QString &id, const std::optional<EdgeResumeData> &resume)
{
    // An empty `resume` removes the entry. If there was none, neither the settings are written nor
    // a signal sent.
    if (resume)
        m_resumeData.insert(id, resume->toBytes());
    else if (!m_resumeData.remove(id))
        return;
    storeResumeData();
    emit resumeDataChanged();
}

void EdgeModelDownloader::deleteModel(const QString &id)
{
    if (const std::optional<QString> path = installedURL(id))
        QFile::remove(*path);
    // The id leaves the list even when its file was already gone from the folder.
    if (m_installedIDs.removeAll(id) > 0)
        emit installedIDsChanged();
    setProgress(id, std::nullopt);
}

// Rebuilds the list from disk: catalog models first, in catalog order, then other model files in
// the folder by name. Those have the file name without its last suffix as their id, which is how
// custom downloads are found again after a restart.
void EdgeModelDownloader::refreshInstalled()
{
    QStringList ids;
    for (const Preset &preset : allPresets()) {
        if (installedURL(preset.id) && !ids.contains(preset.id))
            ids.append(preset.id);
    }
    if (!modelsFolder().isEmpty()) {
        const QDir folder(modelsFolder());
        for (const QFileInfo &file : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
            const QString name = file.completeBaseName();
            if (isModelFileExtension(file.suffix().toLower()) && !ids.contains(name))
                ids.append(name);
        }
    }
    if (assignIfChanged(m_installedIDs, ids))
        emit installedIDsChanged();
}

std::optional<QString> EdgeModelDownloader::installedURL(const QString &id) const
{
    // A catalog model is looked for under its own extension first. If that file is missing, the
    // known extensions are tried in order, as they are for ids outside the catalog.
    const QList<Preset> presets = allPresets();
    for (const Preset &preset : presets) {
        if (preset.id != id)
            continue;
        if (const std::optional<QString> path = modelPath(id, preset.fileExtension); path && QFileInfo(*path).isFile())
            return path;
        break;
    }
    for (const char *extension : EdgeModelCatalog::Extensions) {
        if (const std::optional<QString> path = modelPath(id, QLatin1String(extension));
            path && QFileInfo(*path).isFile())
            return path;
    }
    return std::nullopt;
}

qint64 EdgeModelDownloader::installedFileSize(const QString &id) const
{
    // The first existing file in the order of Extensions decides, so x.gguf is measured before
    // x.task. 0 means none was found.
    for (const char *extension : EdgeModelCatalog::Extensions) {
        if (const std::optional<QString> path = modelPath(id, QLatin1String(extension));
            path && QFileInfo(*path).isFile())
            return QFileInfo(*path).size();
    }
    return 0;
}

void EdgeModelDownloader::storeResumeData()
{
    QVariantMap stored;
    // The whole table is written each time, with byte arrays as values, the only type
    // loadResumeData() accepts.
    for (auto it = m_resumeData.cbegin(); it != m_resumeData.cend(); ++it)
        stored.insert(it.key(), it.value());
    SettingsTable::edgeDownloadResumeData.write(m_defaults, stored);
}

QHash<QString, QByteArray> EdgeModelDownloader::loadResumeData(const UserDefaults &defaults)
{
    const QVariant stored = SettingsTable::edgeDownloadResumeData.stored(defaults).value_or(QVariant());
    if (stored.typeId() != QMetaType::QVariantMap)
        return {};
    QHash<QString, QByteArray> blobs;
    const QVariantMap map = stored.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // One value of another type rejects the whole map; downloads then start from zero rather
        // than from partly understood data.
        if (it.value().typeId() != QMetaType::QByteArray)
            return {};
        blobs.insert(it.key(), it.value().toByteArray());
    }
    return blobs;
}

std::optional<QString> EdgeModelDownloader::addCustomPreset(const QUrl &url, const std::optional<QString> &displayName)
{
    std::optional<Preset> preset = EdgeModelPresets::customPreset(url, displayName);
    if (!preset)
        return std::nullopt;
    // Id and link must both match: two links can end in the same file name, and one link may be
    // added again.
    const auto sameLink = [&](const Preset &p) { return p.id == preset->id && p.url == preset->url; };
    if (std::none_of(m_customPresets.cbegin(), m_customPresets.cend(), sameLink)) {
        // A file this link gave in an earlier run is that model, not a new one.
        const std::optional<QString> earlier = idDownloadedFrom(preset->url);
        // Already on disk under its remembered id, so that id is returned and nothing is
        // downloaded.
        if (earlier && m_installedIDs.contains(*earlier))
            return earlier;
        const QString stem = preset->id;
        // A remembered link gets its old id back even if its file is gone; a new link gets a free
        // one.
        preset->id = earlier.value_or(freeCustomID(preset->id));
        // A numbered file is named by its number, or two rows read alike.
        if (!displayName && preset->id != stem)
            preset->displayName = preset->id;
        m_customPresets.append(*preset);
        // Stored before the download starts, so that a later run can tell which link a file came
        // from.
        rememberLink(preset->id, preset->url);
        emit customPresetsChanged();
    }
    // Also reached for a link already in the list, which lets adding it again retry a failed or
    // paused download.
    start(*preset);
    return preset->id;
}

std::optional<QString> EdgeModelDownloader::idDownloadedFrom(const QUrl &url) const
{
    const QVariantMap links = SettingsTable::edgeCustomLinks.stored(m_defaults).value_or(QVariant()).toMap();
    for (auto it = links.cbegin(); it != links.cend(); ++it) {
        // The key comes from the settings and will name a file, so an unsafe one is passed over.
        if (it.value().toString() == url.toString() && EdgeModelPreset::isSafeId(it.key()))
            return it.key();
    }
    return std::nullopt;
}

void EdgeModelDownloader::rememberLink(const QString &id, const QUrl &url)
{
    // Reads the whole map, changes one entry and writes it back; an earlier link under the same id
    // is replaced.
    QVariantMap links = SettingsTable::edgeCustomLinks.stored(m_defaults).value_or(QVariant()).toMap();
    links.insert(id, url.toString());
    SettingsTable::edgeCustomLinks.write(m_defaults, links);
}

QString EdgeModelDownloader::freeCustomID(const QString &id) const
{
    // Another link's file of the same name, a catalog model or a file already
    // in the folder keeps its name: this one is numbered, as a browser numbers
    // a second download of one name, instead of being dropped.
    const QList<Preset> catalog = allPresets();
    const auto taken = [&](const QString &candidate) {
        const auto named = [&](const Preset &p) { return p.id == candidate; };
        return m_installedIDs.contains(candidate) || std::any_of(catalog.cbegin(), catalog.cend(), named)
               || std::any_of(m_customPresets.cbegin(), m_customPresets.cend(), named);
    };
    QString candidate = id;
    // Numbers start at 2: with "phi" and "phi-2" taken, the result is "phi-3".
    for (int number = 2; taken(candidate); ++number)
        candidate = id + u'-' + QString::number(number);
    return candidate;
}

void EdgeModelDownloader::setProgress(const QString &id, std::optional<double> fraction)
{
    // An absent fraction means no download to show, which differs from 0.0, a download just begun.
    // An unchanged value sends no signal.
    if (fraction) {
        if (m_progress.contains(id) && m_progress.value(id) == *fraction)
            return;
        m_progress.insert(id, *fraction);
    } else if (!m_progress.remove(id)) {
        return;
    }
    emit progressChanged();
}

void EdgeModelDownloader::setError(const QString &id, std::optional<QString> error)
{
    if (error) {
        // value() gives an empty string for an unknown id, so contains() is needed to tell a
        // stored empty text from no error.
        if (m_error.value(id) == *error && m_error.contains(id))
            return;
        m_error.insert(id, *error);
    } else if (!m_error.remove(id)) {
        return;
    }
    emit errorChanged();
}
