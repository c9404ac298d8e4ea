/*
 * Creates the program's folder and ignore file through ProjectFiles; both entry points end in
 * writeIgnoreFile() and differ in whether a missing folder is made or simply accepted.
 */
#include "project/ProgramFolder.h"

#include "project/ProjectFiles.h"

namespace {

bool writeIgnoreFile(const ProjectFiles &files)
{
    const QString ignore = QString::fromLatin1(ProgramFolder::IgnoreFile);
    if (files.exists(ignore))
        return true;
    // createNew never replaces a file another writer made meanwhile.
    return files.createNew(ignore, QByteArray(ProgramFolder::IgnoreContent)) || files.exists(ignore);
}

} // namespace

bool ProgramFolder::prepare(const ProjectFiles &files)
{
    if (files.root().isEmpty() || !files.makeFolder(QString::fromLatin1(Name)))
        return false;
    return writeIgnoreFile(files);
}

bool ProgramFolder::keepOutOfCommits(const ProjectFiles &files)
{
    if (files.root().isEmpty() || !files.exists(QString::fromLatin1(Name)))
        return true;
    // Something other than a folder has this name, so no ignore file can go inside and the call
    // fails.
    if (!files.isFolder(QString::fromLatin1(Name)))
        return false;
    return writeIgnoreFile(files);
}

bool ProgramFolder::keepOutOfCommits(const QString &projectRoot)
{
    return keepOutOfCommits(ProjectFiles(projectRoot));
}
