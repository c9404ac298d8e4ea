/*
 * Lists, reads, writes and removes the markdown files of one project folder, with file access
 * going through ProjectFiles. Reading filters by the listing rule and by the plain file name
 * check, while write and remove apply only the second, so they also accept a name that read would
 * not list.
 */
#include "extensions/MarkdownFolder.h"

#include "project/ProjectFiles.h"

#include <QDir>

bool MarkdownFolder::isListedName(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".md")) && !fileName.startsWith(u'.')
           && fileName.compare(QLatin1String("README.md"), Qt::CaseInsensitive) != 0;
}

QList<MarkdownFolder::Entry> MarkdownFolder::read(const QString &projectRoot, const QString &folder)
{
    const ProjectFiles files(projectRoot);
    const QString path = files.absolutePath(folder);
    // The folder itself must be a folder reached without links.
    if (path.isEmpty() || !files.isFolder(folder))
        return {};
    // Hidden entries, system entries and folders are asked for too, so the checks in the loop
    // decide what is dropped, not the platform's filters.
    const QStringList names
        = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QList<Entry> entries;
    for (const QString &name : names) {
        if (!isListedName(name) || !ProjectFiles::isSafeFileName(name))
            continue;
        // A file without readable text is passed over and the listing goes on.
        if (const auto text = files.readText(folder + u'/' + name))
            entries.append({name, *text});
    }
    return entries;
}

QString MarkdownFolder::fileNameToSave(const std::optional<QString> &existing, const QString &named)
{
    // The existing name wins after a rename, so the save leaves no second file: existing "a.md"
    // with named "b.md" gives "a.md".
    return existing && !existing->isEmpty() ? *existing : named;
}

void MarkdownFolder::write(const QString &projectRoot, const QString &folder, const QString &fileName,
                           const QString &text)
{
    if (ProjectFiles::isSafeFileName(fileName))
        ProjectFiles(projectRoot).write(folder + u'/' + fileName, text.toUtf8());
}

void MarkdownFolder::remove(const QString &projectRoot, const QString &folder, const QString &fileName)
{
    if (ProjectFiles::isSafeFileName(fileName))
        ProjectFiles(projectRoot).remove(folder + u'/' + fileName);
}
