#pragma once

#include "ondevice/EdgeBackendFactory.h"
#include "ondevice/EdgeLLM.h"
#include "ondevice/LiteRTEngine.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <memory>
#include <mutex>

class PythonBridge;

// A ".litertlm" model run by the on-device runtime. Preparing one only makes
// the engine; the model loads on warm-up or first use, once, and a failed
// load is tried again next time. Plain generations each get a conversation
// of their own; the agent's native tool-calling conversation lives across
// requests until the host resets it.
//
// Everything here blocks: call it on a worker thread. Failures reach the
// caller only as bracketed text.
class LiteRTLMEdgeLLM : public EdgeLLM
{
public:
    static constexpr auto InferenceErrorPrefix = "[litert-lm inference error: ";
    static constexpr auto NativeErrorPrefix = "[litert-lm native-tools error: ";
    static constexpr int GuardReadCharacters = 13;
    static constexpr int MaxRetries = 4;
    static constexpr int RetryFloorCharacters = 512;

    static const QString &systemMessage();
    static const QString &classifierPrompt();
    static const QString &refusalText();
    static const QString &nudgeText();
    static const QString &emptyAnswerText();

    // None when no engine configuration could be made for any candidate.
    // The agent's tools run on `toolRuntime`, which outlives the model.
    static std::shared_ptr<LiteRTLMEdgeLLM> prepare(const QUrl &modelFile, int requestedTokens,
                                                    const LiteRTEngineMaker &makeEngine, PythonBridge &toolRuntime);
    // The model host's loader for ".litertlm" files on engines of `makeEngine`.
    static EdgeBackendFactory::LiteRTLoader loader(LiteRTEngineMaker makeEngine, PythonBridge &toolRuntime);
    static QList<int> candidateTokenCounts(int requested);
    // Prompt budget and output cap, in characters, of a plain generation.
    static int promptBudget(int maxNumTokens, int maxTokens);
    static int outputCap(int maxTokens);

    QString modelName() const override { return m_modelName; }
    ChatTemplateFamily templateFamily() const override { return ChatTemplateFamily::gemma; }
    void generate(const QString &prompt, int maxTokens, float temperature, const TokenSink &onToken,
                  const EdgeCancelToken &cancel = {}) override;
    void warmUp() override;

    // Initialises the engine unless it is; the runtime's error otherwise.
    std::optional<QString> ensureEngineReady();

    // One request of the on-device agent: the answer, the refusal or the
    // error answer. The streaming form hands each piece of reply text to
    // onToken as it comes (never an error text). Runs of one backend take
    // turns.
    QString runNativeTools(const QString &prompt, const QList<QByteArray> &images, const EdgeCancelToken &cancel = {});
    QString runNativeToolsStreaming(const QString &prompt, const QList<QByteArray> &images, const TokenSink &onToken,
                                    const EdgeCancelToken &cancel = {});
    // The topic guard; fails open.
    bool isInScope(const QString &prompt, const EdgeCancelToken &cancel = {});
    // Lets go of the native conversation: the next request starts afresh.
    void resetNativeConversation();
    std::shared_ptr<LiteRTConversation> nativeConversation() const;

    LiteRTEngine &engine() const { return *m_engine; }
    bool hasVision() const { return m_hasVision; }
    int maxNumTokens() const { return m_maxNumTokens; }
    QString cacheDirPath() const { return m_cacheDirPath; }

    LiteRTLMEdgeLLM(std::shared_ptr<LiteRTEngine> engine, QString modelName, int maxNumTokens, QString modelPath,
                    QString cacheDirPath, bool hasVision, PythonBridge &toolRuntime);

private:
    QString runNative(const QString &prompt, QList<QByteArray> images, const TokenSink *onToken,
                      const EdgeCancelToken &cancel);
    LiteRTResult<std::shared_ptr<LiteRTConversation>> createNativeConversation();
    LiteRTMessage requestMessage(const QString &prompt, QList<QByteArray> images) const;
    // Reads one reply into `reply`; the stream's error, if it ended with one.
    static std::optional<QString> readReply(LiteRTConversation &conversation, const LiteRTMessage &message,
                                            QString &reply, const TokenSink *onToken, const EdgeCancelToken &cancel);
    static QString nativeError(const QString &description);

    std::shared_ptr<LiteRTEngine> m_engine;
    QString m_modelName;
    int m_maxNumTokens;
    QString m_modelPath;
    QString m_cacheDirPath;
    bool m_hasVision;
    PythonBridge &m_toolRuntime;

    // Runs on workers read it while the window's thread may reset it.
    mutable std::mutex m_convoLock;
    std::shared_ptr<LiteRTConversation> m_nativeConvo;
    // Two consoles may each send a request: their runs take turns here.
    std::mutex m_nativeRuns;
};
