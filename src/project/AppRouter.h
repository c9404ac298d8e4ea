#pragma once

#include "project/BugReportDraft.h"
#include "project/PluginInstallRequest.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

// A notebook file opened from outside the app; `scoped` tells whether access
// to it was granted and must be ended when it is let go.
struct OpenedNotebook
{
    QString id;
    QUrl url;
    bool scoped = false;

    // A notebook only for a file URL ending in ".ipynb" (any letter case).
    // Access here is the file's own permissions: `scoped` tells whether it is
    // readable now, and nothing has to be ended later.
    // A file in the program's own inbox (AppPaths::inboxDir) is first moved
    // into the current project, under the next free name ("a-2.ipynb",
    // "a-3.ipynb"); a file anywhere else, in a folder of the user's that
    // happens to be named "Inbox" too, is edited where it is.
    static std::optional<OpenedNotebook> fromURL(const QUrl &url);
    // The moved file; none when the file does not lie in `inbox` (links
    // resolved) or the move failed (it is then edited where it is). Never
    // replaces a file.
    static std::optional<QUrl> moveOutOfInbox(const QUrl &url, const QString &projectRoot, const QString &inbox);
};

// The window's request hub: screens, menus, deep links and the conversation
// model ask each other for things through it (the console's answers
// reach it as effects the conversation model applies). A producer sets a
// property; observers act on the change; one-shot requests are set back to
// none by their consumer. Every write signals, also when the value is equal.
// The composition root makes one and hands it down. Used on the main thread
// only.
class AppRouter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(bool agentRunning READ agentRunning WRITE setAgentRunning NOTIFY agentRunningChanged)
    Q_PROPERTY(int helpRequested READ helpRequested WRITE setHelpRequested NOTIFY helpRequestedChanged)

public:
    enum class FileCommand {
        newProject,
        openProject,
        newFolder,
        newFile,
        addFiles,
        refresh,
        closeProject,
        toggleHidden
    };
    Q_ENUM(FileCommand)

    // Main areas: 0 conversation, 1 preview, 2 design, 3 files, 4 settings.
    enum Tab { ConversationTab = 0, PreviewTab = 1, DesignTab = 2, FilesTab = 3, SettingsTab = 4 };

    AppRouter() = default;

    int tab() const { return m_tab; }
    void setTab(int tab);
    std::optional<FileCommand> fileCommand() const { return m_fileCommand; }
    void setFileCommand(std::optional<FileCommand> command);
    bool agentRunning() const { return m_agentRunning; }
    void setAgentRunning(bool running);
    int helpRequested() const { return m_helpRequested; }
    void setHelpRequested(int count);
    void requestHelp() { setHelpRequested(m_helpRequested + 1); }
    std::optional<PluginInstallRequest> pluginInstallRequest() const { return m_pluginInstallRequest; }
    void setPluginInstallRequest(std::optional<PluginInstallRequest> request);
    std::optional<QString> pendingCommand() const { return m_pendingCommand; }
    void setPendingCommand(std::optional<QString> command);
    std::optional<BugReportDraft> bugReportDraft() const { return m_bugReportDraft; }
    void setBugReportDraft(std::optional<BugReportDraft> draft);
    std::optional<QString> newProjectTemplate() const { return m_newProjectTemplate; }
    void setNewProjectTemplate(std::optional<QString> templateId);
    std::optional<OpenedNotebook> openedNotebook() const { return m_openedNotebook; }
    void setOpenedNotebook(std::optional<OpenedNotebook> notebook);

signals:
    void tabChanged();
    void fileCommandChanged();
    void agentRunningChanged();
    void helpRequestedChanged();
    void pluginInstallRequestChanged();
    void pendingCommandChanged();
    void bugReportDraftChanged();
    void newProjectTemplateChanged();
    void openedNotebookChanged();

private:
    int m_tab = 0;
    std::optional<FileCommand> m_fileCommand;
    bool m_agentRunning = false;
    int m_helpRequested = 0;
    std::optional<PluginInstallRequest> m_pluginInstallRequest;
    std::optional<QString> m_pendingCommand;
    std::optional<BugReportDraft> m_bugReportDraft;
    std::optional<QString> m_newProjectTemplate;
    std::optional<OpenedNotebook> m_openedNotebook;
};
