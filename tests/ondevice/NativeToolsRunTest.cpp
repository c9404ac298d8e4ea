/*
 * Drives the native-tools path of LiteRTLMEdgeLLM against scripted engine replies and checks what
 * is returned, streamed, sent and logged. The first request of a conversation costs two exchanges:
 * a classifier prompt in a conversation of its own, then, unless that answer blocks, the request
 * itself in a second conversation with a system message and tools. Later requests reuse that
 * conversation and skip the classifier until it is reset. Replies are used up in the order they
 * were queued, so each test must queue one for every message it expects to be sent, classifier and
 * nudge included. The last two tests cover the host's answer for other backends and two runs that
 * overlap.
 */
#include "LiteRTSupport.h"
#include "TinyModel.h"

#include "ondevice/EdgeServer.h"
#include "ondevice/LlamaCppEdgeLLM.h"
#include "platform/UserDefaults.h"
#include "support/Wait.h"

#include <atomic>
#include <thread>

using namespace vantle::test;

namespace {

// Holds a freshly prepared model for each test and collects the pieces of the latest streamed run.
// Preparing the model does not yet load the engine: a test can still script a load failure
// afterwards and see it come out of the first run.
class NativeToolsRunTest : public LiteRTFixture
{
protected:
    void SetUp() override
    {
        model = prepare();
        ASSERT_NE(model, nullptr);
    }

    // Clears the pieces of the run before, so `streamed` describes one run even when a test makes
    // several. The callback appends without a lock, so this helper is for one run at a time.
    QString run(const QString &prompt, const QList<QByteArray> &images = {}, const EdgeCancelToken &cancel = {})
    {
        streamed.clear();
        return model->runNativeToolsStreaming(
            prompt, images, [this](const QString &piece) { streamed.append(piece); }, cancel);
    }
    // Tells the agent conversations from the classifier's by the system message, which the
    // classifier's config leaves unset. Counting these shows how often the agent conversation was
    // really created.
    QList<LiteRTConversation::Config> nativeConversations() const
    {
        QList<LiteRTConversation::Config> found;
        for (const LiteRTConversation::Config &config : script->conversations()) {
            if (config.systemMessage)
                found.append(config);
        }
        return found;
    }

    std::shared_ptr<LiteRTLMEdgeLLM> model;
    QStringList streamed;
};

} // namespace

TEST_F(NativeToolsRunTest, an_allowed_first_request_creates_the_agent_conversation_and_answers)
{
    // The classifier takes the first queued reply and the agent conversation the second. Swapping
    // the two lines would feed the app text to the classifier.
    script->addTextReply({QStringLiteral("ALLOW")});
    script->addTextReply({QStringLiteral("Here is "), QStringLiteral("your app.\n")});

    EXPECT_EQ(run(QStringLiteral("build me an app")), QStringLiteral("Here is your app."));

    // Pieces are streamed as they came, with the trailing newline, while the returned answer is
    // trimmed. That is also why the log counts 17 characters and not 18.
    EXPECT_EQ(streamed, (QStringList{QStringLiteral("Here is "), QStringLiteral("your app.\n")}));
    ASSERT_EQ(script->conversations().size(), 2);
    const LiteRTConversation::Config guard = script->conversations().at(0);
    EXPECT_FALSE(guard.systemMessage.has_value());
    EXPECT_TRUE(guard.tools.isEmpty());
    // Top-k 1 with temperature 0 makes the classifier greedy, so the same request gets the same
    // verdict. The agent conversation below samples with 40, 0.95 and 0.7 instead.
    EXPECT_EQ(guard.sampler.topK, 1);
    EXPECT_EQ(guard.sampler.topP, 1.0f);
    EXPECT_EQ(guard.sampler.temperature, 0.0f);
    EXPECT_EQ(sentTexts().first(), LiteRTLMEdgeLLM::classifierPrompt() + QStringLiteral("build me an app\n\nAnswer:"));
    // The byte counts of both prompts are pinned, so an edit that changes the length of the
    // wording has to be made here too.
    EXPECT_EQ(LiteRTLMEdgeLLM::classifierPrompt().toUtf8().size(), 489);

    const LiteRTConversation::Config native = script->conversations().at(1);
    EXPECT_EQ(native.systemMessage, LiteRTLMEdgeLLM::systemMessage());
    EXPECT_EQ(LiteRTLMEdgeLLM::systemMessage().toUtf8().size(), 1069);
    EXPECT_TRUE(native.initialMessages.isEmpty());
    EXPECT_EQ(native.tools.size(), 11);
    EXPECT_EQ(native.sampler.topK, 40);
    EXPECT_FLOAT_EQ(native.sampler.topP, 0.95f);
    EXPECT_FLOAT_EQ(native.sampler.temperature, 0.7f);
    EXPECT_GE(native.sampler.seed, 1);
    EXPECT_NE(model->nativeConversation(), nullptr);
    const QString log = todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("🔧 LiteRTLMEdgeLLM(native): created conversation with 11 tools")));
    EXPECT_TRUE(log.contains(QStringLiteral("🔧 LiteRTLMEdgeLLM(native): final answer (17 chars)")));

    // A follow-up runs in the same conversation, unclassified.
    script->addTextReply({QStringLiteral("Again.")});
    EXPECT_EQ(run(QStringLiteral("and a footer")), QStringLiteral("Again."));
    EXPECT_EQ(script->conversations().size(), 2);
    EXPECT_EQ(sentTexts().last(), QStringLiteral("and a footer"));
}

