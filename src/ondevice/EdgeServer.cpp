/*
 * Loads pass from enqueueLoad() to runLoad() on a one-thread pool and are installed by
 * setBackends(). Requests copy a shared pointer through backend() or miniBackend() and work on
 * that copy, so a swap in the middle doesn't take the model away from them. Two counters steer the
 * loads: m_latestRequest tells a queued load that it is outdated, m_pendingLoads tells callers
 * that something is still on its way.
 */
#include "ondevice/EdgeServer.h"

#include "core/AppLog.h"
#include "core/Graphemes.h"
#include "core/TextBlanks.h"
#include "ondevice/LiteRTLMEdgeLLM.h"
#include "ondevice/LlamaCppEdgeLLM.h"
#include "ondevice/StubEdgeLLM.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace {

// Runs a blocking generation on the shared pool and gathers its pieces.
QFuture<QString> generateOnWorker(EdgeLLMPtr backend, QString prompt, int maxTokens, float temperature,
                                  EdgeCancelToken cancel)
{
    // Captured by value: the worker's own shared pointer keeps the model alive until the
    // generation ends, whatever is installed meanwhile.
    return QtConcurrent::run([backend, prompt, maxTokens, temperature, cancel] {
        QString text;
        backend->generate(
            prompt, maxTokens, temperature, [&text](const QString &piece) { text += piece; }, cancel);
        return text;
    });
}

} // namespace

EdgeServer::EdgeServer(QObject *parent)
    : EdgeServer(Options{}, parent)
{
}

