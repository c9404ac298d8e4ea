#include "project/AppRouter.h"

#include "platform/AppPaths.h"
#include "project/ProjectRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {

enum class MoveOutcome { moved, taken, failed };

// Copies into a file that must not exist yet, then removes the original.
MoveOutcome copyThenRemove(const QString &from, const QString &to)
{
    QFile source(from);
    QFile target(to);
    if (!source.open(QIODevice::ReadOnly))
        return MoveOutcome::failed;
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return target.exists() ? MoveOutcome::taken : MoveOutcome::failed;
    const bool written = target.write(source.readAll()) == source.size() && target.flush();
    target.close();
    if (!written || !source.remove()) {
        target.remove();
        return MoveOutcome::failed;
    }
    return MoveOutcome::moved;
}

// Moves without ever replacing a file, even one made a moment ago.
MoveOutcome moveWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return MoveOutcome::moved;
    if (errno == EEXIST)
        return MoveOutcome::taken;
    // Another file system, or one without the no-replace rename.
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS)
        return copyThenRemove(from, to);
    return MoveOutcome::failed;
}

} // namespace

std::optional<OpenedNotebook> OpenedNotebook::fromURL(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QFileInfo file(url.toLocalFile());
    if (file.suffix().compare(QLatin1String("ipynb"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    OpenedNotebook notebook;
    notebook.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    notebook.url = moveOutOfInbox(url, currentProjectRootPath(), AppPaths::inboxDir()).value_or(url);
    notebook.scoped = QFileInfo(notebook.url.toLocalFile()).isReadable();
    return notebook;
}

std::optional<QUrl> OpenedNotebook::moveOutOfInbox(const QUrl &url, const QString &projectRoot, const QString &inbox)
{
    const QString path = url.toLocalFile();
    // Only the program's own inbox gives its files away; the folder holding
    // the file is compared with links resolved.
    const QString canonicalInbox = QFileInfo(inbox).canonicalFilePath();
    const QString folder = QFileInfo(QFileInfo(path).path()).canonicalFilePath();
    const bool inInbox = !canonicalInbox.isEmpty() && !folder.isEmpty()
                         && (folder == canonicalInbox || folder.startsWith(canonicalInbox + u'/'));
    if (!inInbox || projectRoot.isEmpty())
        return std::nullopt;
    const QDir project(projectRoot);
    const QString name = QFileInfo(path).fileName();
    const QString base = QFileInfo(name).completeBaseName();
    QString target = project.filePath(name);
    for (int n = 2; n < 100000; ++n) {
        switch (moveWithoutReplacing(path, target)) {
        case MoveOutcome::moved:
            return QUrl::fromLocalFile(target);
        case MoveOutcome::failed:
            return std::nullopt;
        case MoveOutcome::taken:
            target = project.filePath(QStringLiteral("%1-%2.ipynb").arg(base).arg(n));
            break;
        }
    }
    return std::nullopt;
}

void AppRouter::setTab(int tab)
{
    m_tab = tab;
    emit tabChanged();
}

void AppRouter::setFileCommand(std::optional<FileCommand> command)
{
    m_fileCommand = command;
    emit fileCommandChanged();
}

void AppRouter::setAgentRunning(bool running)
{
    m_agentRunning = running;
    emit agentRunningChanged();
}

void AppRouter::setHelpRequested(int count)
{
    m_helpRequested = count;
    emit helpRequestedChanged();
}

void AppRouter::setPluginInstallRequest(std::optional<PluginInstallRequest> request)
{
    m_pluginInstallRequest = std::move(request);
    emit pluginInstallRequestChanged();
}

void AppRouter::setPendingCommand(std::optional<QString> command)
{
    m_pendingCommand = std::move(command);
    emit pendingCommandChanged();
}

void AppRouter::setBugReportDraft(std::optional<BugReportDraft> draft)
{
    m_bugReportDraft = std::move(draft);
    emit bugReportDraftChanged();
}

void AppRouter::setNewProjectTemplate(std::optional<QString> templateId)
{
    m_newProjectTemplate = std::move(templateId);
    emit newProjectTemplateChanged();
}

void AppRouter::setOpenedNotebook(std::optional<OpenedNotebook> notebook)
{
    m_openedNotebook = std::move(notebook);
    emit openedNotebookChanged();
}
