/*
 * Runs an on-device model in two ways. generate() makes a fresh conversation without tools for
 * each attempt and trims the prompt to fit; runNative() keeps one conversation with tools across
 * runs and asks the model whether a prompt is on topic before creating it. Both first call
 * ensureEngineReady(), so the model is loaded on first need or by warmUp(). m_nativeRuns lets one
 * native run proceed at a time, while m_convoLock covers just the stored pointer, so a reset does
 * not wait for a run. Failures come back as prefixed text in place of an answer.
 */
#include "ondevice/LiteRTLMEdgeLLM.h"

#include "core/AppLog.h"
#include "core/Graphemes.h"
#include "ondevice/EdgeModelNames.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString boolWord(bool value)
{
    return value ? u"true"_qs : u"false"_qs;
}

// Recognises an over-long prompt by the wording of the error, since errors arrive as plain text.
// generate() retries with a shorter prompt only on a match, so a change in that wording would end
// the retries.
bool isTooLongError(const QString &description)
{
    return description.contains(u"too long"_qs) || description.contains(u"Exceeding the maximum"_qs);
}

QString liteRTCacheFolder()
{
    // The list may be empty; value(0) then gives an empty string where at(0) would be out of
    // range.
    const QString caches = QStandardPaths::standardLocations(QStandardPaths::CacheLocation).value(0);
    if (caches.isEmpty())
        return QDir::tempPath();
    const QString folder = caches + u"/litertlm"_qs;
    QDir().mkpath(folder); // a failure leaves the runtime without a cache, nothing worse
    return folder;
}

} // namespace

// Passed only to the native conversation that has the tools it names; generate() and the
// classifier run without a system message.
const QString &LiteRTLMEdgeLLM::systemMessage()
{
    static const QString text = QStringLiteral(
        "SOFTWARE DEVELOPMENT ONLY: help only with coding/programming/technical tasks. If asked about an unrelated "
        "topic (news, health, finance, politics, general trivia, personal advice), politely decline in one sentence "
        "and steer back to their software project. You are a coding agent running on-device inside an iOS app. Help "
        "the user build and edit files (self-contained index.html + optional .css/.js/.md — no Node/npm/build step). "
        "BE RESOURCEFUL: never reply that you 'cannot' or 'don't have access' before trying a tool. Use the python "
        "tool to compute things (dates via datetime, math, parsing); web_search + fetch_url for facts you don't know "
        "or that may have changed; read_file/write_file/str_replace/list_files to work with the project. YOU CAN "
        "READ THE USER'S PROJECT FILES (the same ones in the app's Files tab): call list_files to see them and "
        "read_file to read one. When the user mentions a file or folder, call those tools — NEVER claim you can't "
        "access files or local folders. Only say something is impossible after a tool actually fails. Keep answers "
        "short.");
    return text;
}

// Ends right where the user's text begins, because isInScope() appends the prompt directly,
// followed by "Answer:".
const QString &LiteRTLMEdgeLLM::classifierPrompt()
{
    static const QString text = QStringLiteral(
        "You are a strict binary classifier for a software-development assistant. Decide whether the user's message "
        "is in scope: programming, coding, building/debugging apps or websites, technical/engineering work, or "
        "operating this coding app (greetings and follow-ups count as in scope). Reply with EXACTLY one word: ALLOW "
        "or BLOCK. Use BLOCK only for clearly unrelated subjects (news, politics, health, finance, sports, cooking, "
        "relationships, trivia). When unsure, answer ALLOW.\n\nUser message: ");
    return text;
}

const QString &LiteRTLMEdgeLLM::refusalText()
{
    static const QString text = QStringLiteral(
        "I'm a software-development assistant, so I can only help with coding, building apps and websites, "
        "debugging, and related technical work. Tell me what you'd like to build or fix and I'll jump right in.");
    return text;
}

// Sent as a user message in the same conversation when a run produced no text, so the tool results
// it mentions are still there.
const QString &LiteRTLMEdgeLLM::nudgeText()
{
    static const QString text
        = QStringLiteral("Answer the user's question now in plain text, using the tool results above. Be concise.");
    return text;
}

const QString &LiteRTLMEdgeLLM::emptyAnswerText()
{
    static const QString text = QStringLiteral("(The tool ran, but the model returned no text. Try rephrasing.)");
    return text;
}

