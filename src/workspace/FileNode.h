#pragma once

#include <QList>
#include <QString>

#include <optional>

// One entry of the project tree. `children` is absent for files and for
// folders listed without being opened (skipped names, the depth limit, links);
// present, possibly empty, for opened folders. A node is known by its path.
struct FileNode
{
    QString path;
    bool isDirectory = false;
    std::optional<QList<FileNode>> children;
    // What a symbolic link names, as written in it; empty for anything else.
    QString linkTarget;

    bool isLink() const { return !linkTarget.isEmpty(); }

    QString name() const;
};
