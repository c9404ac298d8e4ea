#pragma once

#include "workspace/GitChange.h"

#include <QList>
#include <QString>

// What `git status --porcelain=v1 -z --branch` says: the branch text of the
// header and the entries, split into the staged list and the list of
// worktree and untracked changes (an entry may be in both).
struct GitStatus
{
    QString branch;
    QList<GitChange> staged;
    QList<GitChange> changes;

    // Records are separated by NUL; a rename or copy record is followed by a
    // record holding the original path. Paths come out exactly as stored.
    static GitStatus parse(const QString &output);
};
