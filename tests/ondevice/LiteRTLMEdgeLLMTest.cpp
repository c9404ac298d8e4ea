/*
 * Runs LiteRTLMEdgeLLM on a scripted engine, so no real model is loaded. The shared script works
 * in both directions: a test queues replies and failures in it before a call, and afterwards reads
 * back the engine configurations, conversations and messages it recorded. Preparing a model only
 * creates the engine; the first use initialises it. Failures during a generation reach the caller
 * as a piece of text in brackets.
 */
#include "LiteRTSupport.h"
#include "TinyModel.h"

#include "core/Graphemes.h"

#include <atomic>
#include <thread>

using namespace vantle::test;
using Backend = LiteRTEngineConfig::Backend;

namespace {

class LiteRTLMEdgeLLMTest : public LiteRTFixture
{
protected:
    // Runs a plain generation and gathers its pieces.
    QStringList generate(LiteRTLMEdgeLLM &model, const QString &prompt, int maxTokens = 64, float temperature = 0.5f)
    {
        QStringList pieces;
        // The callback writes to a local list, which works because generate() hands over its
        // pieces before it returns.
        model.generate(prompt, maxTokens, temperature, [&](const QString &piece) { pieces.append(piece); });
        return pieces;
    }
};

} // namespace

TEST_F(LiteRTLMEdgeLLMTest, candidate_token_counts_fall_back_to_the_smaller_standard_windows)
{
    // The requested size comes first, then 4096 and 2048 as far as they are smaller. So 6144 gives
    // three candidates, 4096 is not listed twice, and 1000 has nothing to fall back to.
    const QList<std::pair<int, QList<int>>> cases{
        {6144, {6144, 4096, 2048}}, {8192, {8192, 4096, 2048}}, {4096, {4096, 2048}}, {1000, {1000}}, {0, {0}}};
    for (const auto &[requested, expected] : cases)
        EXPECT_EQ(LiteRTLMEdgeLLM::candidateTokenCounts(requested), expected) << requested;
}

TEST_F(LiteRTLMEdgeLLMTest, prepares_the_engine_at_the_requested_window_without_loading_it)
{
    auto model = prepare(QStringLiteral("gemma.litertlm"), 6144);
    ASSERT_NE(model, nullptr);

    EXPECT_EQ(model->modelName(), QStringLiteral("gemma"));
    EXPECT_EQ(model->maxNumTokens(), 6144);
    EXPECT_EQ(model->templateFamily(), ChatTemplateFamily::gemma);
    // The configuration is complete at this point although the costly load has not happened.
    EXPECT_EQ(script->initializations(), 0);
    ASSERT_EQ(script->engineConfigs().size(), 1);
    const LiteRTEngineConfig config = script->engineConfigs().first();
    EXPECT_EQ(config.maxNumTokens, 6144);
    EXPECT_EQ(config.mainBackend, Backend::gpu);
    EXPECT_FALSE(config.visionBackend.has_value());
    EXPECT_FALSE(config.audioBackend.has_value());
    EXPECT_TRUE(config.cacheDir.endsWith(QStringLiteral("/litertlm"))) << config.cacheDir.toStdString();
    EXPECT_TRUE(todaysLog().contains(
        QStringLiteral("🟢 LiteRTLMEdgeLLM: prepared engine for gemma.litertlm @ 6144 tokens, vision=false")));
}

TEST_F(LiteRTLMEdgeLLMTest, a_window_of_zero_tokens_is_refused_and_gives_no_backend)
{
    EXPECT_EQ(prepare(QStringLiteral("zero.litertlm"), 0), nullptr);

    // Zero is its own only candidate, so there is no smaller window to try and no engine is ever
    // made.
    EXPECT_TRUE(script->engineConfigs().isEmpty());
    const QString log = todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("🟡 LiteRTLMEdgeLLM: EngineConfig failed at 0 tokens — trying smaller")));
    EXPECT_TRUE(log.contains(QStringLiteral("🔴 LiteRTLMEdgeLLM: failed to create EngineConfig for zero.litertlm")));
}

