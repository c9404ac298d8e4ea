/*
 * Builds a small llama model with ggml and saves it as GGUF. TinyGguf::write() stores the metadata
 * and vocabulary, fills the tensors from one seeded generator, overwrites a few weights to steer
 * the output, then attaches the tensors and writes the file. Token numbers follow from the order
 * in vocabulary(): three special tokens, 256 byte tokens, then words(). byteToken(), wordToken()
 * and EndOfText rely on that order.
 */
#include "support/gguf/TinyGguf.h"

#include <ggml.h>
#include <gguf.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace vantle::test {

namespace {

constexpr int Embedding = 64;
constexpr int FeedForward = 128;
constexpr int Layers = 2;
constexpr int Heads = 4;
constexpr int KeyValueHeads = 2;
// Keys and values have fewer heads than queries: 64 / 4 = 16 per head, times 2, gives 32.
constexpr int KeyValueWidth = Embedding / Heads * KeyValueHeads;

// SentencePiece marks a leading blank with U+2581.
const std::vector<std::string> &words()
{
    // The position in this list decides a word's token number and score, so inserting an entry
    // renumbers all that follow.
    static const std::vector<std::string> list = [] {
        std::vector<std::string> made{"\u2581",    "\u2581hello", "\u2581world", "\u2581the", "\u2581cat",
                                      "\u2581dog", "\u2581is",    "\u2581on",    "\u2581mat", "."};
        for (char c = 'a'; c <= 'z'; ++c)
            made.push_back(std::string(1, c));
        for (char c = 'a'; c <= 'z'; ++c)
            made.push_back("\u2581" + std::string(1, c));
        for (char c = '0'; c <= '9'; ++c)
            made.push_back(std::string(1, c));
        for (const char *p : {",", "!", "?", ":", ";", "-", "(", ")", "or", "ld", "he", "ll", "lo", "wor"})
            made.push_back(p);
        return made;
    }();
    return list;
}

// Three parallel arrays: index i in each describes token i, so they must stay equally long.
struct Vocabulary
{
    std::vector<std::string> tokens;
    std::vector<float> scores;
    std::vector<int32_t> types;
};

Vocabulary vocabulary()
{
    Vocabulary v;
    const auto add = [&v](const std::string &token, float score, int32_t type) {
        v.tokens.push_back(token);
        v.scores.push_back(score);
        v.types.push_back(type);
    };
    // These take numbers 0, 1 and 2, which write() stores as the unknown, beginning and end
    // tokens.
    add("<unk>", 0, 2);
    add("<s>", 0, 3);
    add("</s>", 0, 3);
    char name[8];
    // Byte 0x41 is spelled <0x41> and becomes token 3 + 65 = 68.
    for (int b = 0; b < 256; ++b) {
        std::snprintf(name, sizeof name, "<0x%02X>", b);
        add(name, 0, 6);
    }
    // Scores fall by one for each word, from -1. SentencePiece merging prefers the higher score,
    // so earlier entries win over later ones.
    float score = -1;
    for (const std::string &word : words())
        add(word, score--, 1);
    return v;
}

// Without `ne1` the tensor has one dimension. `ne0` is the length of a contiguous row, so element
// c of row r lies at r * ne0 + c, as the steering in write() assumes.
lm_ggml_tensor *tensor(lm_ggml_context *ctx, const char *name, int64_t ne0, int64_t ne1 = 0)
{
    lm_ggml_tensor *t = ne1 ? lm_ggml_new_tensor_2d(ctx, LM_GGML_TYPE_F32, ne0, ne1)
                            : lm_ggml_new_tensor_1d(ctx, LM_GGML_TYPE_F32, ne0);
    lm_ggml_set_name(t, name);
    return t;
}

// A range of 0 means all ones, not zeros, and draws nothing from the generator; the normalisation
// weights use it. Otherwise each element takes a value from `random`, so the order of fill() calls
// decides the weights a seed yields.
void fill(lm_ggml_tensor *t, std::mt19937 &random, float range)
{
    std::uniform_real_distribution<float> uniform(-range, range);
    auto *data = static_cast<float *>(t->data);
    for (int64_t i = 0; i < lm_ggml_nelements(t); ++i)
        data[i] = range == 0 ? 1.0f : uniform(random);
}

} // namespace

int TinyGguf::wordToken(const char *piece)
{
    const std::vector<std::string> &list = words();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == piece)
            return int(3 + 256 + i);
    }
    return -1;
}

