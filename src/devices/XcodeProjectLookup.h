#pragma once

#include <QString>

#include <optional>

// The Xcode workspace or project to use for a folder.
struct XcodeContainer
{
    bool isWorkspace = false;
    QString path; // the searched folder, "/" and the entry's name

    bool operator==(const XcodeContainer &) const = default;
};

// The folder's first ".xcworkspace" entry, else its first ".xcodeproj" other
// than "Pods.xcodeproj", in the order the file system lists them; when the
// folder holds neither, the first such hit in one of its visible subfolders
// (one level down). None for an unreadable folder or when nothing is found.
// File-system work only: cheap, but keep it off the window's thread.
std::optional<XcodeContainer> findXcodeProject(const QString &folder);
