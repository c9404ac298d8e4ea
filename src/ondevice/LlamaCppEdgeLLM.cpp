/*
 * Turns a prompt into streamed text with one llama.cpp model and context. load() sets up the
 * backend, opens both and hands them to an object that frees them on destruction. generate() and
 * generateIfIdle() take the same lock, differing only in whether they wait, then enter run(),
 * which tokenizes and trims the prompt, decodes it in one batch, then samples, emits and decodes
 * one token at a time. Generations share the context's memory, so run() needs that lock and clears
 * the memory before each prompt.
 */
#include "ondevice/LlamaCppEdgeLLM.h"

#include "core/AppLog.h"
#include "ondevice/Utf8PieceJoiner.h"

#include <QFileInfo>
#include <QThread>

#include <llama.h>

#include <algorithm>

namespace {

// llama.cpp's own messages: errors reach the app log, the chatter (and the
// progress dots of a load) does not.
void forwardLlamaLog(enum lm_ggml_log_level level, const char *text, void *)
{
    if (level == LM_GGML_LOG_LEVEL_ERROR && text)
        appLog(u"llama.cpp: "_qs + QString::fromUtf8(text).trimmed());
}

// Once per process: the backend's set-up is global state that a load on one
// thread must not redo while another thread generates.
void initialiseBackendOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        llama_log_set(forwardLlamaLog, nullptr);
        llama_backend_init();
    });
}

bool isBlank(const QString &piece)
{
    return std::all_of(piece.begin(), piece.end(),
                       [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; });
}

// The sampler chain every generation uses: the fixed seed makes one prompt
// give one text.
llama_sampler *makeSamplerChain(float temperature)
{
    llama_sampler_chain_params params = llama_sampler_chain_default_params();
    params.no_perf = true;
    llama_sampler *chain = llama_sampler_chain_init(params);
    // Order matters: penalties see the full candidate list, the next two narrow it, and the seeded
    // draw comes last because it picks the token. The chain owns what is added, so freeing it
    // frees them all.
    llama_sampler_chain_add(chain, llama_sampler_init_penalties(64, 1.3f, 0.0f, 0.0f));
    llama_sampler_chain_add(chain, llama_sampler_init_top_k(40));
    llama_sampler_chain_add(chain, llama_sampler_init_top_p(0.95f, 1));
    llama_sampler_chain_add(chain, llama_sampler_init_temp(temperature));
    llama_sampler_chain_add(chain, llama_sampler_init_dist(LlamaCppEdgeLLM::SamplerSeed));
    return chain;
}

// Frees a generation's batch and sampler on every way out.
struct GenerationResources
{
    llama_batch batch;
    llama_sampler *chain = nullptr;
    ~GenerationResources()
    {
        // Still null when the prompt's decode failed, since the chain is made only after that.
        if (chain)
            llama_sampler_free(chain);
        llama_batch_free(batch);
    }
};

void putToken(llama_batch &batch, int index, int32_t token, int position, bool wantLogits)
{
    batch.token[index] = token;
    batch.pos[index] = position;
    // Everything belongs to the single sequence 0, matching the one sequence per token the batch
    // is allocated for.
    batch.n_seq_id[index] = 1;
    batch.seq_id[index][0] = 0;
    batch.logits[index] = wantLogits;
}

} // namespace

std::shared_ptr<LlamaCppEdgeLLM> LlamaCppEdgeLLM::load(const QUrl &url, int contextTokens)
{
    initialiseBackendOnce();
    const QFileInfo file(url.toLocalFile());
    llama_model_params modelParams = llama_model_default_params();
    modelParams.n_gpu_layers = 99; // every layer that a GPU backend could take; none is built in
    llama_model *model = llama_model_load_from_file(file.filePath().toLocal8Bit().constData(), modelParams);
    if (!model) {
        appLog(u"🔴 LlamaCppEdgeLLM: failed to load "_qs + file.fileName());
        return nullptr;
    }
    llama_context_params contextParams = llama_context_default_params();
    // Clamped before the cast, as -1 would otherwise wrap to 4294967295.
    const auto tokens = uint32_t(std::max(contextTokens, 0));
    contextParams.n_ctx = tokens;
    // As large as the context, because run() passes the whole prompt to a single llama_decode
    // call.
    contextParams.n_batch = tokens;
    const int threads = threadCount(file.size());
    contextParams.n_threads = threads;
    contextParams.n_threads_batch = threads;
    llama_context *ctx = llama_init_from_model(model, contextParams);
    if (!ctx) {
        // No object owns the model yet, so it must be freed by hand here.
        llama_model_free(model);
        appLog(u"🔴 LlamaCppEdgeLLM: failed to create context"_qs);
        return nullptr;
    }
    appLog(u"🟢 LlamaCppEdgeLLM: loaded "_qs + file.fileName() + u" (n_ctx="_qs + QString::number(contextTokens)
           + u")"_qs);
    return std::shared_ptr<LlamaCppEdgeLLM>(new LlamaCppEdgeLLM(model, ctx, file.completeBaseName()));
}

