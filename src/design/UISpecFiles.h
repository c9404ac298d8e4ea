#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// Where UI specs and Mermaid diagrams live in a project, and how names turn
// into their files. Every function takes the project folder as an argument
// and reads only the file system; any thread.
class UISpecFiles
{
public:
    static constexpr auto DesignFolder = "design";
    static constexpr auto DefaultFile = "design/ui.json";
    static constexpr auto JsonSuffix = ".json";

    // Every ".json" file below `folder` that reads as a UI spec, in walk
    // order. Hidden entries and the folders "vendor", ".vantle",
    // "usage_logs", "__pycache__", "node_modules" and ".git" (exact names)
    // are skipped; a symbolic link is never entered as a folder.
    static QList<QUrl> findUISpecFiles(const QString &folder);
    // The same walk: every ".mmd" and ".mermaid" file, unread. Both walks
    // hand on only regular files and links to them inside `folder`.
    static QList<QUrl> findMermaidFiles(const QString &folder);
    static bool isDiagramName(const QString &name);
    // The project-relative paths of both walks, sorted by code point of
    // their canonical form (upper case before lower case).
    static QStringList availableSpecs(const QString &folder);

    // A screen name, file name or project-relative path to its file: ".json"
    // added unless present; a path with "/" below the project; else
    // design/<name>, <name>, or the first discovered spec of that file name
    // that exists inside the project; else design/<name> (missing).
    static QUrl specURL(const QString &name, const QString &projectFolder);
    // The path below `base` with links resolved, else the last component.
    static QString specRelativePath(const QUrl &file, const QString &base);
    // projectFolder/design, made with its parents (a failure is left to the
    // write that follows).
    static QString ensureDesignFolder(const QString &projectFolder);
    // A file that exists and, with links resolved, lies below the project:
    // what specs named from spec content may open.
    static bool existsInsideProject(const QString &path, const QString &projectFolder);
};
