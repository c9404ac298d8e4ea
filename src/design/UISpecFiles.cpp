/*
 * Finds the specs and diagrams of a project on disk and turns names into file URLs. Both searches
 * go through one folder walk and admit only regular files, or links to such files inside the
 * project; specs must also parse. specURL tries the fixed places before it falls back on that
 * search. It can return a path that is missing or outside the project, so a caller checks
 * existsInsideProject before opening it.
 */
#include "design/UISpecFiles.h"

#include "design/UISpecFormat.h"
#include "project/ProjectFileReader.h"
#include "project/ProjectListing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <sys/stat.h>

namespace {

// The part after the last dot, lowered: "home.ui.JSON" gives "json".
QString suffixOf(const QUrl &file)
{
    return QFileInfo(file.toLocalFile()).suffix().toLower();
}

// A regular file, or a link to one that stays inside `folder`: what the walks
// may hand on to be read. A FIFO, device or link out of the project is not.
bool isRegularFileInside(const QUrl &file, const QString &folder)
{
    const QString path = file.toLocalFile();
    struct stat status
    {
    };
    // lstat looks at the entry itself, so a link shows up as a link and can be tested for where it
    // leads before it is followed.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    if (S_ISREG(status.st_mode))
        return true;
    if (!S_ISLNK(status.st_mode) || !ProjectFileReader::resolvesInside(path, folder))
        return false;
    // stat follows the link: one that leads to a folder or a FIFO inside the project is still
    // refused.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

QList<QUrl> UISpecFiles::findUISpecFiles(const QString &folder)
{
    QList<QUrl> specs;
    for (const QUrl &file : listFilesOutsideExcludedFolders(folder)) {
        // The suffix test comes first because loadUISpecFile reads and parses the whole file.
        if (suffixOf(file) == u"json" && isRegularFileInside(file, folder)
            && UISpecFormat::loadUISpecFile(file, folder))
            specs.append(file);
    }
    return specs;
}

QList<QUrl> UISpecFiles::findMermaidFiles(const QString &folder)
{
    QList<QUrl> diagrams;
    for (const QUrl &file : listFilesOutsideExcludedFolders(folder)) {
        const QString suffix = suffixOf(file);
        if ((suffix == u"mmd" || suffix == u"mermaid") && isRegularFileInside(file, folder))
            diagrams.append(file);
    }
    return diagrams;
}

bool UISpecFiles::isDiagramName(const QString &name)
{
    const QString lower = name.toLower();
    return lower.endsWith(u".mmd") || lower.endsWith(u".mermaid");
}

QUrl UISpecFiles::specURL(const QString &name, const QString &projectFolder)
{
    const QString suffix = QString::fromLatin1(JsonSuffix);
    const QString fileName = name.endsWith(suffix) ? name : name + suffix;
    const QDir project(projectFolder);
    // A path is returned without a look at the disk, and filePath keeps an absolute one as it
    // stands.
    if (fileName.contains(u'/'))
        return QUrl::fromLocalFile(project.filePath(fileName));
    const QString inDesign = project.filePath(QString::fromLatin1(DesignFolder) + u'/' + fileName);
    if (existsInsideProject(inDesign, projectFolder))
        return QUrl::fromLocalFile(inDesign);
    const QString atTop = project.filePath(fileName);
    if (existsInsideProject(atTop, projectFolder))
        return QUrl::fromLocalFile(atTop);
    // Comes last because it reads the JSON files of the project: "Home" is tried as
    // design/Home.json, then Home.json, and only then found as, say, screens/Home.json.
    for (const QUrl &spec : findUISpecFiles(projectFolder)) {
        if (spec.fileName() == fileName && existsInsideProject(spec.toLocalFile(), projectFolder))
            return spec;
    }
    return QUrl::fromLocalFile(inDesign);
}

QString UISpecFiles::specRelativePath(const QUrl &file, const QString &base)
{
    return relativePathBelow(file.toLocalFile(), base);
}

QString UISpecFiles::ensureDesignFolder(const QString &projectFolder)
{
    const QString folder = QDir(projectFolder).filePath(QString::fromLatin1(DesignFolder));
    QDir().mkpath(folder);
    return folder;
}

bool UISpecFiles::existsInsideProject(const QString &path, const QString &projectFolder)
{
    return QFileInfo::exists(path) && liesBelowFolder(path, projectFolder);
}

QStringList UISpecFiles::availableSpecs(const QString &folder)
{
    QStringList paths;
    for (const QUrl &file : findUISpecFiles(folder) + findMermaidFiles(folder))
        paths.append(specRelativePath(file, folder));
    // The normal form serves the comparison only; the paths keep their own spelling. Paths that
    // compare equal stay in walk order, specs before diagrams.
    std::stable_sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        return a.normalized(QString::NormalizationForm_C).toUcs4() < b.normalized(QString::NormalizationForm_C).toUcs4();
    });
    return paths;
}
