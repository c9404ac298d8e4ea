#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// Where on-device model files are looked for: the top level of the
// application's resources, and the models folder the downloader fills.
struct EdgeModelFolders
{
    QString resources;
    QString models;

    // The resource folder and Documents/models/ (AppPaths).
    static EdgeModelFolders standard();
};

// The model files installed on this machine. Keeps no state: every call
// scans the folders again. Safe on any thread.
namespace EdgeModelCatalog {

// Model file extensions, in the order they are tried.
inline constexpr const char *Extensions[] = {"gguf", "task", "litertlm"};

struct Entry
{
    QString name; // the file name without its extension; the entry's identity
    QUrl url;
    qint64 sizeBytes = 0; // 0 when the size cannot be read

    static Entry fromUrl(const QUrl &url);
    // The name, a dash and the file size, for pickers.
    QString label() const;
    friend bool operator==(const Entry &, const Entry &) = default;
};

size_t qHash(const Entry &entry, size_t seed = 0);

// Largest file first. A resource wins over a downloaded file of its name.
QList<Entry> installed(const EdgeModelFolders &folders = EdgeModelFolders::standard());
// The file of the installed model with exactly this name.
std::optional<QUrl> url(const QString &name, const EdgeModelFolders &folders = EdgeModelFolders::standard());
// The names of the installed models, in catalog order.
QStringList installedNames(const EdgeModelFolders &folders = EdgeModelFolders::standard());

} // namespace EdgeModelCatalog