LlamaCppEdgeLLM::LlamaCppEdgeLLM(llama_model *model, llama_context *ctx, QString modelName)
    : m_model(model)
    , m_ctx(ctx)
    , m_vocab(llama_model_get_vocab(model))
    , m_modelName(std::move(modelName))
{
}

LlamaCppEdgeLLM::~LlamaCppEdgeLLM()
{
    // The context goes first because it still refers to the model.
    llama_free(m_ctx);
    llama_model_free(m_model);
}

ChatTemplateFamily LlamaCppEdgeLLM::templateFamilyForName(const QString &modelName)
{
    const QString name = modelName.toLower();
    const auto has = [&name](const char *needle) { return name.contains(QLatin1String(needle)); };
    // The first match wins: a name with both "llama" and "deepseek" gets llama3. "ministral" needs
    // its own test below, as it does not contain "mistral".
    if (has("llama"))
        return ChatTemplateFamily::llama3;
    if (has("ministral") || has("mistral"))
        return ChatTemplateFamily::mistral;
    if (has("qwen") || has("chatml") || has("deepseek") || has("smol"))
        return ChatTemplateFamily::chatML;
    if (has("gemma"))
        return ChatTemplateFamily::gemma;
    return ChatTemplateFamily::plain;
}

int LlamaCppEdgeLLM::threadCount(qint64 modelFileBytes)
{
    if (modelFileBytes < SmallModelBytes)
        return 1;
    // Leaves two processors free where it can: 8 give 6 threads, while 2 or 3 still give 2.
    return std::max(2, QThread::idealThreadCount() - 2);
}

int LlamaCppEdgeLLM::contextSize() const
{
    return int(llama_n_ctx(m_ctx));
}

std::vector<int32_t> LlamaCppEdgeLLM::tokenize(const QString &text, bool addSpecial) const
{
    const QByteArray bytes = text.toUtf8();
    const auto length = int32_t(bytes.size());
    // Room for a token per byte and a few more, so one pass normally suffices. The final true lets
    // control-token text in the prompt become real control tokens.
    std::vector<int32_t> tokens(size_t(length) + 9, 0);
    int32_t count
        = llama_tokenize(m_vocab, bytes.constData(), length, tokens.data(), int32_t(tokens.size()), addSpecial, true);
    if (count < 0) {
        // Too small: the negative count is the size needed.
        tokens.assign(size_t(-count), 0);
        count = llama_tokenize(m_vocab, bytes.constData(), length, tokens.data(), int32_t(tokens.size()), addSpecial,
                               true);
    }
    // A count still negative ends as an empty list, which run() reports as a failed decode.
    tokens.resize(count > 0 ? size_t(count) : 0);
    return tokens;
}

std::optional<QByteArray> LlamaCppEdgeLLM::tokenBytes(int32_t token) const
{
    QByteArray buffer(128, Qt::Uninitialized);
    // The final false renders control tokens as nothing, so they come back as no bytes.
    int32_t count = llama_token_to_piece(m_vocab, token, buffer.data(), int32_t(buffer.size()), 0, false);
    if (count < 0) {
        buffer.resize(-count);
        count = llama_token_to_piece(m_vocab, token, buffer.data(), int32_t(buffer.size()), 0, false);
    }
    if (count < 1)
        return std::nullopt;
    buffer.truncate(count);
    return buffer;
}

void LlamaCppEdgeLLM::generate(const QString &prompt, int maxTokens, float temperature, const TokenSink &onToken,
                               const EdgeCancelToken &cancel)
{
    std::lock_guard lock(m_busy);
    run(prompt, maxTokens, temperature, onToken, cancel);
}

