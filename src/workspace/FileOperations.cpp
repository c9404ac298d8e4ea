#include "workspace/FileOperations.h"

#include "core/TextBlanks.h"
#include "workspace/NewFileContent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace {

bool isDotName(const QString &name)
{
    return name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..");
}

QString joined(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

} // namespace

namespace FileOperations {

std::optional<QString> createName(const QString &typed)
{
    QString name = TextBlanks::trimmed(typed);
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    if (isDotName(name))
        return std::nullopt;
    return name;
}

std::optional<QString> renameName(const QString &typed, const QString &currentName)
{
    const QString name = typed.trimmed();
    if (isDotName(name) || name == currentName || name.contains(QLatin1Char('/')))
        return std::nullopt;
    return name;
}

bool itemExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString createItem(const QString &folder, const QString &name, bool isFolder)
{
    const QString target = joined(folder, name);
    if (itemExists(target))
        return target;
    if (isFolder) {
        QDir().mkpath(target);
    } else {
        const QByteArray content = NewFileContent::forName(name);
        QSaveFile file(target);
        if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size())
            file.commit();
    }
    return target;
}

bool moveTo(const QString &item, const QString &destination)
{
    // renameat2 refuses a taken name in the same step; rename(2) alone would
    // replace a file or an empty folder there.
    const QByteArray from = QFile::encodeName(item);
    const QByteArray to = QFile::encodeName(destination);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that flag: check, then rename.
    return !itemExists(destination) && ::rename(from.constData(), to.constData()) == 0;
}

bool removeItem(const QString &item)
{
    const QFileInfo info(item);
    // QDir::removeRecursively on a link to a folder would empty its target.
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(item);
    return QDir(item).removeRecursively();
}

QString uniqueImportDestination(const QString &folder, const QString &name)
{
    const QString first = joined(folder, name);
    if (!itemExists(first))
        return first;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    for (int n = 2;; ++n) {
        QString candidate = base + QLatin1Char('-') + QString::number(n);
        if (!extension.isEmpty())
            candidate += QLatin1Char('.') + extension;
        if (!itemExists(joined(folder, candidate)))
            return joined(folder, candidate);
    }
}

QStringList importFiles(const QStringList &files, const QString &root)
{
    QStringList failures;
    for (const QString &source : files) {
        const QString name = QFileInfo(source).fileName();
        QFile file(source);
        if (!file.copy(uniqueImportDestination(root, name)))
            failures.append(name + QStringLiteral(": ") + file.errorString());
    }
    return failures;
}

std::optional<QString> pickerFolderTarget(const QString &root, const QString &typed)
{
    const QString name = TextBlanks::trimmed(typed);
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return std::nullopt;
    const QString relative = QDir::cleanPath(name);
    if (relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")))
        return std::nullopt;
    QString path = root;
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        path = joined(path, part);
        if (QFileInfo(path).isSymLink())
            return std::nullopt;
    }
    return path;
}

QString deleteConfirmationTitle(const QString &item, const QString &relativePath)
{
    if (item.isEmpty())
        return {};
    const QFileInfo info(item);
    if (!info.isSymLink() && info.isDir())
        return QStringLiteral("Delete the folder \u201C%1\u201D and everything inside it? This can't be undone.")
            .arg(relativePath);
    return QStringLiteral("Delete \u201C%1\u201D? This can't be undone.").arg(relativePath);
}

} // namespace FileOperations
