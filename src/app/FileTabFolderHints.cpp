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

// The last `count` folder names, or all of them.
QStringList folderTail(const QStringList &folders, qsizetype count)
{
    return folders.mid(folders.size() - std::min(count, folders.size()));
}

// As shown: a tail that is the whole folder starts at the top, so that it
// never reads like the end of a deeper one.
QString shownTail(const QStringList &folders, qsizetype count)
{
    const QString tail = folderTail(folders, count).join(QLatin1Char('/'));
    return count >= folders.size() ? QLatin1Char('/') + tail : tail;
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
        const QStringList tail = folderTail(own.folders, count);
        const bool distinct = std::none_of(namesakes.begin(), namesakes.end(), [&](const TabPath *other) {
            return folderTail(other->folders, count) == tail;
        });
        if (distinct)
            return shownTail(own.folders, count);
    }
    return shownTail(own.folders, own.folders.size());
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
