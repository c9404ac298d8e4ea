#include "app/FileTabFolderHints.h"

#include <algorithm>

namespace {

struct TabPath
{
    QString name;
    QStringList folders; // from the top down
};

TabPath tabPath(const QUrl &url)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    TabPath result;
    if (!parts.isEmpty())
        result.name = parts.takeLast();
    result.folders = parts;
    return result;
}

// The last `count` folder names; all of them, from the top, once `count`
// reaches them, so that a folder never reads like the tail of a deeper one.
QString folderTail(const QStringList &folders, qsizetype count)
{
    if (count >= folders.size())
        return QLatin1Char('/') + folders.join(QLatin1Char('/'));
    return folders.mid(folders.size() - count).join(QLatin1Char('/'));
}

QString hintFor(const QList<TabPath> &paths, qsizetype tab)
{
    const TabPath &own = paths.at(tab);
    QList<const TabPath *> namesakes;
    for (qsizetype other = 0; other < paths.size(); ++other)
        if (other != tab && paths.at(other).name == own.name)
            namesakes << &paths.at(other);
    if (namesakes.isEmpty())
        return {};
    for (qsizetype count = 1; count < own.folders.size(); ++count) {
        const QString tail = folderTail(own.folders, count);
        const bool distinct = std::none_of(namesakes.begin(), namesakes.end(), [&](const TabPath *other) {
            return folderTail(other->folders, count) == tail;
        });
        if (distinct)
            return tail;
    }
    return folderTail(own.folders, own.folders.size());
}

} // namespace

QStringList fileTabFolderHints(const QList<QUrl> &urls)
{
    QList<TabPath> paths;
    for (const QUrl &url : urls)
        paths << tabPath(url);
    QStringList hints;
    for (qsizetype tab = 0; tab < paths.size(); ++tab)
        hints << hintFor(paths, tab);
    return hints;
}
