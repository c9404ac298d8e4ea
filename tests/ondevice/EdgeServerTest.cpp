/*
 * Takes an EdgeServer through loading, reloading and generating, on tiny model files written for
 * the tests. The usual path is to write a model, name it in the user defaults, build the server
 * and start a load. Loading runs away from the calling thread, so the fixture's helpers wait until
 * the server stops loading before results are checked. The outcome is read from the server's
 * backends and from the day's log text. The closing tests call the prompt and suggestion functions
 * directly and need no server.
 */
#include "core/AppLog.h"
#include "project/ChildEnvironment.h"
#include "ondevice/EdgeServer.h"
#include "ondevice/LlamaCppEdgeLLM.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "runtime/PythonBridge.h"
#include "support/FakeRuntime.h"
#include "support/TempProject.h"
#include "support/Wait.h"
#include "TinyModel.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using vantle::test::favouring;
using vantle::test::TinyGguf;
using vantle::test::todaysLog;
using vantle::test::waitUntil;
using vantle::test::writeTinyModel;

namespace {

constexpr auto ModelKey = "settings.model.edge";

// Writes to the process-wide defaults, where the server looks up its model names. A value counts
// only if it is set before the load or reload that should use it.
void setSetting(const char *key, const QVariant &value)
{
    UserDefaults::standard().setValue(QString::fromLatin1(key), value);
}

// Runs a task to its end on this thread's event loop.
template<typename T>
T await(QCoro::Task<T> task)
{
    // Shared with the coroutine, which may outlive a wait that gave up.
    auto result = std::make_shared<std::optional<T>>();
    // The lambda captures nothing: the task and the result slot go in as parameters, which live in
    // the coroutine's frame. Captures would live in the lambda object, which is gone at the end of
    // this statement while the coroutine may still be suspended.
    [](QCoro::Task<T> running, std::shared_ptr<std::optional<T>> into) -> QCoro::Task<> {
        *into = co_await std::move(running);
    }(std::move(task), result);
    // A timeout marks the test as failed but does not stop it.
    EXPECT_TRUE(waitUntil([&] { return result->has_value(); }, 30000));
    // After a timeout this gives an empty value, not an access to an unset optional. For
    // autocomplete() that value is nullopt, the same as a real "no suggestion", so only the
    // expectation above tells the two apart.
    return result->value_or(T{});
}

class EdgeServerTest : public ::testing::Test
{
protected:
    // A load records the model's context size in state shared by the whole process, so it is
    // cleared on both sides of each test and no size leaks into the next one.
    void SetUp() override { ChildEnvironment::resetForTesting(); }
    void TearDown() override { ChildEnvironment::resetForTesting(); }

    // The pause is the wait between releasing the old model and loading the new one. Ten
    // milliseconds keep the tests quick; a test that must see the state in between passes a longer
    // one.
    std::unique_ptr<EdgeServer> makeServer(int pauseMs = 10)
    {
        EdgeServer::Options options;
        options.reloadPause = std::chrono::milliseconds(pauseMs);
        return std::make_unique<EdgeServer>(options);
    }
    // Settled means only that no load is running. A load that failed and left the stub is settled
    // too, so tests still check which backend they got.
    static bool settled(const EdgeServer &server) { return !server.isLoading(); }
    // The wait relies on loadAtStart() having marked the server as loading by the time it returns;
    // otherwise it would pass at once. ASSERT_TRUE leaves only this helper, so after a timeout the
    // calling test still runs on.
    void loadAndSettle(EdgeServer &server)
    {
        server.loadAtStart();
        ASSERT_TRUE(waitUntil([&] { return settled(server); }, 30000));
    }
    void reloadAndSettle(EdgeServer &server)
    {
        server.reloadIfModelChanged();
        ASSERT_TRUE(waitUntil([&] { return settled(server); }, 30000));
    }
};

} // namespace

