#pragma once

#include <QString>

#include <optional>

// The Xcode workspace or project to build for a folder.
struct XcodeContainer
{
    bool isWorkspace = false;
    // The searched folder's path, "/" and the entry's name.
    QString path;

    bool operator==(const XcodeContainer &) const = default;
};

// The container of `folder`: a workspace in the folder itself, else a project
// there (the dependency project "Pods.xcodeproj" never counts), else the same
// search in each subfolder one level down, in listing order, passing over
// names that begin with ".". Reads the file system only; none when nothing is found.
std::optional<XcodeContainer> findXcodeProject(const QString &folder);

// The scheme to build, from what "xcodebuild -list -json" printed for the
// container at `containerPath`: the scheme named like the container, else the
// first that does not begin with "Pods", else the first. None when the text is
// not a JSON object listing schemes under "workspace" or "project".
std::optional<QString> pickScheme(const QString &listOutput, const QString &containerPath);
