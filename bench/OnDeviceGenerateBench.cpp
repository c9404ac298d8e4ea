// 256 tokens of the tiny test model through LlamaCppEdgeLLM::generate and
// through a bare decode-and-sample loop on the same file, in one run; prints
// both times and their ratio (the backend's own cost on top of llama.cpp).
#include "ondevice/LlamaCppEdgeLLM.h"
#include "support/gguf/TinyGguf.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <llama.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Tokens = 256;
constexpr int Rounds = 5;
// The prompt and the 256 generated tokens must fit in this together, leaving 768 positions for the
// prompt. It also serves as the batch limit, so the whole prompt can go through one decode.
constexpr int ContextTokens = 1024;

// The same work without the backend: tokens in, sampled, turned into bytes.
double bareLoopMs(const QString &path, const std::vector<llama_token> &prompt)
{
    llama_model_params modelParams = llama_model_default_params();
    llama_model *model = llama_model_load_from_file(path.toLocal8Bit().constData(), modelParams);
    llama_context_params contextParams = llama_context_default_params();
    contextParams.n_ctx = ContextTokens;
    contextParams.n_batch = ContextTokens;
    // The backend's own rule picks the thread count from the file size, so the ratio does not pick
    // up a difference in threads.
    const int threads = LlamaCppEdgeLLM::threadCount(QFileInfo(path).size());
    contextParams.n_threads = threads;
    contextParams.n_threads_batch = threads;
    llama_context *ctx = llama_init_from_model(model, contextParams);
    const llama_vocab *vocab = llama_model_get_vocab(model);

    double best = 1e9;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        // Every round numbers its positions from 0 again, so the cells the previous round filled
        // have to go first. The clearing counts in the time.
        llama_memory_clear(llama_get_memory(ctx), true);
        llama_batch batch = llama_batch_init(int32_t(prompt.size()), 0, 1);
        for (size_t i = 0; i < prompt.size(); ++i) {
            batch.token[i] = prompt[i];
            batch.pos[i] = int32_t(i);
            batch.n_seq_id[i] = 1;
            batch.seq_id[i][0] = 0;
            // Only the last prompt token needs logits, as the first sampled token follows from it:
            // with six tokens, only i = 5 is marked.
            batch.logits[i] = i + 1 == prompt.size();
        }
        batch.n_tokens = int32_t(prompt.size());
        llama_decode(ctx, batch);
        // A new chain each round empties the penalty history and restarts the seeded draw, so
        // rounds repeat the same work. Order matters: penalties, top-k, top-p and temperature
        // reshape the candidates, and the last sampler picks one. The chain owns what is added to
        // it, so freeing it frees them all.
        llama_sampler_chain_params chainParams = llama_sampler_chain_default_params();
        chainParams.no_perf = true;
        llama_sampler *chain = llama_sampler_chain_init(chainParams);
        llama_sampler_chain_add(chain, llama_sampler_init_penalties(64, 1.3f, 0.0f, 0.0f));
        llama_sampler_chain_add(chain, llama_sampler_init_top_k(40));
        llama_sampler_chain_add(chain, llama_sampler_init_top_p(0.95f, 1));
        llama_sampler_chain_add(chain, llama_sampler_init_temp(0.8f));
        llama_sampler_chain_add(chain, llama_sampler_init_dist(LlamaCppEdgeLLM::SamplerSeed));
        int position = int(prompt.size());
        char piece[128];
        for (int n = 0; n < Tokens; ++n) {
            // Index -1 means the latest logits. The call also accepts the token into the chain,
            // which is how the penalties see it.
            const llama_token token = llama_sampler_sample(chain, ctx, -1);
            // The bytes are thrown away; the conversion is here for its cost.
            llama_token_to_piece(vocab, token, piece, sizeof piece, 0, false);
            // Slot 0 of the prompt's batch is reused, so the prompt must hold at least one token.
            // After a prompt at positions 0 to 5, the first sampled token goes to 6.
            batch.token[0] = token;
            batch.pos[0] = position++;
            batch.n_seq_id[0] = 1;
            batch.seq_id[0][0] = 0;
            batch.logits[0] = true;
            batch.n_tokens = 1;
            llama_decode(ctx, batch);
        }
        llama_sampler_free(chain);
        llama_batch_free(batch);
        best = std::min(best, clock.nsecsElapsed() / 1e6);
    }
    // The context refers to the model, so it is freed first.
    llama_free(ctx);
    llama_model_free(model);
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.gguf"));
    vantle::test::TinyGguf tiny;
    // One word over and over: never an end token, never a blank run.
    tiny.favouredToken = vantle::test::TinyGguf::wordToken("\u2581hello");
    if (!tiny.write(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return 1;
    }
    auto backend = LlamaCppEdgeLLM::load(QUrl::fromLocalFile(path), ContextTokens);
    if (!backend)
        return 1;
    const QString prompt = QStringLiteral("the cat is on the mat");

    double best = 1e9;
    int pieces = 0;
    for (int round = 0; round < Rounds; ++round) {
        // Reset each round, so the printed count is that of the last round and not a sum.
        pieces = 0;
        QElapsedTimer clock;
        clock.start();
        backend->generate(prompt, Tokens, 0.8f, [&pieces](const QString &) { ++pieces; });
        best = std::min(best, clock.nsecsElapsed() / 1e6);
    }
    // The backend's tokenizer supplies the ids, once and before the bare loop's clock starts.
    const double bare = bareLoopMs(path, backend->tokenize(prompt, false));
    std::printf("%d tokens (%d pieces), best of %d\n", Tokens, pieces, Rounds);
    std::printf("LlamaCppEdgeLLM::generate  %8.2f ms\n", best);
    std::printf("bare decode-and-sample     %8.2f ms\n", bare);
    std::printf("ratio                      %8.2f x\n", best / bare);
    return 0;
}