TEST_F(LiteRTLMEdgeLLMTest, a_vision_model_runs_its_vision_and_audio_parts_on_the_processor)
{
    // Preparing reads nothing of the file, so the name is all that can mark this as a vision
    // model.
    auto model = prepare(QStringLiteral("gemma-3n-E2B.litertlm"), 4096);
    ASSERT_NE(model, nullptr);

    EXPECT_TRUE(model->hasVision());
    const LiteRTEngineConfig config = script->engineConfigs().first();
    EXPECT_EQ(config.visionBackend, std::optional(Backend::cpu));
    EXPECT_EQ(config.audioBackend, std::optional(Backend::cpu));
    EXPECT_TRUE(todaysLog().contains(QStringLiteral("@ 4096 tokens, vision=true")));
}

TEST_F(LiteRTLMEdgeLLMTest, overlapping_first_uses_initialise_the_engine_once)
{
    auto model = prepare();
    std::atomic_bool secondArrived = false;
    // Starts with a text, because nullopt means success: if the second thread never stored its
    // result, the check below would fail.
    std::optional<QString> secondOutcome = QStringLiteral("not run");
    std::thread second;
    // While the first caller loads the model, a second one asks for it.
    script->setDuringInitialize([&] {
        // If the engine were initialised twice, this hook would run again; assigning to a thread
        // that has not been joined would end the whole program instead of failing the test.
        if (second.joinable())
            return;
        second = std::thread([&] {
            secondArrived = true;
            secondOutcome = model->ensureEngineReady();
        });
        // Waits only until the second caller is about to ask, not for its answer. That answer
        // depends on the load this hook is holding up, so waiting for it would never end.
        while (!secondArrived)
            std::this_thread::yield();
    });

    const std::optional<QString> first = model->ensureEngineReady();
    // The join must come before secondOutcome is read, as the other thread writes it.
    second.join();

    EXPECT_FALSE(first.has_value());
    EXPECT_FALSE(secondOutcome.has_value());
    EXPECT_EQ(script->initializations(), 1);
    EXPECT_TRUE(model->engine().isInitialized());
}

TEST_F(LiteRTLMEdgeLLMTest, a_failed_warm_up_is_logged_and_the_next_use_tries_again)
{
    auto model = prepare();
    script->failInitializations(1, QStringLiteral("model file is damaged"));
    script->addTextReply({QStringLiteral("hi")});

    model->warmUp();
    EXPECT_TRUE(todaysLog().contains(QStringLiteral("🟡 LiteRTLMEdgeLLM: warm-up init failed: model file is damaged")));
    EXPECT_FALSE(model->engine().isInitialized());

    EXPECT_EQ(generate(*model, QStringLiteral("hello")), QStringList{QStringLiteral("hi")});
    // Failed attempts count too: one from the warm-up and one from the generation that then
    // worked.
    EXPECT_EQ(script->initializations(), 2);
    EXPECT_TRUE(todaysLog().contains(QStringLiteral("🟢 LiteRTLMEdgeLLM: engine ready")));
}

TEST_F(LiteRTLMEdgeLLMTest, an_engine_that_cannot_load_gives_the_bracketed_inference_error)
{
    auto model = prepare();
    script->failInitializations(1, QStringLiteral("out of memory"));

    EXPECT_EQ(generate(*model, QStringLiteral("hello")),
              QStringList{QStringLiteral("[litert-lm inference error: out of memory]")});
}

TEST_F(LiteRTLMEdgeLLMTest, plain_generation_uses_a_fresh_conversation_with_the_plain_sampler)
{
    auto model = prepare();
    // Negative temperatures are raised to zero and others pass unchanged. The values are exact in
    // binary, so plain equality is enough.
    const QList<std::pair<float, float>> temperatures{{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.25f}};
    for (const auto &[asked, given] : temperatures) {
        generate(*model, QStringLiteral("hello"), 64, asked);
        const LiteRTConversation::Config config = script->conversations().last();
        EXPECT_EQ(config.sampler.temperature, given) << asked;
        EXPECT_EQ(config.sampler.topK, 40);
        EXPECT_FLOAT_EQ(config.sampler.topP, 0.95f);
        EXPECT_GE(config.sampler.seed, 1);
        EXPECT_FALSE(config.systemMessage.has_value());
        EXPECT_TRUE(config.tools.isEmpty());
    }
    // Three calls, three conversations: nothing said in one call carries over into the next.
    EXPECT_EQ(script->conversations().size(), 3);
}

