#pragma once

#include "ondevice/EdgeLLM.h"

#include <QUrl>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct llama_model;
struct llama_context;
struct llama_vocab;

// A GGUF model run in this process through llama.cpp, on the CPU. Its one
// context serves one generation at a time: a second generate() waits for
// the first, and generateIfIdle() gives up instead.
class LlamaCppEdgeLLM : public EdgeLLM
{
public:
    static constexpr auto DecodeFailedText = "[edge inference error: decode failed]";
    static constexpr int BlankRunLimit = 12;
    static constexpr uint32_t SamplerSeed = 0xC0FFEE;

    // None when the file does not load or no context can be made for it.
    static std::shared_ptr<LlamaCppEdgeLLM> load(const QUrl &url, int contextTokens);
    ~LlamaCppEdgeLLM() override;
    LlamaCppEdgeLLM(const LlamaCppEdgeLLM &) = delete;
    LlamaCppEdgeLLM &operator=(const LlamaCppEdgeLLM &) = delete;

    QString modelName() const override { return m_modelName; }
    void generate(const QString &prompt, int maxTokens, float temperature, const TokenSink &onToken,
                  const EdgeCancelToken &cancel = {}) override;
    bool generateIfIdle(const QString &prompt, int maxTokens, float temperature, const TokenSink &onToken,
                        const EdgeCancelToken &cancel = {}) override;
    ChatTemplateFamily templateFamily() const override { return templateFamilyForName(m_modelName); }

    static ChatTemplateFamily templateFamilyForName(const QString &modelName);
    // Threads for generation and batch work: max(2, processors - 2), but one
    // for a model small enough to decode a token in well under a
    // millisecond, where ggml's spinning thread barrier costs far more than
    // it saves, and collapses when the machine is busy with other work.
    static int threadCount(qint64 modelFileBytes);
    static constexpr qint64 SmallModelBytes = 256ll * 1024 * 1024;

    std::vector<int32_t> tokenize(const QString &text, bool addSpecial) const;
    // The token's bytes, which may be part of a character; none for a token
    // without visible text.
    std::optional<QByteArray> tokenBytes(int32_t token) const;
    int contextSize() const;

private:
    LlamaCppEdgeLLM(llama_model *model, llama_context *ctx, QString modelName);
    // The generation itself; the caller holds m_busy.
    void run(const QString &prompt, int maxTokens, float temperature, const TokenSink &onToken,
             const EdgeCancelToken &cancel);

    llama_model *m_model;
    llama_context *m_ctx;
    const llama_vocab *m_vocab;
    QString m_modelName;
    std::mutex m_busy;
};
