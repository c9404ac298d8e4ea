/*
 * Finds model files by scanning the resource folder, then the models folder, and merges them into
 * one list keyed by file name without extension. installed() does the scan, and both url() and
 * installedNames() are built on it, so a lookup by name sees the same winner among files of one
 * name as the list shows.
 */
#include "ondevice/EdgeModelCatalog.h"

#include "ondevice/EdgeModelFormat.h"
#include "ondevice/EdgeModelNames.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

EdgeModelFolders EdgeModelFolders::standard()
{
    return {AppPaths::resourcesDir(), AppPaths::documentsDir() + u"/models"_qs};
}

namespace EdgeModelCatalog {

Entry Entry::fromUrl(const QUrl &url)
{
    const QFileInfo info(url.toLocalFile());
    // completeBaseName() cuts only the last suffix, so "phi-3.5-mini.gguf" is named
    // "phi-3.5-mini".
    return {info.completeBaseName(), url, info.isFile() ? info.size() : 0};
}

QString Entry::label() const
{
    return name + u" — "_qs + EdgeModelFormat::sizeLabel(sizeBytes);
}

size_t qHash(const Entry &entry, size_t seed)
{
    return qHashMulti(seed, entry.name, entry.url, entry.sizeBytes);
}

namespace {

bool isModelExtension(const QString &suffix)
{
    // The comparison is case-sensitive: "gguf" matches, "GGUF" does not.
    return std::any_of(std::begin(Extensions), std::end(Extensions),
                       [&](const char *extension) { return suffix == QLatin1String(extension); });
}

} // namespace

QList<Entry> installed(const EdgeModelFolders &folders)
{
    // Names in the order they were first stored, so that equal sizes keep it.
    QStringList order;
    QHash<QString, Entry> byName;
    // With `replace` a later file takes over the entry of its name but keeps its place in `order`;
    // without it the first file stored stays.
    const auto store = [&](const QFileInfo &file, bool replace) {
        const Entry entry = Entry::fromUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
        if (byName.contains(entry.name) && !replace)
            return;
        if (!byName.contains(entry.name))
            order.append(entry.name);
        byName.insert(entry.name, entry);
    };
    if (!folders.resources.isEmpty()) {
        const QDir resources(folders.resources);
        for (const char *extension : Extensions) {
            const QStringList filter{u"*."_qs + QLatin1String(extension)};
            for (const QFileInfo &file : resources.entryInfoList(filter, QDir::Files | QDir::Hidden, QDir::Name)) {
                // QDir matches name filters without regard to case, so the suffix is compared
                // again exactly. Among resources of one name the later extension wins: x.litertlm
                // replaces x.gguf.
                if (file.suffix() == QLatin1String(extension) && isModelWeightFile(file.filePath()))
                    store(file, true);
            }
        }
    }
    if (!folders.models.isEmpty()) {
        const QDir models(folders.models);
        for (const QFileInfo &file : models.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
            // Here nothing is replaced: a resource keeps its name, and of two downloads the first
            // by file name wins, x.gguf before x.task.
            if (isModelExtension(file.suffix()) && isModelWeightFile(file.filePath()))
                store(file, false);
        }
    }
    QList<Entry> entries;
    for (const QString &name : order)
        entries.append(byName.value(name));
    // A stable sort is needed for files of equal size to stay in the order they were found.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.sizeBytes > b.sizeBytes; });
    return entries;
}

std::optional<QUrl> url(const QString &name, const EdgeModelFolders &folders)
{
    for (const Entry &entry : installed(folders)) {
        if (entry.name == name)
            return entry.url;
    }
    return std::nullopt;
}

QStringList installedNames(const EdgeModelFolders &folders)
{
    QStringList names;
    for (const Entry &entry : installed(folders))
        names.append(entry.name);
    return names;
}

} // namespace EdgeModelCatalog