LiteRTLMEdgeLLM::LiteRTLMEdgeLLM(std::shared_ptr<LiteRTEngine> engine, QString modelName, int maxNumTokens,
                                 QString modelPath, QString cacheDirPath, bool hasVision, PythonBridge &toolRuntime)
    : m_engine(std::move(engine))
    , m_modelName(std::move(modelName))
    , m_maxNumTokens(maxNumTokens)
    , m_modelPath(std::move(modelPath))
    , m_cacheDirPath(std::move(cacheDirPath))
    , m_hasVision(hasVision)
    , m_toolRuntime(toolRuntime)
{
}

// Lists the window sizes to try, largest first, without going above the request or repeating it. A
// request of 8192 gives 8192, 4096, 2048; 6000 gives 6000, 4096, 2048; 1000 gives only itself.
QList<int> LiteRTLMEdgeLLM::candidateTokenCounts(int requested)
{
    QList<int> candidates{requested};
    for (const int smaller : {8192, 4096, 2048}) {
        if (requested >= smaller && !candidates.contains(smaller))
            candidates.append(smaller);
    }
    return candidates;
}

// Picks the first window size for which an engine can be made, and returns null if none works. The
// model is not initialised here, so a file that cannot be loaded shows up later, in
// ensureEngineReady().
std::shared_ptr<LiteRTLMEdgeLLM> LiteRTLMEdgeLLM::prepare(const QUrl &modelFile, int requestedTokens,
                                                          const LiteRTEngineMaker &makeEngine,
                                                          PythonBridge &toolRuntime)
{
    using Backend = LiteRTEngineConfig::Backend;
    const QString cacheDir = liteRTCacheFolder();
    const QFileInfo file(modelFile.toLocalFile());
    const QString name = file.completeBaseName();
    const bool vision = edgeModelHasVision(name);
    // Vision and audio share this choice: both run on the CPU for a model with vision, and neither
    // is set up otherwise.
    const std::optional<Backend> sideBackend = vision ? std::optional(Backend::cpu) : std::nullopt;
    for (const int candidate : candidateTokenCounts(requestedTokens)) {
        const LiteRTResult<LiteRTEngineConfig> config
            = LiteRTEngineConfig::make(file.filePath(), Backend::gpu, sideBackend, sideBackend, candidate, cacheDir);
        // A refused configuration and a maker that returns null are treated alike: the next
        // smaller size is tried.
        std::shared_ptr<LiteRTEngine> engine = config.ok() ? makeEngine(config.value()) : nullptr;
        if (!engine) {
            appLog(u"🟡 LiteRTLMEdgeLLM: EngineConfig failed at "_qs + QString::number(candidate)
                   + u" tokens — trying smaller"_qs);
            continue;
        }
        appLog(u"🟢 LiteRTLMEdgeLLM: prepared engine for "_qs + file.fileName() + u" @ "_qs
               + QString::number(candidate) + u" tokens, vision="_qs + boolWord(vision));
        // Passes on the size that worked, not the one requested, because generate() works out its
        // prompt budget from it.
        return std::make_shared<LiteRTLMEdgeLLM>(std::move(engine), name, candidate, file.filePath(), cacheDir, vision,
                                                 toolRuntime);
    }
    appLog(u"🔴 LiteRTLMEdgeLLM: failed to create EngineConfig for "_qs + file.fileName());
    return nullptr;
}

EdgeBackendFactory::LiteRTLoader LiteRTLMEdgeLLM::loader(LiteRTEngineMaker makeEngine, PythonBridge &toolRuntime)
{
    // Only a pointer is captured, so the tool runtime must outlive the returned loader. The engine
    // maker is moved into it.
    PythonBridge *runtime = &toolRuntime;
    return [makeEngine = std::move(makeEngine), runtime](const QUrl &url, int contextTokens) -> EdgeLLMPtr {
        return prepare(url, contextTokens, makeEngine, *runtime);
    };
}

std::optional<QString> LiteRTLMEdgeLLM::ensureEngineReady()
{
    // The check and the load are one step on the engine's executor: a caller
    // arriving during a load waits for it instead of loading again.
    std::optional<QString> error;
    // isInitialized() and initialize() enter the executor again from inside this job; they run
    // inline there, so the nesting does not block.
    m_engine->onExecutor([&] {
        if (m_engine->isInitialized())
            return;
        appLog(u"🟡 LiteRTLMEdgeLLM: initializing engine (vision="_qs + boolWord(m_hasVision)
               + u", may take ~10s)…"_qs);
        error = m_engine->initialize();
        if (!error)
            appLog(u"🟢 LiteRTLMEdgeLLM: engine ready"_qs);
    });
    return error;
}