bool TinyGguf::write(const QString &path) const
{
    const Vocabulary vocab = vocabulary();
    const auto vocabSize = int64_t(vocab.tokens.size());

    lm_gguf_context *gguf = lm_gguf_init_empty();
    lm_gguf_set_val_str(gguf, "general.architecture", "llama");
    lm_gguf_set_val_str(gguf, "general.name", "tiny");
    lm_gguf_set_val_u32(gguf, "general.alignment", 32);
    lm_gguf_set_val_u32(gguf, "llama.context_length", 512);
    lm_gguf_set_val_u32(gguf, "llama.embedding_length", Embedding);
    lm_gguf_set_val_u32(gguf, "llama.block_count", Layers);
    lm_gguf_set_val_u32(gguf, "llama.feed_forward_length", FeedForward);
    lm_gguf_set_val_u32(gguf, "llama.attention.head_count", Heads);
    lm_gguf_set_val_u32(gguf, "llama.attention.head_count_kv", KeyValueHeads);
    lm_gguf_set_val_u32(gguf, "llama.rope.dimension_count", Embedding / Heads);
    lm_gguf_set_val_f32(gguf, "llama.rope.freq_base", 10000.0f);
    lm_gguf_set_val_f32(gguf, "llama.attention.layer_norm_rms_epsilon", 1e-5f);
    lm_gguf_set_val_u32(gguf, "llama.vocab_size", uint32_t(vocabSize));
    lm_gguf_set_val_str(gguf, "tokenizer.ggml.model", "llama");
    // Pointers into the strings of `vocab`, which must stay unchanged until the array is set
    // below.
    std::vector<const char *> tokenTexts;
    for (const std::string &token : vocab.tokens)
        tokenTexts.push_back(token.c_str());
    lm_gguf_set_arr_str(gguf, "tokenizer.ggml.tokens", tokenTexts.data(), tokenTexts.size());
    lm_gguf_set_arr_data(gguf, "tokenizer.ggml.scores", LM_GGUF_TYPE_FLOAT32, vocab.scores.data(), vocab.scores.size());
    lm_gguf_set_arr_data(gguf, "tokenizer.ggml.token_type", LM_GGUF_TYPE_INT32, vocab.types.data(), vocab.types.size());
    lm_gguf_set_val_u32(gguf, "tokenizer.ggml.bos_token_id", 1);
    lm_gguf_set_val_u32(gguf, "tokenizer.ggml.eos_token_id", EndOfText);
    lm_gguf_set_val_u32(gguf, "tokenizer.ggml.unknown_token_id", 0);
    lm_gguf_set_val_bool(gguf, "tokenizer.ggml.add_bos_token", true);
    lm_gguf_set_val_bool(gguf, "tokenizer.ggml.add_eos_token", false);

    // The final false has ggml allocate tensor data inside this 16 MiB pool, so fill() can write
    // it at once. The weights take about half a megabyte; larger dimensions must still fit.
    lm_ggml_init_params params{16 * 1024 * 1024, nullptr, false};
    lm_ggml_context *ctx = lm_ggml_init(params);
    std::mt19937 random(seed);
    const float matrixRange = 0.5f / std::sqrt(float(Embedding));

    lm_ggml_tensor *embedding = tensor(ctx, "token_embd.weight", Embedding, vocabSize);
    fill(embedding, random, 1.0f);
    lm_ggml_tensor *outputNorm = tensor(ctx, "output_norm.weight", Embedding);
    fill(outputNorm, random, 0);
    lm_ggml_tensor *output = tensor(ctx, "output.weight", Embedding, vocabSize);
    fill(output, random, 2.0f / std::sqrt(float(Embedding)));
    std::vector<lm_ggml_tensor *> all{embedding, outputNorm, output};

    // Steering: dimension 0 carries a constant that only the favoured
    // token's output row reads; dimension 1 carries +1 for token a and -1
    // for token b, read with opposite signs by their rows.
    auto *embed = static_cast<float *>(embedding->data);
    auto *out = static_cast<float *>(output->data);
    // Steering comes after the random fill, so the generator is in the same state with or without
    // it and the layers below get the same weights.
    for (int64_t token = 0; token < vocabSize; ++token) {
        embed[token * Embedding + 0] = favouredToken ? 8.0f : embed[token * Embedding + 0];
        if (alternating)
            embed[token * Embedding + 1] = 0.0f;
    }
    // The other rows keep at most 0.25 in this column, so the constant 8 in each embedding lifts
    // this token far above them.
    if (favouredToken)
        out[int64_t(*favouredToken) * Embedding + 0] = 50.0f;
    if (alternating) {
        const auto [a, b] = *alternating;
        // After a, dimension 1 holds 8: row b gains 8 * 50 = 400 and row a loses as much, before
        // normalisation scales them. After b the sign flips, and a gains.
        embed[int64_t(a) * Embedding + 1] = 8.0f;
        embed[int64_t(b) * Embedding + 1] = -8.0f;
        out[int64_t(b) * Embedding + 1] = 50.0f;
        out[int64_t(a) * Embedding + 1] = -50.0f;
    }

    char name[64];
    for (int layer = 0; layer < Layers; ++layer) {
        // Makes, fills and lists one weight of the layer, such as blk.0.attn_q.weight. The first
        // size is the input width and the second the output width; 0 for the second makes a
        // vector.
        const auto add = [&](const char *kind, int64_t ne0, int64_t ne1, float range) {
            std::snprintf(name, sizeof name, "blk.%d.%s.weight", layer, kind);
            lm_ggml_tensor *t = tensor(ctx, name, ne0, ne1);
            fill(t, random, range);
            all.push_back(t);
        };
        add("attn_norm", Embedding, 0, 0);
        add("ffn_norm", Embedding, 0, 0);
        add("attn_q", Embedding, Embedding, matrixRange);
        add("attn_k", Embedding, KeyValueWidth, matrixRange);
        add("attn_v", Embedding, KeyValueWidth, matrixRange);
        add("attn_output", Embedding, Embedding, matrixRange);
        add("ffn_gate", Embedding, FeedForward, matrixRange);
        add("ffn_up", Embedding, FeedForward, matrixRange);
        add("ffn_down", FeedForward, Embedding, matrixRange);
    }
    for (lm_ggml_tensor *t : all)
        lm_gguf_add_tensor(gguf, t);
    // The false asks for the tensor data as well as the metadata. The data lives in `ctx`, so the
    // write must come before lm_ggml_free().
    const bool written = lm_gguf_write_to_file(gguf, path.toLocal8Bit().constData(), false);
    lm_gguf_free(gguf);
    lm_ggml_free(ctx);
    return written;
}

} // namespace vantle::test
