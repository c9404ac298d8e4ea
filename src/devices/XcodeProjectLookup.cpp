/*
 * Looks for a workspace or project by entry name alone, in the folder itself and then in its
 * direct subfolders, going no deeper.
 */
#include "devices/XcodeProjectLookup.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr auto PodsProject = "Pods.xcodeproj";

// Names as the file system lists them, without sorting.
QStringList listed(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Unsorted);
}

std::optional<XcodeContainer> findProjectIn(const QString &folder)
{
    const QStringList names = listed(folder);
    // Two passes over one listing let a workspace win even when a project is listed before it:
    // "A.xcodeproj", "B.xcworkspace" yields B.
    for (const QString &name : names) {
        if (name.endsWith(QLatin1String(".xcworkspace")))
            return XcodeContainer{true, folder + QLatin1Char('/') + name};
    }
    for (const QString &name : names) {
        if (name.endsWith(QLatin1String(".xcodeproj")) && name != QLatin1String(PodsProject))
            return XcodeContainer{false, folder + QLatin1Char('/') + name};
    }
    return std::nullopt;
}

} // namespace

std::optional<XcodeContainer> findXcodeProject(const QString &folder)
{
    if (auto here = findProjectIn(folder))
        return here;
    for (const QString &name : listed(folder)) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString child = folder + QLatin1Char('/') + name;
        // isDir() follows links, so a link to a folder is searched too.
        if (!QFileInfo(child).isDir())
            continue;
        if (auto below = findProjectIn(child))
            return below;
    }
    return std::nullopt;
}