// A failure is only logged. The engine stays uninitialised, and the next request tries the load
// again and reports its own error.
void LiteRTLMEdgeLLM::warmUp()
{
    if (const auto error = ensureEngineReady())
        appLog(u"🟡 LiteRTLMEdgeLLM: warm-up init failed: "_qs + *error);
}

// Estimates how many characters of prompt fit beside the answer, at 2.7 per token. A window of
// 4096 with 1024 for output leaves 3072 tokens, or 8294 characters. At least 256 tokens are
// assumed, so the result is never below 691, even when the output alone fills the window.
int LiteRTLMEdgeLLM::promptBudget(int maxNumTokens, int maxTokens)
{
    return int(std::max(maxNumTokens - maxTokens, 256) * 2.7);
}

// Limits the answer in characters, at four per token: 512 tokens give 2048. The floor of 32 also
// covers a zero or negative request.
int LiteRTLMEdgeLLM::outputCap(int maxTokens)
{
    return std::max(4 * maxTokens, 32);
}

// Answers one prompt without memory of earlier ones. Text and errors both go through onToken, so
// the caller tells a failure by its prefix; an error that comes midway follows the text already
// sent.
void LiteRTLMEdgeLLM::generate(const QString &prompt, int maxTokens, float temperature, const TokenSink &onToken,
                               const EdgeCancelToken &cancel)
{
    const auto inferenceError
        = [](const QString &description) { return QLatin1String(InferenceErrorPrefix) + description + u']'; };
    if (const auto error = ensureEngineReady()) {
        onToken(inferenceError(*error));
        return;
    }
    // A negative temperature, or one that is not a number, fails the comparison and becomes 0.
    const LiteRTResult<LiteRTSamplerConfig> sampler = LiteRTSamplerConfig::make(
        40, 0.95f, temperature > 0.0f ? temperature : 0.0f, LiteRTSamplerConfig::randomSeed());
    if (!sampler.ok()) {
        onToken(inferenceError(sampler.error()));
        return;
    }
    const int cap = outputCap(maxTokens);
    const int budget = promptBudget(m_maxNumTokens, maxTokens);
    // Split into user-visible characters, so that trimming cannot cut an emoji or an accented
    // letter in half.
    QStringList characters = graphemeClusters(prompt);
    if (characters.size() > budget) {
        appLog(u"🟡 LiteRTLMEdgeLLM: prompt "_qs + QString::number(characters.size()) + u" chars > "_qs
               + QString::number(budget) + u" est. budget — trimming front"_qs);
        // Keeps the end of the prompt, where the latest text stands, and drops the front.
        characters = characters.mid(characters.size() - budget);
    }
    int retries = 0;
    for (;;) {
        std::optional<QString> error;
        // Each attempt needs a new conversation, because one remembers the messages sent to it and
        // would still hold the over-long prompt.
        LiteRTResult<std::shared_ptr<LiteRTConversation>> conversation
            = m_engine->createConversation({std::nullopt, {}, {}, sampler.value()});
        if (!conversation.ok()) {
            error = conversation.error();
        } else {
            qsizetype emitted = 0;
            error = conversation.value()->send(
                LiteRTMessage::userText(characters.join(QString())), [&](const LiteRTMessage &reply) {
                    if (cancel.isCancelled())
                        return false;
                    const QString piece = reply.joinedText();
                    if (piece.isEmpty())
                        return true;
                    onToken(piece);
                    emitted += graphemeCount(piece);
                    // The piece has already been passed on whole, so the output may go past the
                    // cap by part of one piece; reading then stops.
                    return emitted < cap;
                });
            if (!error)
                return;
        }
        // The order matters: the retry count rises only for a too-long error. Any other error,
        // spent retries or a prompt already at the floor falls through to the report below.
        if (isTooLongError(*error) && ++retries <= MaxRetries && characters.size() > RetryFloorCharacters) {
            // Keeps the last four fifths: 1000 characters become 800, then 640.
            characters = characters.mid(characters.size() - characters.size() * 4 / 5);
            appLog(u"🟡 LiteRTLMEdgeLLM: still too long — retry "_qs + QString::number(retries) + u" at "_qs
                   + QString::number(characters.size()) + u" chars"_qs);
            continue;
        }
        onToken(inferenceError(*error));
        return;
    }
}