TEST_F(EdgeServerTest, starts_with_the_stub_and_loads_the_selected_model_on_its_worker)
{
    // U+2581 marks the start of a word in the vocabulary and comes out as a space, so this model
    // answers " hello" for every token.
    writeTinyModel(u"smol-tiny.gguf"_qs, favouring(TinyGguf::wordToken("\u2581hello")));
    setSetting(ModelKey, u"smol-tiny"_qs);
    auto server = makeServer();
    EXPECT_TRUE(server->backend()->isStub()) << "nothing loads on the caller's thread";
    loadAndSettle(*server);

    EXPECT_EQ(server->backend()->modelName(), u"smol-tiny"_qs);
    // Autocomplete is not switched on in this test, so there is no second backend, and the log
    // line checked below says so.
    EXPECT_EQ(server->miniBackend(), nullptr);
    EXPECT_EQ(server->loadedModelName(), u"smol-tiny"_qs);
    const QString log = todaysLog();
    EXPECT_TRUE(log.contains(u"🔵 EdgeBackend.make: settings.model.edge = 'smol-tiny'"_qs));
    EXPECT_TRUE(log.contains(u"🔵 EdgeBackend.make: Documents/models/ contains 1 file(s): smol-tiny.gguf"_qs));
    EXPECT_TRUE(log.contains(u"🔵 EdgeBackend.make: context window for 'smol-tiny' = 6144 tokens"_qs));
    EXPECT_TRUE(log.contains(u"🟡 EdgeServer: autocomplete model not loaded (off in Settings, or file missing)"_qs));

    // The chat template wraps the prompt; the pieces come back trimmed.
    EXPECT_EQ(await(server->complete(u"hi"_qs, 16, 0.2f)), u"hello"_qs + u" hello"_qs.repeated(15));
    // One token gives one word, so counting words counts tokens. The 16 tokens above come back as
    // a trimmed "hello" and 15 more with their space; here the count of 160 is the companion
    // line's own limit.
    EXPECT_EQ(await(server->companionLine(u"hi"_qs)).count(u"hello"_qs), 160);
}

TEST_F(EdgeServerTest, the_stub_completes_nothing_and_offers_no_ghost_text)
{
    auto server = makeServer();
    loadAndSettle(*server);
    EXPECT_TRUE(server->backend()->isStub());
    EXPECT_TRUE(todaysLog().contains(
        u"🟡 EdgeBackend.make: no model selected — using stub (pick one in Settings → AI Provider)"_qs));
    EXPECT_EQ(await(server->complete(u"hi"_qs, 100, 0.2f)), QString());
    EXPECT_EQ(await(server->companionLine(u"hi"_qs, u"done"_qs)), QString());
    // The prompt has five characters, so it is the stub that gives none here and not the rule for
    // prompts that are too short. The other two calls report the stub as an empty string instead.
    EXPECT_EQ(await(server->autocomplete(u"hello"_qs, {})), std::nullopt);
}

TEST_F(EdgeServerTest, a_changed_setting_reloads_with_the_stub_in_between)
{
    writeTinyModel(u"first.gguf"_qs, favouring(TinyGguf::wordToken("\u2581hello")));
    writeTinyModel(u"second.gguf"_qs, favouring(TinyGguf::wordToken("\u2581world")));
    setSetting(ModelKey, u"first"_qs);
    // The long pause gives the polling below time to catch the stub; with the default of 10 ms the
    // reload could be over between two looks.
    auto server = makeServer(300);
    loadAndSettle(*server);

    // Unchanged and loaded: nothing to do.
    server->reloadIfModelChanged();
    // Checked without waiting, since a reload that had started would show as loading right away.
    EXPECT_FALSE(server->isLoading());

    setSetting(ModelKey, u"second"_qs);
    server->reloadIfModelChanged();
    // Both conditions must hold at the same moment: a stub alone could also be the final state of
    // a failed load.
    EXPECT_TRUE(waitUntil([&] { return server->backend()->isStub() && server->isLoading(); }))
        << "the stub stands in while the old model's memory is returned";
    ASSERT_TRUE(waitUntil([&] { return settled(*server); }, 30000));
    EXPECT_EQ(server->backend()->modelName(), u"second"_qs);
    EXPECT_EQ(server->loadedModelName(), u"second"_qs);
    const QString log = todaysLog();
    EXPECT_TRUE(log.contains(u"🔁 EdgeServer: reloading on-device backend for 'second'…"_qs));
    EXPECT_TRUE(log.contains(u"🧹 EdgeServer: released previous model; waiting for memory to free…"_qs));
    EXPECT_TRUE(log.contains(u"🟢 EdgeServer: backend ready (second)"_qs));

    // Changed to empty: the stub, named as such.
    setSetting(ModelKey, QString());
    // An empty name is a change like any other: the second model is released and the stub becomes
    // the settled backend, with an empty loaded name.
    reloadAndSettle(*server);
    EXPECT_TRUE(server->backend()->isStub());
    EXPECT_EQ(server->loadedModelName(), QString());
    EXPECT_TRUE(todaysLog().contains(u"🟢 EdgeServer: backend ready (edge-stub)"_qs));
}

