/*
 * Finds the workspace or project to build for a folder and picks a scheme from xcodebuild's JSON
 * listing. A workspace wins over a project only within the same folder: a project at the top beats
 * a workspace one level down. The two halves share no state, and the scheme half uses the
 * container path only for its name, without reading the file system.
 */
#include "devices/XcodeProject.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr auto DependencyProject = "Pods.xcodeproj";

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Unsorted);
}

std::optional<XcodeContainer> findProjectIn(const QString &folder)
{
    const QStringList entries = entriesOf(folder);
    for (const QString &name : entries) {
        if (name.endsWith(QLatin1String(".xcworkspace")))
            return XcodeContainer{true, folder + QLatin1Char('/') + name};
    }
    for (const QString &name : entries) {
        if (name.endsWith(QLatin1String(".xcodeproj")) && name != QLatin1String(DependencyProject))
            return XcodeContainer{false, folder + QLatin1Char('/') + name};
    }
    return std::nullopt;
}

QStringList schemesOf(const QJsonObject &listing)
{
    const QJsonValue workspace = listing.value(QLatin1String("workspace"));
    // A "workspace" object is used even when it lists no schemes; "project" is not consulted then.
    const QJsonObject container
        = workspace.isObject() ? workspace.toObject() : listing.value(QLatin1String("project")).toObject();
    // A list holding anything but texts counts as no list.
    QStringList schemes;
    for (const QJsonValue &scheme : container.value(QLatin1String("schemes")).toArray()) {
        if (!scheme.isString())
            return {};
        schemes.append(scheme.toString());
    }
    return schemes;
}

} // namespace

std::optional<XcodeContainer> findXcodeProject(const QString &folder)
{
    if (auto found = findProjectIn(folder))
        return found;
    for (const QString &name : entriesOf(folder)) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString child = folder + QLatin1Char('/') + name;
        if (!QFileInfo(child).isDir())
            continue;
        if (auto found = findProjectIn(child))
            return found;
    }
    return std::nullopt;
}

std::optional<QString> pickScheme(const QString &listOutput, const QString &containerPath)
{
    const QJsonDocument document = QJsonDocument::fromJson(listOutput.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QStringList schemes = schemesOf(document.object());
    if (schemes.isEmpty())
        return std::nullopt;
    // Only the last suffix is cut: "/work/My.App.xcworkspace" gives "My.App".
    const QString name = QFileInfo(containerPath).completeBaseName();
    if (schemes.contains(name))
        return name;
    // With the schemes "Pods-Shop" and "Demo" and a container named "Shop", no name matches,
    // "Pods-Shop" is passed over and "Demo" is picked.
    for (const QString &scheme : schemes) {
        if (!scheme.startsWith(QLatin1String("Pods")))
            return scheme;
    }
    return schemes.first();
}