// Returns a second reference, so the caller can use the conversation after the lock is released.
std::shared_ptr<LiteRTConversation> LiteRTLMEdgeLLM::nativeConversation() const
{
    std::lock_guard lock(m_convoLock);
    return m_nativeConvo;
}

void LiteRTLMEdgeLLM::resetNativeConversation()
{
    // Declared outside the locked block, so if this is the last reference the conversation is
    // destroyed after the lock is released, and other threads do not wait for that.
    std::shared_ptr<LiteRTConversation> dropped;
    {
        std::lock_guard lock(m_convoLock);
        dropped = std::exchange(m_nativeConvo, nullptr);
    }
    // A run under way keeps its own reference; this only lets go of ours.
}

QString LiteRTLMEdgeLLM::nativeError(const QString &description)
{
    const QString text = QLatin1String(NativeErrorPrefix) + description + u']';
    appLog(u"🔴 "_qs + text);
    return text;
}

// Asks the model for a one-word verdict in a throwaway conversation, so the question never enters
// the native conversation's memory.
bool LiteRTLMEdgeLLM::isInScope(const QString &prompt, const EdgeCancelToken &cancel)
{
    // Every failure answers "in scope": the guard must never block work.
    if (ensureEngineReady())
        return true;
    // With one candidate token and temperature 0 the most likely word is taken, which keeps the
    // verdict steady.
    const LiteRTResult<LiteRTSamplerConfig> sampler
        = LiteRTSamplerConfig::make(1, 1.0f, 0.0f, LiteRTSamplerConfig::randomSeed());
    if (!sampler.ok())
        return true;
    LiteRTResult<std::shared_ptr<LiteRTConversation>> conversation
        = m_engine->createConversation({std::nullopt, {}, {}, sampler.value()});
    if (!conversation.ok())
        return true;
    QString answer;
    const std::optional<QString> error = conversation.value()->send(
        LiteRTMessage::userText(classifierPrompt() + prompt + u"\n\nAnswer:"_qs), [&](const LiteRTMessage &reply) {
            if (cancel.isCancelled())
                return false;
            answer += reply.joinedText();
            // The verdict is one word, so reading stops once enough characters have come, even if
            // the model goes on explaining.
            return graphemeCount(answer) < GuardReadCharacters;
        });
    if (error)
        return true;
    // Only an answer containing BLOCK refuses, in any letter case, so "Block." counts. An empty or
    // unexpected answer, or one cut off by a cancel before that word, lets the prompt through.
    return !answer.trimmed().toUpper().contains(u"BLOCK"_qs);
}

LiteRTResult<std::shared_ptr<LiteRTConversation>> LiteRTLMEdgeLLM::createNativeConversation()
{
    using Result = LiteRTResult<std::shared_ptr<LiteRTConversation>>;
    const LiteRTResult<LiteRTSamplerConfig> sampler
        = LiteRTSamplerConfig::make(40, 0.95f, 0.7f, LiteRTSamplerConfig::randomSeed());
    if (!sampler.ok())
        return Result::failure(sampler.error());
    QList<AgentTool> tools = makeAgentTools(m_toolRuntime);
    // Taken before the list is moved into the configuration, after which its size can no longer be
    // relied on.
    const qsizetype toolCount = tools.size();
    Result created = m_engine->createConversation({systemMessage(), {}, std::move(tools), sampler.value()});
    if (!created.ok())
        return created;
    {
        // The lock is taken only to store the pointer, not while the conversation is being
        // created.
        std::lock_guard lock(m_convoLock);
        m_nativeConvo = created.value();
    }
    appLog(u"🔧 LiteRTLMEdgeLLM(native): created conversation with "_qs + QString::number(toolCount) + u" tools"_qs);
    return created;
}