// Starting with a stub gives backend() something to hand out at once; complete() calls it without
// a null check.
EdgeServer::EdgeServer(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_backend(std::make_shared<StubEdgeLLM>())
{
    // The single thread is what makes loads run one after another; with more, two models could be
    // loading together.
    m_loader.setMaxThreadCount(1);
}

EdgeServer::~EdgeServer()
{
    {
        // Set under the mutex so that a load can't test the flag, miss the wake-up and then sleep
        // its full pause.
        std::lock_guard lock(m_pauseMutex);
        m_stopping = true;
    }
    m_pauseWake.notify_all();
    m_loader.clear();
    // The queued work uses this object, so members must outlive the load that is running.
    m_loader.waitForDone();
}

EdgeLLMPtr EdgeServer::backend() const
{
    std::lock_guard lock(m_backendLock);
    return m_backend;
}

EdgeLLMPtr EdgeServer::miniBackend() const
{
    std::lock_guard lock(m_backendLock);
    return m_miniBackend;
}

QString EdgeServer::loadedModelName() const
{
    std::lock_guard lock(m_backendLock);
    return m_loadedModelName;
}

// Backends and name change under one lock, so reloadIfModelChanged() compares a name and a primary
// that belong together.
void EdgeServer::setBackends(EdgeLLMPtr primary, EdgeLLMPtr mini, const QString &modelName)
{
    EdgeLLMPtr oldPrimary;
    EdgeLLMPtr oldMini;
    {
        std::lock_guard lock(m_backendLock);
        oldPrimary = std::exchange(m_backend, std::move(primary));
        oldMini = std::exchange(m_miniBackend, std::move(mini));
        m_loadedModelName = modelName;
    }
    // The old models are freed here, outside the lock, unless a generation
    // still holds them.
}

void EdgeServer::loadAtStart()
{
    enqueueLoad(false, QString());
}

// With the same name and a real model nothing happens; with the same name but a stub in its place
// the load is tried again; an empty name with a stub counts as settled.
void EdgeServer::reloadIfModelChanged()
{
    const QString name = EdgeBackendFactory::selectedModelName();
    {
        std::lock_guard lock(m_backendLock);
        // A load already queued or under way may install another name, so
        // only a quiet host can tell that nothing needs doing.
        if (m_pendingLoads.load() == 0 && name == m_loadedModelName && (!m_backend->isStub() || name.isEmpty()))
            return;
    }
    enqueueLoad(true, name);
}

// The name serves the reload's log line; which model gets built is up to makeBackends().
void EdgeServer::enqueueLoad(bool isReload, const QString &name)
{
    // Raised on the caller's thread, so isLoading() is true as soon as the call returns.
    ++m_pendingLoads;
    // If requests 2 and 3 queue up while 1 is loading, 2 finds 3 as the latest and is skipped.
    const quint64 request = ++m_latestRequest;
    m_loader.start([this, request, isReload, name] {
        runLoad(request, isReload, name);
        // Also reached by a skipped load. backendsInstalled comes earlier, so a directly connected
        // slot still sees isLoading() as true.
        --m_pendingLoads;
    });
}

void EdgeServer::pauseBeforeLoading()
{
    std::unique_lock lock(m_pauseMutex);
    // The predicate ends the pause at once when stopping was set beforehand, and ignores spurious
    // wake-ups.
    m_pauseWake.wait_for(lock, m_options.reloadPause, [this] { return m_stopping; });
}

void EdgeServer::runLoad(quint64 request, bool isReload, const QString &name)
{
    // Loads run one after another; one that a later request overtook is
    // skipped, so the latest setting is the one that ends up installed.
    if (request != m_latestRequest.load())
        return;
    const EdgeBackendFactory factory(m_options.folders, m_options.liteRT);
    if (isReload) {
        appLog(u"🔁 EdgeServer: reloading on-device backend for '"_qs + name + u"'…"_qs);
        // Drops the host's hold on the old model before the new one is built; otherwise both would
        // be in memory together. Until the new one is installed, complete() gives empty text and
        // autocomplete() none.
        setBackends(std::make_shared<StubEdgeLLM>(), nullptr, QString());
        appLog(u"🧹 EdgeServer: released previous model; waiting for memory to free…"_qs);
        pauseBeforeLoading();
    }
    {
        // Looked at again after the pause, so that destruction doesn't have to wait for a model
        // that nobody will use.
        std::lock_guard lock(m_pauseMutex);
        if (m_stopping)
            return;
    }
    EdgeBackendFactory::Backends made = factory.makeBackends();
    const bool hasMini = made.mini != nullptr;
    // A copy, because made.primary is moved away below while the warm-up and the log still need
    // the model.
    EdgeLLMPtr primary = made.primary;
    setBackends(std::move(made.primary), std::move(made.mini), made.modelName);
    if (!isReload) {
        if (!hasMini)
            appLog(u"🟡 EdgeServer: autocomplete model not loaded (off in Settings, or file missing)"_qs);
    } else {
        primary->warmUp();
        appLog(u"🟢 EdgeServer: backend ready ("_qs + primary->modelName() + u")"_qs);
    }
    emit backendsInstalled(made.modelName);
}

QCoro::Task<QString> EdgeServer::complete(QString prompt, int maxTokens, float temperature, EdgeCancelToken cancel)
{
    // Template and generation both use this one copy, so a swap in between can't send a prompt in
    // another model's format.
    EdgeLLMPtr primary = backend();
    if (primary->isStub())
        co_return QString();
    const QString wrapped = wrapInChatTemplate(primary->templateFamily(), prompt);
    // The future is made before the co_await: GCC 12 destroys temporaries of
    // a co_await expression twice, which would release the backend twice.
    QFuture<QString> running = generateOnWorker(primary, wrapped, maxTokens, temperature, cancel);
    const QString text = co_await running;
    // Unlike autocomplete(), this doesn't look at the token afterwards: whatever was gathered is
    // returned.
    co_return text.trimmed();
}

QString EdgeServer::companionPrompt(const QString &prompt, const QString &agentLastReply)
{
    if (agentLastReply.isEmpty())
        return prompt;
    return u"Background — the agent just said:\n"_qs + agentLastReply + u"\n\nTask: "_qs + prompt;
}

QCoro::Task<QString> EdgeServer::companionLine(QString prompt, QString agentLastReply, EdgeCancelToken cancel)
{
    return complete(companionPrompt(prompt, agentLastReply), CompanionMaxTokens, CompanionTemperature,
                    std::move(cancel));
}

std::optional<QString> EdgeServer::autocompletePrompt(const QString &prefix, const QString &recent)
{
    // Blanks at the ends don't count, so " ab " has two characters and gives none, while "abc" is
    // enough. The prompt itself keeps the prefix untrimmed.
    if (graphemeCount(TextBlanks::trimmedSpacesAndTabs(prefix)) < 3)
        return std::nullopt;
    if (recent.isEmpty())
        return prefix;
    const QStringList characters = graphemeClusters(recent);
    // Cut by grapheme clusters so the tail can't begin inside an emoji or accented letter. Of 300
    // clusters the first 50 go; with 100 the start is clamped to 0 and all stay.
    const QString tail
        = characters.mid(std::max<qsizetype>(0, characters.size() - AutocompleteRecentCharacters)).join(QString());
    // The prefix comes last, since the model continues from the end of its prompt.
    return u"# Recent: "_qs + tail + u"\n\n"_qs + prefix;
}

std::optional<QString> EdgeServer::autocompleteSuggestion(const QString &generated)
{
    // Keeps what comes before the first mark: " on Monday. Then" gives "on Monday", while ", and
    // so" is cut at 0 and gives none.
    qsizetype cut = generated.size();
    for (qsizetype i = 0; i < generated.size(); ++i) {
        if (QStringView(u".\n,?!:;").contains(generated.at(i))) {
            cut = i;
            break;
        }
    }
    const QString suggestion = generated.left(cut).trimmed();
    if (suggestion.isEmpty())
        return std::nullopt;
    return suggestion;
}

QCoro::Task<std::optional<QString>> EdgeServer::autocomplete(QString prefix, QString recent, EdgeCancelToken cancel)
{
    EdgeLLMPtr mini = miniBackend();
    if (!mini)
        co_return std::nullopt;
    const std::optional<QString> prompt = autocompletePrompt(prefix, recent);
    if (!prompt)
        co_return std::nullopt;
    // Ghost text is worth nothing late: a model busy with another request
    // gives none rather than a wait.
    // Made before the co_await, as in complete().
    QFuture<std::optional<QString>> running = QtConcurrent::run([mini, text = *prompt, cancel] {
        QString gathered;
        const bool ran = mini->generateIfIdle(
            text, AutocompleteMaxTokens, AutocompleteTemperature,
            [&gathered](const QString &piece) { gathered += piece; }, cancel);
        // None means the model did not run, which is kept apart from a run that produced empty
        // text.
        return ran ? std::optional<QString>(gathered) : std::nullopt;
    });
    const std::optional<QString> generated = co_await running;
    // A cancelled run may hold half a phrase, so its text is dropped.
    if (!generated || cancel.isCancelled())
        co_return std::nullopt;
    co_return autocompleteSuggestion(*generated);
}

void EdgeServer::resetNativeConversation()
{
    // Only a LiteRT-LM primary keeps a conversation; llama.cpp starts each
    // generation from an empty cache.
    if (auto *liteRT = dynamic_cast<LiteRTLMEdgeLLM *>(backend().get()))
        liteRT->resetNativeConversation();
}

QString EdgeServer::nativeToolsUnavailableText(const EdgeLLM &backend)
{
    // The stub is tested first; the last label covers every other kind of backend.
    const QString className = backend.isStub()                                   ? u"StubEdgeLLM"_qs
                              : dynamic_cast<const LlamaCppEdgeLLM *>(&backend) ? u"LlamaCppEdgeLLM"_qs
                                                                                : u"EdgeLLM"_qs;
    return u"Native function-calling needs a LiteRT-LM (.litertlm) model selected. Current backend: "_qs + className
           + u'.';
}

QString EdgeServer::runNativeTools(const QString &prompt, const QList<QByteArray> &images,
                                   const EdgeCancelToken &cancel)
{
    // Held for the whole blocking call, because liteRT is a bare pointer into it and a reload may
    // drop the host's own reference meanwhile.
    const EdgeLLMPtr primary = backend();
    if (auto *liteRT = dynamic_cast<LiteRTLMEdgeLLM *>(primary.get()))
        return liteRT->runNativeTools(prompt, images, cancel);
    return nativeToolsUnavailableText(*primary);
}

QString EdgeServer::runNativeToolsStreaming(const QString &prompt, const QList<QByteArray> &images,
                                            const EdgeLLM::TokenSink &onToken, const EdgeCancelToken &cancel)
{
    // Holds the model for the length of the stream, as in runNativeTools().
    const EdgeLLMPtr primary = backend();
    if (auto *liteRT = dynamic_cast<LiteRTLMEdgeLLM *>(primary.get()))
        return liteRT->runNativeToolsStreaming(prompt, images, onToken, cancel);
    return nativeToolsUnavailableText(*primary);
}
