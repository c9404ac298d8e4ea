#include "console/ConsolePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

QStringList splitShellWords(const QString &line)
{
    QStringList words;
    QString current;
    bool started = false;
    QChar quote;
    for (const QChar c : line) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                current.append(c);
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            started = true;
        } else if (c == u' ' || c == u'\t') {
            if (started) {
                words.append(current);
                current.clear();
                started = false;
            }
        } else {
            current.append(c);
            started = true;
        }
    }
    if (started)
        words.append(current);
    return words;
}

QString resolveProjectPath(const QString &typed, const ConsolePathContext &context)
{
    if (typed.startsWith(u'/'))
        return typed;
    if (typed.startsWith(u"~/")) {
        QString root = context.projectRoot;
        while (root.size() > 1 && root.endsWith(u'/'))
            root.chop(1);
        return root + typed.mid(1);
    }
    QString base = context.currentDirectory;
    if (typed.isEmpty())
        return base;
    if (!base.endsWith(u'/'))
        base.append(u'/');
    return base + typed;
}

namespace {

// The link's own text, relative or absolute, as stored.
QString readLink(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    QByteArray buffer(4096, '\0');
    const ssize_t length = ::readlink(native.constData(), buffer.data(), size_t(buffer.size()));
    if (length <= 0)
        return {};
    buffer.truncate(length);
    return QFile::decodeName(buffer);
}

} // namespace

QString resolvedPhysicalPath(const QString &absolutePath)
{
    QStringList pending = absolutePath.split(u'/', Qt::SkipEmptyParts);
    QStringList resolved; // components of a real path, root first
    // Index in `resolved` of the first part that does not exist; nothing below
    // it can be a link. A ".." back above it makes the parts after it real
    // candidates again, so they are checked once more.
    qsizetype missingAt = -1;
    int linksFollowed = 0;
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part == u".")
            continue;
        if (part == u"..") {
            if (!resolved.isEmpty())
                resolved.removeLast();
            if (missingAt >= resolved.size())
                missingAt = -1;
            continue;
        }
        resolved.append(part);
        if (missingAt >= 0)
            continue;
        const QString here = u'/' + resolved.join(u'/');
        const QFileInfo info(here);
        if (info.isSymLink()) {
            // A loop or a chain too long to follow: where it leads is
            // unknown, so the path is refused rather than taken as the link.
            if (++linksFollowed > MaxLinksFollowed)
                return {};
            const QString target = readLink(here);
            if (target.isEmpty()) {
                missingAt = resolved.size() - 1;
                continue;
            }
            resolved.removeLast();
            if (target.startsWith(u'/'))
                resolved.clear();
            pending = target.split(u'/', Qt::SkipEmptyParts) + pending;
        } else if (!info.exists()) {
            missingAt = resolved.size() - 1;
        }
    }
    return u'/' + resolved.join(u'/');
}

bool isInsideProjectFolder(const QString &absolutePath, const QString &projectRoot)
{
    const QString root = resolvedPhysicalPath(projectRoot);
    const QString candidate = resolvedPhysicalPath(absolutePath);
    if (root.isEmpty() || candidate.isEmpty())
        return false;
    if (candidate == root)
        return true;
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    return candidate.startsWith(prefix);
}

std::optional<QString> writeRedirectOutput(const QString &text, const QString &typedTarget, bool append,
                                           const ConsolePathContext &context)
{
    const QString path = resolveProjectPath(typedTarget, context);
    if (!isInsideProjectFolder(path, context.projectRoot))
        return u"cannot write outside the project"_qs;
    QByteArray bytes = text.toUtf8();
    if (!bytes.endsWith('\n'))
        bytes.append('\n');
    // Write where a link inside the project really points, never through it elsewhere.
    const QString physical = resolvedPhysicalPath(path);

    // An append rewrites the whole file under a temporary name and renames it over, so a
    // failed write never leaves the file half extended.
    if (append && QFileInfo(physical).isFile()) {
        QFile existing(physical);
        if (!existing.open(QIODevice::ReadOnly))
            return u"cannot write "_qs + path + u": "_qs + existing.errorString();
        const QByteArray before = existing.readAll();
        if (existing.error() != QFileDevice::NoError)
            return u"cannot write "_qs + path + u": "_qs + existing.errorString();
        bytes.prepend(before);
    }

    QSaveFile file(physical);
    if (!file.open(QIODevice::WriteOnly))
        return u"cannot write "_qs + path + u": "_qs + file.errorString();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return u"cannot write "_qs + path + u": "_qs + file.errorString();
    return std::nullopt;
}