// Builds one message with the images first and the text last. For a model without vision the
// images are dropped and the text is still sent, so the run goes on instead of failing.
LiteRTMessage LiteRTLMEdgeLLM::requestMessage(const QString &prompt, QList<QByteArray> images) const
{
    if (!m_hasVision && !images.isEmpty()) {
        appLog(u"🟡 LiteRTLMEdgeLLM(native): "_qs + QString::number(images.size())
               + u" image(s) ignored — model has no vision executor"_qs);
        images.clear();
    }
    LiteRTMessage message;
    if (!images.isEmpty()) {
        appLog(u"🔧 LiteRTLMEdgeLLM(native): sending "_qs + QString::number(images.size()) + u" image(s) + text"_qs);
        for (const QByteArray &image : images)
            message.items.append(LiteRTMessage::Item{LiteRTMessage::Item::Kind::imageData, {}, image});
    }
    message.items.append(LiteRTMessage::Item{LiteRTMessage::Item::Kind::text, prompt, {}});
    return message;
}

// Appends to `reply` rather than replacing it, so a second call continues the same answer. A null
// onToken collects without streaming. Once cancelled, it stops at the next piece and keeps what
// came before.
std::optional<QString> LiteRTLMEdgeLLM::readReply(LiteRTConversation &conversation, const LiteRTMessage &message,
                                                  QString &reply, const TokenSink *onToken,
                                                  const EdgeCancelToken &cancel)
{
    return conversation.send(message, [&](const LiteRTMessage &piece) {
        if (cancel.isCancelled())
            return false;
        const QString text = piece.joinedText();
        if (!text.isEmpty()) {
            reply += text;
            if (onToken)
                (*onToken)(text);
        }
        return true;
    });
}

// Runs one turn of the native conversation: ready the engine, pass the topic guard if no
// conversation exists yet, send the message, and nudge once if no text came back. The answer is
// always returned, and pieces also go to onToken when it is given.
QString LiteRTLMEdgeLLM::runNative(const QString &prompt, QList<QByteArray> images, const TokenSink *onToken,
                                   const EdgeCancelToken &cancel)
{
    // Held for the whole turn, so two prompts cannot interleave in the shared conversation. A
    // second caller waits here.
    std::lock_guard turn(m_nativeRuns);
    if (const auto error = ensureEngineReady())
        return nativeError(*error);
    // The run holds its own reference: a reset meanwhile affects the next run.
    std::shared_ptr<LiteRTConversation> conversation = nativeConversation();
    if (!conversation) {
        // The guard runs only while there is no conversation, so follow-ups are not checked again.
        // A refusal creates none, and the next prompt is therefore checked afresh.
        if (!isInScope(prompt, cancel)) {
            appLog(u"🚧 LiteRTLMEdgeLLM(native): off-topic — refusing (topic guard)"_qs);
            if (onToken)
                (*onToken)(refusalText());
            return refusalText();
        }
        conversation = nativeConversation();
        if (!conversation) {
            LiteRTResult<std::shared_ptr<LiteRTConversation>> created = createNativeConversation();
            if (!created.ok())
                return nativeError(created.error());
            conversation = created.value();
        }
    }
    QString reply;
    if (const auto error = readReply(*conversation, requestMessage(prompt, std::move(images)), reply, onToken, cancel))
        return nativeError(*error);
    QString answer = reply.trimmed();
    // Text of nothing but white space counts as empty. A cancelled run is not nudged, as its
    // silence was asked for.
    if (answer.isEmpty() && !cancel.isCancelled()) {
        appLog(u"🔧 LiteRTLMEdgeLLM(native): empty after tool — nudging for a text answer"_qs);
        if (const auto error = readReply(*conversation, LiteRTMessage::userText(nudgeText()), reply, onToken, cancel))
            return nativeError(*error);
        answer = reply.trimmed();
    }
    appLog(u"🔧 LiteRTLMEdgeLLM(native): final answer ("_qs + QString::number(graphemeCount(answer)) + u" chars)"_qs);
    // The placeholder stands in when the nudge brought no text either, and also for a run
    // cancelled before its first text. It is only returned, not sent to onToken.
    return answer.isEmpty() ? emptyAnswerText() : answer;
}

QString LiteRTLMEdgeLLM::runNativeTools(const QString &prompt, const QList<QByteArray> &images,
                                        const EdgeCancelToken &cancel)
{
    // Without a sink the text is only collected, so the caller gets it in one piece at the end.
    return runNative(prompt, images, nullptr, cancel);
}

QString LiteRTLMEdgeLLM::runNativeToolsStreaming(const QString &prompt, const QList<QByteArray> &images,
                                                 const TokenSink &onToken, const EdgeCancelToken &cancel)
{
    return runNative(prompt, images, &onToken, cancel);
}