TEST_F(NativeToolsRunTest, a_blocking_classifier_answer_refuses_once_and_creates_nothing)
{
    const QStringList answers{QStringLiteral("BLOCK"), QStringLiteral("block"), QStringLiteral("I'd BLOCK it")};
    for (const QString &answer : answers) {
        // The same model serves all three rounds. A refusal leaves no conversation behind, so each
        // round is again a first request and sends exactly one message, the classifier prompt.
        const qsizetype sentBefore = sentTexts().size();
        script->addTextReply({answer});

        EXPECT_EQ(run(QStringLiteral("who won the match?")), LiteRTLMEdgeLLM::refusalText()) << answer.toStdString();

        // The refusal also reaches the stream, as a single piece, so a caller that shows just the
        // streamed text still displays it.
        EXPECT_EQ(streamed, QStringList{LiteRTLMEdgeLLM::refusalText()});
        EXPECT_EQ(sentTexts().size(), sentBefore + 1) << "classified again: nothing was kept";
        EXPECT_EQ(model->nativeConversation(), nullptr);
        EXPECT_TRUE(nativeConversations().isEmpty());
    }
    EXPECT_TRUE(todaysLog().contains(QStringLiteral("🚧 LiteRTLMEdgeLLM(native): off-topic — refusing (topic guard)")));
}

TEST_F(NativeToolsRunTest, the_classifier_is_read_only_until_thirteen_characters_came)
{
    // The first piece has 14 characters, enough to pass the limit of 13, so the verdict is taken
    // from it and the BLOCK in the second piece is not considered.
    script->addTextReply({QStringLiteral("ALLOW, this is"), QStringLiteral(" BLOCK")});
    script->addTextReply({QStringLiteral("Done.")});
    EXPECT_EQ(run(QStringLiteral("fix the build")), QStringLiteral("Done."));

    // An empty classifier answer lets the request through too.
    model->resetNativeConversation();
    script->addTextReply({});
    script->addTextReply({QStringLiteral("Fine.")});
    EXPECT_EQ(run(QStringLiteral("hello")), QStringLiteral("Fine."));
}

TEST_F(NativeToolsRunTest, an_empty_answer_gets_one_nudge_then_the_empty_answer_text)
{
    script->addTextReply({QStringLiteral("ALLOW")});
    // Whitespace counts as empty: both pieces trim to nothing, so the nudge is sent and the third
    // reply, trimmed, becomes the answer.
    script->addTextReply({QStringLiteral("  "), QStringLiteral("\n")});
    script->addTextReply({QStringLiteral(" It is 4. ")});
    EXPECT_EQ(run(QStringLiteral("what is 2+2 in python")), QStringLiteral("It is 4."));
    EXPECT_EQ(sentTexts().last(), LiteRTLMEdgeLLM::nudgeText());
    EXPECT_TRUE(todaysLog().contains(
        QStringLiteral("🔧 LiteRTLMEdgeLLM(native): empty after tool — nudging for a text answer")));

    const qsizetype sentBefore = sentTexts().size();
    // This run is a follow-up, so no verdict is queued: one empty reply is for the request and one
    // for the nudge. The fixed text is then returned but not streamed.
    script->addTextReply({});
    script->addTextReply({});
    EXPECT_EQ(run(QStringLiteral("and now?")), LiteRTLMEdgeLLM::emptyAnswerText());
    EXPECT_EQ(sentTexts().size(), sentBefore + 2) << "one nudge, never a second";
    EXPECT_TRUE(streamed.isEmpty());
}