TEST_F(EdgeServerTest, quick_changes_end_on_the_last_setting)
{
    for (const char *name : {"one", "two", "three"})
        writeTinyModel(QString::fromLatin1(name) + u".gguf"_qs, favouring(TinyGguf::EndOfText));
    setSetting(ModelKey, u"one"_qs);
    auto server = makeServer();
    loadAndSettle(*server);
    // No wait between the requests, so a later one can arrive while an earlier reload is still
    // under way. The last one names the model that was loaded at the start, so it must not be
    // dropped as unchanged.
    for (const char *name : {"two", "three", "one"}) {
        setSetting(ModelKey, QString::fromLatin1(name));
        server->reloadIfModelChanged();
    }
    ASSERT_TRUE(waitUntil([&] { return settled(*server); }, 30000));
    EXPECT_EQ(server->backend()->modelName(), u"one"_qs) << "back to the first name, which was asked for last";
    EXPECT_EQ(server->loadedModelName(), u"one"_qs);
}

TEST_F(EdgeServerTest, a_failed_load_is_retried_on_the_next_request)
{
    QDir().mkpath(vantle::test::testHome() + u"/Documents/models"_qs);
    // An empty file is enough, because the log shows the model being turned down for its ".task"
    // kind and not for its content.
    QFile task(vantle::test::testHome() + u"/Documents/models/mobile.task"_qs);
    ASSERT_TRUE(task.open(QIODevice::WriteOnly));
    task.close();
    setSetting(ModelKey, u"mobile"_qs);
    auto server = makeServer();
    loadAndSettle(*server);
    EXPECT_TRUE(server->backend()->isStub());
    // The loaded name records what was asked for, even though the load failed. Comparing names is
    // therefore not enough to skip a reload; the backend must also not be the stub.
    EXPECT_EQ(server->loadedModelName(), u"mobile"_qs);
    EXPECT_TRUE(todaysLog().contains(u"🔴 EdgeBackend(primary): mobile.task needs MediaPipe"_qs));

    // The stub stands in for a named model: the same name loads again.
    QFile::remove(task.fileName());
    // The new file has the same base name, so the setting stays "mobile" and only the file behind
    // it changes.
    writeTinyModel(u"mobile.gguf"_qs, favouring(TinyGguf::EndOfText));
    reloadAndSettle(*server);
    EXPECT_EQ(server->backend()->modelName(), u"mobile"_qs);
}

TEST_F(EdgeServerTest, one_name_for_primary_and_autocomplete_loads_one_backend)
{
    writeTinyModel(u"both.gguf"_qs, favouring(TinyGguf::wordToken("\u2581hello")));
    setSetting(ModelKey, u"both"_qs);
    setSetting("settings.autocompleteEnabled", true);
    setSetting("settings.edge.autocompleteModel", u"both"_qs);
    auto server = makeServer();
    loadAndSettle(*server);
    // Compares pointers: both roles hold the very same backend, so the model is in memory once.
    EXPECT_EQ(server->miniBackend(), server->backend());
    EXPECT_EQ(std::dynamic_pointer_cast<LlamaCppEdgeLLM>(server->backend())->contextSize(), 4096)
        << "the primary's context size";
    EXPECT_TRUE(todaysLog().contains(u"🟢 EdgeBackend: sharing primary backend for autocomplete (same model)"_qs));

    EXPECT_EQ(await(server->autocomplete(u"ab"_qs, {})), std::nullopt) << "fewer than three characters";
    const std::optional<QString> ghost = await(server->autocomplete(u"the"_qs, u"recent reply"_qs));
    ASSERT_TRUE(ghost.has_value());
    // The generated words contain no stop mark, so nothing is cut from the suggestion and 16 is
    // the number of tokens generated.
    EXPECT_EQ(ghost->count(u"hello"_qs), 16);
}

