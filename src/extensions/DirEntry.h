#pragma once

#include <QString>

// One file or folder as a GitHub listing or tree reports it.
struct DirEntry
{
    QString path; // from the repository root, as GitHub gives it
    qint64 size = 0;
    bool isDir = false;

    friend bool operator==(const DirEntry &, const DirEntry &) = default;
};