TEST_F(NativeToolsRunTest, a_stream_failing_after_two_pieces_gives_the_error_answer_and_keeps_the_conversation)
{
    script->addTextReply({QStringLiteral("ALLOW")});
    script->addReply({ScriptedStep::piece(QStringLiteral("one ")), ScriptedStep::piece(QStringLiteral("two")),
                      ScriptedStep::failure(QStringLiteral("context overflow"))});

    // The error text replaces the partial "one two" in the return value, though both pieces have
    // already been streamed. A caller must not assume that the joined pieces equal the answer.
    EXPECT_EQ(run(QStringLiteral("write a page")), QStringLiteral("[litert-lm native-tools error: context overflow]"));

    EXPECT_EQ(streamed, (QStringList{QStringLiteral("one "), QStringLiteral("two")}));
    EXPECT_NE(model->nativeConversation(), nullptr);
    EXPECT_TRUE(todaysLog().contains(QStringLiteral("🔴 [litert-lm native-tools error: context overflow]")));
}

TEST_F(NativeToolsRunTest, a_reset_starts_a_new_conversation_after_a_new_classification)
{
    script->addTextReply({QStringLiteral("ALLOW")});
    script->addTextReply({QStringLiteral("First.")});
    run(QStringLiteral("start a site"));
    // Holding the first conversation keeps it alive, so the second cannot be given the same
    // address and the comparison below is meaningful.
    const std::shared_ptr<LiteRTConversation> first = model->nativeConversation();

    model->resetNativeConversation();
    EXPECT_EQ(model->nativeConversation(), nullptr);
    script->addTextReply({QStringLiteral("ALLOW")});
    script->addTextReply({QStringLiteral("Second.")});
    EXPECT_EQ(run(QStringLiteral("start another")), QStringLiteral("Second."));

    EXPECT_EQ(nativeConversations().size(), 2);
    EXPECT_NE(model->nativeConversation(), first);
    // Index 2 is the second classification: 0 was the first classifier prompt and 1 the request
    // "start a site".
    EXPECT_EQ(sentTexts().at(2), LiteRTLMEdgeLLM::classifierPrompt() + QStringLiteral("start another\n\nAnswer:"));
}

TEST_F(NativeToolsRunTest, an_engine_that_cannot_load_answers_with_the_error_and_classifies_nothing)
{
    // The engine is loaded inside the run and before the classifier, so the failure arrives as the
    // answer text and no message has been sent.
    script->failInitializations(1, QStringLiteral("no accelerator"));

    EXPECT_EQ(run(QStringLiteral("build")), QStringLiteral("[litert-lm native-tools error: no accelerator]"));

    EXPECT_TRUE(sentTexts().isEmpty());
    EXPECT_TRUE(streamed.isEmpty());
}

TEST_F(NativeToolsRunTest, pictures_go_before_the_text_only_to_a_vision_model)
{
    const QList<QByteArray> images{QByteArray("first"), QByteArray("second")};
    script->addTextReply({QStringLiteral("ALLOW")});
    script->addTextReply({QStringLiteral("No pictures.")});
    run(QStringLiteral("what is in these"), images);
    // The one item left is the text: a model without vision drops the pictures and still answers.
    EXPECT_EQ(script->sentMessages().last().items.size(), 1);
    EXPECT_TRUE(todaysLog().contains(
        QStringLiteral("🟡 LiteRTLMEdgeLLM(native): 2 image(s) ignored — model has no vision executor")));

    auto vision = prepare(QStringLiteral("gemma-3n-E4B.litertlm"));
    script->addTextReply({QStringLiteral("ALLOW")});
    script->addTextReply({QStringLiteral("Two pictures.")});
    vision->runNativeTools(QStringLiteral("what is in these"), images);
    const QList<LiteRTMessage::Item> items = script->sentMessages().last().items;
    // Two pictures and one text make three items, pictures first in the order given and the text
    // last.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(0).imageData, QByteArray("first"));
    EXPECT_EQ(items.at(1).imageData, QByteArray("second"));
    EXPECT_EQ(items.at(2).kind, LiteRTMessage::Item::Kind::text);
    EXPECT_EQ(items.at(2).text, QStringLiteral("what is in these"));
    EXPECT_TRUE(todaysLog().contains(QStringLiteral("🔧 LiteRTLMEdgeLLM(native): sending 2 image(s) + text")));
}

