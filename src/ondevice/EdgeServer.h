#pragma once

#include "ondevice/EdgeBackendFactory.h"
#include "ondevice/EdgeLLM.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

// The one in-process host of the on-device models: it holds the primary and
// the autocomplete backend, swaps them when the user picks another model,
// and runs completions, companion lines and autocomplete on them.
//
// Loads (the first one and every reload) run one after another on a worker
// of the host's own; generations run on the shared pool of worker threads,
// each holding its backend until it ends. The lock guards only the reading
// and swapping of the backends.
class EdgeServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int CompanionMaxTokens = 160;
    static constexpr float CompanionTemperature = 0.25f;
    static constexpr int AutocompleteMaxTokens = 12;
    static constexpr float AutocompleteTemperature = 0.2f;
    static constexpr int AutocompleteRecentCharacters = 250;

    struct Options
    {
        EdgeModelFolders folders = EdgeModelFolders::standard();
        EdgeBackendFactory::LiteRTLoader liteRT;
        // Lets the old model's memory be returned before the next one loads.
        std::chrono::milliseconds reloadPause{1000};
    };

    // Holds the stub until loadAtStart() has run; loads nothing itself.
    explicit EdgeServer(QObject *parent = nullptr);
    explicit EdgeServer(Options options, QObject *parent = nullptr);
    // Waits for a load under way; queued loads are dropped.
    ~EdgeServer() override;

    // Builds the backends from the settings on the host's worker.
    void loadAtStart();
    // Reloads when "settings.model.edge" differs from what is installed (or
    // the stub stands in for a named model); returns at once.
    void reloadIfModelChanged();

    EdgeLLMPtr backend() const;
    EdgeLLMPtr miniBackend() const;
    // The setting the installed backends were built for.
    QString loadedModelName() const;
    bool isLoading() const { return m_pendingLoads.load() > 0; }

    // The prompt in the primary's chat template, generated and trimmed; the
    // empty text at once while only the stub is there.
    QCoro::Task<QString> complete(QString prompt, int maxTokens, float temperature, EdgeCancelToken cancel = {});
    // A line for the idle companion, with the agent's last reply as background.
    QCoro::Task<QString> companionLine(QString prompt, QString agentLastReply = {}, EdgeCancelToken cancel = {});
    // Ghost text continuing the prefix; none when there is no autocomplete
    // model, the prefix is too short, the model is busy or nothing is left.
    QCoro::Task<std::optional<QString>> autocomplete(QString prefix, QString recent, EdgeCancelToken cancel = {});
    // Forgets the native tool-calling conversation of a LiteRT-LM primary.
    void resetNativeConversation();
    // The on-device agent's request on a LiteRT-LM primary; for any other
    // primary the text saying so, at once. Blocking: call on a worker.
    QString runNativeTools(const QString &prompt, const QList<QByteArray> &images, const EdgeCancelToken &cancel = {});
    QString runNativeToolsStreaming(const QString &prompt, const QList<QByteArray> &images,
                                    const EdgeLLM::TokenSink &onToken, const EdgeCancelToken &cancel = {});
    static QString nativeToolsUnavailableText(const EdgeLLM &backend);

    // The pieces of ghost-text logic that need no model.
    static std::optional<QString> autocompletePrompt(const QString &prefix, const QString &recent);
    static std::optional<QString> autocompleteSuggestion(const QString &generated);
    static QString companionPrompt(const QString &prompt, const QString &agentLastReply);

signals:
    // Emitted on the host's worker after backends were installed.
    void backendsInstalled(const QString &modelName);

private:
    void setBackends(EdgeLLMPtr primary, EdgeLLMPtr mini, const QString &modelName);
    void enqueueLoad(bool isReload, const QString &name);
    void runLoad(quint64 request, bool isReload, const QString &name);
    void pauseBeforeLoading();

    Options m_options;
    mutable std::mutex m_backendLock;
    EdgeLLMPtr m_backend;
    EdgeLLMPtr m_miniBackend;
    QString m_loadedModelName;

    std::atomic<int> m_pendingLoads{0};
    std::atomic<quint64> m_latestRequest{0};
    std::mutex m_pauseMutex;
    std::condition_variable m_pauseWake;
    bool m_stopping = false;
    QThreadPool m_loader;
};