TEST_F(EdgeServerTest, a_separate_autocomplete_model_gets_a_small_context)
{
    writeTinyModel(u"main.gguf"_qs, favouring(TinyGguf::EndOfText));
    writeTinyModel(u"mini.gguf"_qs, favouring(TinyGguf::EndOfText));
    setSetting(ModelKey, u"main"_qs);
    setSetting("settings.autocompleteEnabled", true);
    setSetting("settings.edge.autocompleteModel", u"mini"_qs);
    auto server = makeServer();
    loadAndSettle(*server);
    // The cast gives null for a missing backend and for a stub alike, so the assertion below
    // guards the calls that follow.
    auto mini = std::dynamic_pointer_cast<LlamaCppEdgeLLM>(server->miniBackend());
    ASSERT_TRUE(mini);
    EXPECT_EQ(mini->modelName(), u"mini"_qs);
    EXPECT_EQ(mini->contextSize(), 1024);
}

TEST_F(EdgeServerTest, a_generation_under_way_finishes_on_the_old_model_and_busy_autocomplete_gives_none)
{
    writeTinyModel(u"old.gguf"_qs, favouring(TinyGguf::wordToken("\u2581hello")));
    writeTinyModel(u"new.gguf"_qs, favouring(TinyGguf::wordToken("\u2581world")));
    setSetting(ModelKey, u"old"_qs);
    setSetting("settings.autocompleteEnabled", true);
    setSetting("settings.edge.autocompleteModel", u"old"_qs);
    auto server = makeServer();
    loadAndSettle(*server);

    EdgeLLMPtr held = server->backend();
    // The two flags hold the generation in mid-flight: started tells the test that the first piece
    // has arrived, and release keeps the callback from returning. The old backend thus stays busy
    // for as long as the steps below need.
    std::atomic_bool started = false;
    std::atomic_bool release = false;
    QStringList pieces;
    // The generation holds its own reference, as every operation of the host does.
    std::thread generation([&, backend = held] {
        backend->generate(u"the cat"_qs, 20, 0.8f, [&](const QString &piece) {
            pieces.append(piece);
            started = true;
            while (!release)
                std::this_thread::yield();
        });
    });
    ASSERT_TRUE(vantle::test::pollUntil([&] { return started.load(); }));
    EXPECT_EQ(await(server->autocomplete(u"the dog"_qs, {})), std::nullopt) << "busy: no ghost text, no wait";

    setSetting(ModelKey, u"new"_qs);
    // The reload settles while the old generation is still blocked in its callback, which shows
    // that loading the new model does not wait for it.
    reloadAndSettle(*server);
    EXPECT_EQ(server->backend()->modelName(), u"new"_qs);
    // Drops the test's own reference, so the copy in the thread has to keep the old model alive
    // until the generation ends.
    held.reset();
    release = true;
    // The pieces are written by the other thread without a lock, so they may be read only after
    // the join.
    generation.join();
    EXPECT_EQ(pieces, QStringList(20, u" hello"_qs)) << "the old model served the whole generation";
}

