#pragma once

#include <QChar>
#include <QList>
#include <QString>

// One entry of git's status listing. Its identity is `path`, the text the
// rows show: the file's path, or "old -> new" for a rename or copy. The
// commands act on `newPath`; `oldPath` is set only for a rename or copy.
struct GitChange
{
    // How a status letter is tinted; views map these to colours.
    enum class Tint { yellow, green, red, secondary };

    QString path;
    QChar index = u' ';
    QChar work = u' ';
    QString newPath;
    QString oldPath;

    // "U" for an untracked entry, else the index code, else the worktree code.
    QString statusLetter() const;
    bool isUntracked() const { return index == u'?'; }
    bool isRenameOrCopy() const { return !oldPath.isEmpty(); }
    // The part of `path` after its last "/", and everything before it (a
    // folder's trailing "/" does not count).
    QString fileName() const;
    QString folder() const;

    static Tint statusTint(const QString &letter);

    bool operator==(const GitChange &) const = default;
};

Q_DECLARE_METATYPE(GitChange)
