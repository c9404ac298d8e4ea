#include "devices/ToolLocator.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Programs of this system that share a name with a developer tool.
bool isForeignNamesake(const QFileInfo &candidate)
{
    const QString target = QFileInfo(candidate.canonicalFilePath()).fileName();
    return target == QLatin1String("xdg-open") || target == QLatin1String("openvt");
}

bool isUsable(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable() && !isForeignNamesake(info);
}

} // namespace

QString locateTool(const QString &usualPath)
{
    if (isUsable(usualPath))
        return usualPath;
    const QString name = QFileInfo(usualPath).fileName();
    const QStringList folders = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &folder : folders) {
        // A relative entry would find whatever the working folder holds.
        if (!QDir::isAbsolutePath(folder))
            continue;
        const QString candidate = QDir(folder).filePath(name);
        if (isUsable(candidate))
            return candidate;
    }
    return {};
}