TEST_F(LiteRTLMEdgeLLMTest, output_stops_at_the_piece_that_reaches_the_cap)
{
    // The cap is four characters for each token, but at least 32: 12 tokens give 48, 8 give 32,
    // and 5 would give 20 and are raised to 32.
    EXPECT_EQ(LiteRTLMEdgeLLM::outputCap(12), 48);
    EXPECT_EQ(LiteRTLMEdgeLLM::outputCap(8), 32);
    EXPECT_EQ(LiteRTLMEdgeLLM::outputCap(5), 32);
    auto model = prepare();
    const QString twenty = QString(20, u'x');
    // With pieces of 20 characters a cap of 48 is reached by the third (60) and a cap of 32 by the
    // second (40). The piece that reaches the cap is still delivered whole.
    const QList<std::pair<int, qsizetype>> cases{{12, 3}, {8, 2}};
    for (const auto &[maxTokens, pieces] : cases) {
        script->addTextReply({twenty, twenty, twenty, twenty, twenty});
        EXPECT_EQ(generate(*model, QStringLiteral("go"), maxTokens).size(), pieces) << maxTokens;
    }
}

TEST_F(LiteRTLMEdgeLLMTest, a_long_prompt_keeps_its_end_within_the_budget)
{
    // Both figures fit 2.7 characters for each token left after the answer, with at least 256
    // tokens counted: 3936 tokens give 10627.2, and the 96 left in the second case are raised to
    // 256, giving 691.2.
    EXPECT_EQ(LiteRTLMEdgeLLM::promptBudget(4096, 160), 10627);
    EXPECT_EQ(LiteRTLMEdgeLLM::promptBudget(4096, 4000), 691);
    auto model = prepare(QStringLiteral("gemma.litertlm"), 4096);
    const QString prompt = QString(2000, u'a') + QString(10000, u'b');

    generate(*model, prompt, 160);

    ASSERT_EQ(sentTexts().size(), 1);
    // The cut takes 1373 characters off the front, so 627 of the a's remain and all of the b's.
    EXPECT_EQ(sentTexts().first(), prompt.right(10627));
    EXPECT_TRUE(todaysLog().contains(
        QStringLiteral("🟡 LiteRTLMEdgeLLM: prompt 12000 chars > 10627 est. budget — trimming front")));
}

TEST_F(LiteRTLMEdgeLLMTest, an_over_long_prompt_is_retried_four_times_shorter_then_fails)
{
    auto model = prepare();
    // Five failures cover the first attempt and its four retries.
    for (int i = 0; i < 5; ++i)
        script->addReply({ScriptedStep::failure(QStringLiteral("Exceeding the maximum number of tokens"))});

    const QStringList pieces = generate(*model, QString(2000, u'z'));

    QList<qsizetype> lengths;
    for (const QString &text : sentTexts())
        lengths.append(text.size());
    // Each retry sends 80 percent of the previous length, rounded down: 1024 becomes 819.2 and so
    // 819.
    EXPECT_EQ(lengths, (QList<qsizetype>{2000, 1600, 1280, 1024, 819}));
    EXPECT_EQ(pieces,
              QStringList{QStringLiteral("[litert-lm inference error: Exceeding the maximum number of tokens]")});
    EXPECT_TRUE(todaysLog().contains(QStringLiteral("🟡 LiteRTLMEdgeLLM: still too long — retry 4 at 819 chars")));
}

TEST_F(LiteRTLMEdgeLLMTest, a_short_prompt_that_is_too_long_fails_at_once)
{
    auto model = prepare();
    script->addReply({ScriptedStep::failure(QStringLiteral("input too long"))});

    const QStringList pieces = generate(*model, QString(512, u'q'));

    // At 512 characters the prompt is not shortened any further, so one message goes out and the
    // error is reported directly.
    EXPECT_EQ(sentTexts().size(), 1);
    EXPECT_EQ(pieces, QStringList{QStringLiteral("[litert-lm inference error: input too long]")});
}