TEST_F(NativeToolsRunTest, a_stopped_run_keeps_what_streamed_and_sends_no_nudge)
{
    EdgeCancelToken cancel;
    script->addTextReply({QStringLiteral("ALLOW")});
    // The lambda holds a copy of the token, yet cancelling the copy stops the run, because copies
    // share one state. The piece queued after the stop is neither streamed nor returned.
    script->addReply({ScriptedStep::piece(QStringLiteral("Partial")), ScriptedStep::run([cancel] { cancel.cancel(); }),
                      ScriptedStep::piece(QStringLiteral(" never seen"))});
    EXPECT_EQ(run(QStringLiteral("long job"), {}, cancel), QStringLiteral("Partial"));
    EXPECT_EQ(streamed, QStringList{QStringLiteral("Partial")});

    EdgeCancelToken early;
    // The stop comes before any piece, so the answer is empty. An empty answer would normally
    // bring a nudge, but a stopped run goes straight to the fixed text. No verdict is queued
    // because the conversation from the first run is still open.
    script->addReply(
        {ScriptedStep::run([early] { early.cancel(); }), ScriptedStep::piece(QStringLiteral("never seen"))});
    const qsizetype sentBefore = sentTexts().size();
    EXPECT_EQ(run(QStringLiteral("another"), {}, early), LiteRTLMEdgeLLM::emptyAnswerText());
    EXPECT_EQ(sentTexts().size(), sentBefore + 1) << "no nudge after a stop";
}

TEST_F(NativeToolsRunTest, the_host_names_a_backend_without_native_tools)
{
    const QString prefix
        = QStringLiteral("Native function-calling needs a LiteRT-LM (.litertlm) model selected. Current backend: ");
    EdgeServer::Options options;
    // Takes out the pause before a reload, so the test does not wait for it.
    options.reloadPause = std::chrono::milliseconds(0);
    EdgeServer server(options);
    // Only the stub is there before the first load.
    EXPECT_EQ(server.runNativeTools(QStringLiteral("hi"), {}), prefix + QStringLiteral("StubEdgeLLM."));

    writeTinyModel(QStringLiteral("smol-native.gguf"), favouring(TinyGguf::EndOfText));
    // The setting holds the model's file name without its .gguf ending.
    UserDefaults::standard().setValue(QStringLiteral("settings.model.edge"), QStringLiteral("smol-native"));
    server.loadAtStart();
    ASSERT_TRUE(waitUntil([&] { return !server.isLoading(); }, 30000));
    // Makes sure the llama.cpp backend has replaced the stub. Otherwise the message below would be
    // checked against the wrong backend.
    ASSERT_NE(dynamic_cast<LlamaCppEdgeLLM *>(server.backend().get()), nullptr);

    QStringList streamed;
    EXPECT_EQ(server.runNativeToolsStreaming(
                  QStringLiteral("hi"), {}, [&](const QString &piece) { streamed.append(piece); }),
              prefix + QStringLiteral("LlamaCppEdgeLLM."));
    EXPECT_TRUE(streamed.isEmpty());
    UserDefaults::standard().remove(QStringLiteral("settings.model.edge"));
}

TEST_F(NativeToolsRunTest, overlapping_first_runs_take_turns_and_share_one_conversation)
{
    // The two flags force the overlap: the first run halts inside its reply until the other thread
    // is about to start its own. Without them the runs could simply follow one another and prove
    // nothing.
    std::atomic_bool secondStarted = false;
    std::atomic_bool firstHeld = false;
    script->addTextReply({QStringLiteral("ALLOW")});
    // The first run's reply waits until the second run has been started.
    script->addReply({ScriptedStep::run([&] {
                          firstHeld = true;
                          while (!secondStarted)
                              std::this_thread::yield();
                      }),
                      ScriptedStep::piece(QStringLiteral("First."))});
    script->addTextReply({QStringLiteral("Second.")});

    QString second;
    std::thread other([&] {
        while (!firstHeld)
            std::this_thread::yield();
        // Must be set before the call. The second run waits for the first to finish, and the first
        // waits for this flag, so setting it afterwards would leave both waiting for ever.
        secondStarted = true;
        second = model->runNativeTools(QStringLiteral("second request"), {});
    });
    // Both threads call the model directly and not through run(), which would have them share
    // `streamed`.
    const QString first = model->runNativeTools(QStringLiteral("first request"), {});
    other.join();

    EXPECT_EQ(first, QStringLiteral("First."));
    EXPECT_EQ(second, QStringLiteral("Second."));
    EXPECT_EQ(nativeConversations().size(), 1);
    // The three messages are one classifier prompt and the two requests. The second run finds the
    // conversation ready once its turn comes, so it is not classified.
    EXPECT_EQ(sentTexts().size(), 3) << "one classification only";
}