bool LlamaCppEdgeLLM::generateIfIdle(const QString &prompt, int maxTokens, float temperature, const TokenSink &onToken,
                                     const EdgeCancelToken &cancel)
{
    std::unique_lock lock(m_busy, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    // True means only that the generation ran; a failed decode still arrives as text through
    // onToken.
    run(prompt, maxTokens, temperature, onToken, cancel);
    return true;
}

void LlamaCppEdgeLLM::run(const QString &prompt, int maxTokens, float temperature, const TokenSink &onToken,
                          const EdgeCancelToken &cancel)
{
    std::vector<int32_t> tokens = tokenize(prompt, false);
    appLog(u"🟢 LlamaCppEdgeLLM: prompt → "_qs + QString::number(tokens.size()) + u" tokens, budget "_qs
           + QString::number(maxTokens));
    // Even a zero or negative maxTokens allows 16 tokens.
    const int limit = std::max(16, maxTokens);
    const int contextTokens = contextSize();
    // The prompt is decoded in one batch, which never holds more than the context.
    const int budget = std::min(std::max(256, contextTokens - limit), contextTokens);
    // With a limit of 512, a 4096-token context leaves the prompt 3584. With a limit of 400, a
    // 512-token context leaves 256, not 112, and a 128-token one caps it at 128.
    if (int(tokens.size()) > budget) {
        appLog(u"🟡 LlamaCppEdgeLLM: prompt "_qs + QString::number(tokens.size()) + u" tok > "_qs
               + QString::number(budget) + u" — trimming"_qs);
        // Drops the oldest tokens, keeping the end of the prompt, which the reply continues.
        tokens.erase(tokens.begin(), tokens.end() - budget);
    }
    // An empty batch is no prompt at all: report it as the failed decode it is.
    if (tokens.empty()) {
        onToken(QString::fromLatin1(DecodeFailedText));
        return;
    }
    // Positions restart at 0 below, so the previous generation's tokens must be gone first.
    llama_memory_clear(llama_get_memory(m_ctx), true);

    GenerationResources resources{llama_batch_init(int32_t(tokens.size()), 0, 1)};
    llama_batch &batch = resources.batch;
    // Only the last prompt token asks for logits, as only the first reply token is sampled from
    // them.
    for (size_t i = 0; i < tokens.size(); ++i)
        putToken(batch, int(i), tokens[i], int(i), i + 1 == tokens.size());
    batch.n_tokens = int32_t(tokens.size());
    if (llama_decode(m_ctx, batch) != 0) {
        onToken(QString::fromLatin1(DecodeFailedText));
        return;
    }
    resources.chain = makeSamplerChain(temperature);

    Utf8PieceJoiner joiner;
    int position = int(tokens.size());
    int blankRun = 0;
    for (int sampled = 0; sampled < limit && !cancel.isCancelled();) {
        // Index -1 reads the latest logits: the prompt's last token at first, then the token fed
        // back below.
        const llama_token token = llama_sampler_sample(resources.chain, m_ctx, -1);
        if (llama_vocab_is_eog(m_vocab, token))
            break;
        // Tokens without visible text count towards the limit too; the end token does not.
        ++sampled;
        if (const std::optional<QByteArray> bytes = tokenBytes(token)) {
            // Text waiting for the rest of its character counts as no piece yet.
            const QString piece = joiner.push(*bytes);
            if (!piece.isEmpty()) {
                if (isBlank(piece)) {
                    // Counts pieces, not characters: eleven blank ones in a row are passed on, and
                    // the twelfth ends the reply unsent.
                    if (++blankRun >= BlankRunLimit)
                        break;
                } else {
                    blankRun = 0;
                }
                onToken(piece);
            }
        }
        // Reuses slot 0 of the prompt's batch. After a 10-token prompt the first reply token takes
        // position 10, the next 11.
        putToken(batch, 0, token, position++, true);
        batch.n_tokens = 1;
        // A failure here, such as a full context, ends the reply quietly, keeping the text already
        // sent.
        if (llama_decode(m_ctx, batch) != 0)
            break;
    }
    // Reached from each exit of the loop, cancellation included, so held-back bytes are still
    // delivered.
    const QString rest = joiner.flush();
    if (!rest.isEmpty())
        onToken(rest);
}