TEST_F(EdgeServerTest, children_see_the_context_size_and_the_program_keeps_its_environment)
{
    writeTinyModel(u"Qwen3-tiny.gguf"_qs, favouring(TinyGguf::EndOfText));
    setSetting(ModelKey, u"Qwen3-tiny"_qs);
    auto server = makeServer();
    loadAndSettle(*server);
    EXPECT_EQ(ChildEnvironment::edgeContextTokens(), 6144);
    EXPECT_TRUE(qgetenv("EDGE_CONTEXT_TOKENS").isEmpty()) << "the program's own environment is untouched";

    vantle::test::FakeRuntime runtime;
    vantle::test::TempProject project;
    PythonBridge bridge;
    const QString folder = project.path();
    bridge.setWorkingFolderProvider([folder] { return folder; });
    // Python would print None if the variable were missing. The value reaches the child although
    // qgetenv() finds nothing in this process, so it is added to the child's environment alone.
    EXPECT_EQ(bridge.run(u"import os\nprint(os.environ.get('EDGE_CONTEXT_TOKENS'))"_qs), u"6144\n"_qs);
}

TEST(EdgeServerText, templates_wrap_the_prompt)
{
    // Each wrapped text ends where the model's turn begins, so that the model goes on with the
    // answer and not with more of the user's text.
    const struct
    {
        ChatTemplateFamily family;
        const char *wrapped;
    } cases[] = {
        {ChatTemplateFamily::gemma, "<start_of_turn>user\nhi<end_of_turn>\n<start_of_turn>model\n"},
        {ChatTemplateFamily::chatML, "<|im_start|>user\nhi<|im_end|>\n<|im_start|>assistant\n"},
        {ChatTemplateFamily::llama3, "<|begin_of_text|><|start_header_id|>user<|end_header_id|>\n\nhi<|eot_id|>"
                                     "<|start_header_id|>assistant<|end_header_id|>\n\n"},
        {ChatTemplateFamily::mistral, "<s>[INST] hi [/INST]"},
        {ChatTemplateFamily::plain, "user: hi\nmodel: "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wrapInChatTemplate(c.family, u"hi"_qs), QString::fromUtf8(c.wrapped)) << int(c.family);
}

TEST(EdgeServerText, autocomplete_prompts_and_suggestions)
{
    // Three characters are the minimum, counted without outer spaces and tabs: this one has two
    // left, while the line break in the next case brings it to three.
    EXPECT_EQ(EdgeServer::autocompletePrompt(u"  ab\t"_qs, {}), std::nullopt);
    EXPECT_EQ(EdgeServer::autocompletePrompt(u"\nab"_qs, {}), u"\nab"_qs) << "a line break counts";
    EXPECT_EQ(EdgeServer::autocompletePrompt(u"abc"_qs, {}), u"abc"_qs);
    // Of these 300 characters only the last 250 are carried over, so no x may appear. The typed
    // text itself keeps its leading space in the prompt.
    const QString recent = u"x"_qs.repeated(50) + u"y"_qs.repeated(250);
    EXPECT_EQ(EdgeServer::autocompletePrompt(u" abc"_qs, recent),
              u"# Recent: "_qs + u"y"_qs.repeated(250) + u"\n\n abc"_qs);

    // A suggestion is the text before the first stop mark, trimmed. ", then" has nothing before
    // its comma and blanks trim to nothing, so both give none, not an empty suggestion.
    const struct
    {
        const char *generated;
        std::optional<QString> suggestion;
    } cases[] = {{"foo bar. baz", u"foo bar"_qs},
                 {", then", std::nullopt},
                 {"  whole text \n", u"whole text"_qs},
                 {"a: b", u"a"_qs},
                 {"   ", std::nullopt},
                 {"yes!", u"yes"_qs}};
    for (const auto &c : cases)
        EXPECT_EQ(EdgeServer::autocompleteSuggestion(QString::fromUtf8(c.generated)), c.suggestion) << c.generated;
}

TEST(EdgeServerText, the_companion_prompt_carries_the_agent_reply)
{
    // Without an agent reply the task goes through as it is, with neither the background heading
    // nor the "Task:" label.
    EXPECT_EQ(EdgeServer::companionPrompt(u"Say hi"_qs, {}), u"Say hi"_qs);
    EXPECT_EQ(EdgeServer::companionPrompt(u"Say hi"_qs, u"Done."_qs),
              u"Background — the agent just said:\nDone.\n\nTask: Say hi"_qs);
}
