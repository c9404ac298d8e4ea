#pragma once

#include "mcp/MCPRegistry.h"
#include "mcp/MCPRegistryServer.h"
#include "mcp/MCPServerConfig.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <optional>

class QNetworkReply;

// The state of the registry browser: the query, the rows of the last search
// that answered, the progress flag and the failure line, and the server
// waiting for confirmation or open in the editor. A search waits for 0.3 s of
// quiet; each new one aborts the one before it, the opening listing included,
// so only the newest answer reaches the rows. Nothing is stored here: a
// chosen server becomes an editor entry, and only the editor saves it.
class MCPBrowseModel : public QObject
{
    Q_OBJECT

public:
    static constexpr int PageSize = 30;
    static constexpr int DebounceMs = 300;
    static constexpr auto ErrorText = "Couldn't reach the registry — check your connection and try again.";

    explicit MCPBrowseModel(const QUrl &base, QObject *parent = nullptr);
    ~MCPBrowseModel() override;

    // The screen came on: list the registry's first page.
    void appear();
    QString query() const { return m_query; }
    // A change of the search text: a new search after the quiet time.
    void setQuery(const QString &query);

    const QList<MCPRegistryServer> &results() const { return m_results; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> errorText() const { return m_error; }
    // The status line under the intro: the failure, or the no-match line.
    QString statusText() const;

    // A row was chosen: the confirmation when it carries warnings, else the
    // editor at once.
    void select(const MCPRegistryServer &server);
    const std::optional<MCPRegistryServer> &pendingServer() const { return m_pending; }
    void cancelPending();
    void continuePending();
    const std::optional<MCPServerConfig> &editing() const { return m_editing; }
    void editorClosed();

    // Up to two confirmation texts, about what "Continue" builds. Registry
    // text in them is one escaped, shortened line each.
    static QStringList warnings(const MCPRegistryServer &server);
    // Why the entry cannot be added at all: its package would be started by a
    // program other than the runners below, or its name is no plain package
    // name. None when it can.
    static std::optional<QString> refusal(const MCPRegistryServer &server);
    static MCPServerConfig makeConfig(const MCPRegistryServer &server);
    // The display name lower-cased, runs of anything but letters and digits
    // made one "-", none at the ends.
    static QString aliasFor(const QString &displayName);
    // The programs an entry may be started with.
    static constexpr const char *Runners[] = {"npx", "uvx", "docker"};
    // Registry text shown inside a warning is cut to this many characters.
    static constexpr qsizetype ShownChars = 120;
    // The runtime hint, else "npx" for npm, else "uvx".
    static QString runner(const MCPRegistryServer::Package &package);
    static bool isSupportedRunner(const QString &command);
    // The repository address, or "https://" when it does not parse.
    static QUrl sourceURL(const MCPRegistryServer::Repository &repository);
    // Only web addresses with a host are opened from a row.
    static bool mayOpen(const QUrl &url);

signals:
    void changed();
    void pendingChanged();
    void editingChanged();

private:
    void schedule(const QString &query);
    void start();
    void finish(QNetworkReply *reply);
    void show(const MCPRegistry::Result &result);
    void abortRunning();

    QUrl m_base;
    QNetworkAccessManager m_network;
    QTimer m_quiet;
    QString m_waitingQuery;
    QPointer<QNetworkReply> m_reply;
    // Counts the searches scheduled; an answer decoded for an older one is dropped.
    quint64 m_search = 0;
    QString m_query;
    QList<MCPRegistryServer> m_results;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<MCPRegistryServer> m_pending;
    std::optional<MCPServerConfig> m_editing;
};
