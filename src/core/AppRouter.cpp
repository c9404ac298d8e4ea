#include "core/AppRouter.h"

#include <QFileInfo>
#include <QUuid>

std::optional<OpenedNotebook> OpenedNotebook::fromURL(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QFileInfo file(url.toLocalFile());
    if (file.suffix().compare(QLatin1String("ipynb"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    OpenedNotebook notebook;
    notebook.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    notebook.url = url;
    notebook.scoped = file.isReadable();
    return notebook;
}

AppRouter &AppRouter::shared()
{
    static AppRouter *router = new AppRouter; // lives as long as the process
    return *router;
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

void AppRouter::resetForTesting()
{
    m_tab = 0;
    m_fileCommand.reset();
    m_agentRunning = false;
    m_helpRequested = 0;
    m_pluginInstallRequest.reset();
    m_pendingCommand.reset();
    m_bugReportDraft.reset();
    m_newProjectTemplate.reset();
    m_openedNotebook.reset();
}
