/*
 * Loads tiny GGUF files with LlamaCppEdgeLLM and checks the pieces it streams, its limits and its
 * behaviour while busy. Most models are built to favour one token, which makes the output
 * predictable down to the number of pieces. Tests write and load a model in one step, then gather
 * the pieces of a generation in a list. The last tests cover the choice of template and thread
 * count, and the joiner that puts characters split over several pieces back together.
 */
#include "core/AppLog.h"
#include "ondevice/LlamaCppEdgeLLM.h"
#include "ondevice/Utf8PieceJoiner.h"
#include "platform/SerialQueue.h"
#include "support/Wait.h"
#include "TinyModel.h"

#include <QFile>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using vantle::test::favouring;
using vantle::test::TinyGguf;
using vantle::test::todaysLog;
using vantle::test::writeTinyModel;

namespace {

// Gives null when the file does not load, so tests assert the result before using it. A test that
// needs two models passes separate names, so that the second file does not replace the first.
std::shared_ptr<LlamaCppEdgeLLM> loadTiny(const TinyGguf &model, int contextTokens = 512,
                                          const QString &name = u"tiny.gguf"_qs)
{
    return LlamaCppEdgeLLM::load(QUrl::fromLocalFile(writeTinyModel(name, model)), contextTokens);
}

QStringList piecesOf(EdgeLLM &backend, const QString &prompt, int maxTokens, float temperature = 0.8f)
{
    QStringList pieces;
    backend.generate(prompt, maxTokens, temperature, [&pieces](const QString &piece) { pieces.append(piece); });
    return pieces;
}

} // namespace

TEST(LlamaCppEdgeLLM, loads_a_gguf_file_and_streams_its_pieces)
{
    auto backend = loadTiny(favouring(TinyGguf::wordToken("\u2581hello")));
    ASSERT_TRUE(backend);
    EXPECT_EQ(backend->modelName(), u"tiny"_qs);
    EXPECT_EQ(backend->contextSize(), 512);
    EXPECT_TRUE(todaysLog().contains(u"🟢 LlamaCppEdgeLLM: loaded tiny.gguf (n_ctx=512)"_qs));

    EXPECT_EQ(piecesOf(*backend, u"the cat"_qs, 20), QStringList(20, u" hello"_qs));
    EXPECT_EQ(piecesOf(*backend, u"the cat"_qs, 12).size(), 16) << "at least 16 tokens, whatever the caller asks";
    EXPECT_TRUE(todaysLog().contains(u"🟢 LlamaCppEdgeLLM: prompt → "_qs));
}

TEST(LlamaCppEdgeLLM, one_prompt_twice_gives_the_same_text)
{
    // No token is favoured here, so the match rests on each generation starting from the same
    // state and not on a model with one possible answer.
    auto backend = loadTiny(TinyGguf{});
    ASSERT_TRUE(backend);
    const QStringList first = piecesOf(*backend, u"hello world"_qs, 24);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(piecesOf(*backend, u"hello world"_qs, 24), first) << "a fixed seed from an empty cache";
}

TEST(LlamaCppEdgeLLM, an_end_token_ends_at_once_and_twelve_blanks_end_a_run)
{
    auto ending = loadTiny(favouring(TinyGguf::EndOfText), 512, u"ending.gguf"_qs);
    ASSERT_TRUE(ending);
    // The end token itself is not passed on, so the list is empty and does not hold an empty
    // piece.
    EXPECT_TRUE(piecesOf(*ending, u"the cat"_qs, 40).isEmpty());

    // A word mark with no word behind it comes out as a single space, which counts as a blank
    // piece.
    auto blank = loadTiny(favouring(TinyGguf::wordToken("\u2581")), 512, u"blank.gguf"_qs);
    ASSERT_TRUE(blank);
    EXPECT_EQ(piecesOf(*blank, u"the cat"_qs, 40), QStringList(11, u" "_qs)) << "the twelfth blank ends the run";
}

TEST(LlamaCppEdgeLLM, a_character_split_over_two_tokens_arrives_whole)
{
    TinyGguf model;
    // C3 A9 is "é" in UTF-8, and each of the two tokens makes the other one follow.
    model.alternating = {TinyGguf::byteToken(0xC3), TinyGguf::byteToken(0xA9)};
    auto backend = loadTiny(model);
    ASSERT_TRUE(backend);
    // The prompt ends on the second byte of "é", so the model goes on C3 A9 C3 A9 …
    const QStringList pieces = piecesOf(*backend, u"the \u00e9"_qs, 16);
    // Sixteen tokens make eight characters. The first half of a character produces no piece, not
    // even an empty one.
    EXPECT_EQ(pieces, QStringList(8, u"\u00e9"_qs));
}

TEST(LlamaCppEdgeLLM, an_over_long_prompt_keeps_its_end)
{
    // The end token is favoured, so the large token count asked for below does not lead to a long
    // run.
    auto backend = loadTiny(favouring(TinyGguf::EndOfText), 1024);
    ASSERT_TRUE(backend);
    const QString prompt = u"cat "_qs.repeated(300);
    const size_t tokens = backend->tokenize(prompt, false).size();
    // Makes sure the prompt really is over the limit; otherwise no trimming would be logged.
    ASSERT_GT(tokens, 256u);
    // Asking for 1500 tokens in a window of 1024 would leave no room for the prompt, yet it still
    // keeps 256 tokens.
    piecesOf(*backend, prompt, 1500);
    EXPECT_TRUE(todaysLog().contains(u"🟡 LlamaCppEdgeLLM: prompt "_qs + QString::number(tokens)
                                     + u" tok > 256 — trimming"_qs));
}

TEST(LlamaCppEdgeLLM, a_prompt_without_tokens_reports_a_failed_decode)
{
    auto backend = loadTiny(TinyGguf{});
    ASSERT_TRUE(backend);
    // The failure arrives through the same callback as normal text, as the only piece.
    EXPECT_EQ(piecesOf(*backend, QString(), 20), QStringList{u"[edge inference error: decode failed]"_qs});
}

TEST(LlamaCppEdgeLLM, a_file_that_does_not_load_gives_none)
{
    const QString path = vantle::test::testHome() + u"/broken.gguf"_qs;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file starts with the right four letters, so the load has to fail on what comes after
    // them.
    file.write("GGUF but not really");
    file.close();
    EXPECT_EQ(LlamaCppEdgeLLM::load(QUrl::fromLocalFile(path), 512), nullptr);
    EXPECT_TRUE(todaysLog().contains(u"🔴 LlamaCppEdgeLLM: failed to load broken.gguf"_qs));
}

TEST(LlamaCppEdgeLLM, a_busy_backend_turns_away_generateIfIdle_and_serves_generate_in_turn)
{
    auto backend = loadTiny(favouring(TinyGguf::wordToken("\u2581hello")));
    ASSERT_TRUE(backend);
    // The callback signals its first piece and then blocks until released, which keeps the backend
    // busy while the other call is tried.
    std::atomic_bool started = false;
    std::atomic_bool release = false;
    std::thread first([&] {
        backend->generate(u"the cat"_qs, 20, 0.8f, [&](const QString &) {
            started = true;
            while (!release)
                std::this_thread::yield();
        });
    });
    ASSERT_TRUE(vantle::test::pollUntil([&] { return started.load(); }));
    bool called = false;
    // Returns false at once, without waiting its turn and without calling back. The same call
    // succeeds after the join, when the backend is idle again.
    EXPECT_FALSE(backend->generateIfIdle(u"the cat"_qs, 20, 0.8f, [&](const QString &) { called = true; }));
    EXPECT_FALSE(called);
    release = true;
    first.join();
    EXPECT_TRUE(backend->generateIfIdle(u"the cat"_qs, 20, 0.8f, [&](const QString &) { called = true; }));
    EXPECT_TRUE(called);
}

TEST(LlamaCppEdgeLLM, the_template_follows_the_model_name)
{
    // "Ministral" does not contain "mistral", so it needs a match of its own. A name that fits no
    // known family, such as phi, gets the plain template.
    const struct
    {
        const char *name;
        ChatTemplateFamily family;
    } cases[]
        = {{"TinyLlama-1.1B-Chat", ChatTemplateFamily::llama3}, {"SmolLM2-1.7B-Instruct", ChatTemplateFamily::chatML},
           {"Ministral-8B", ChatTemplateFamily::mistral},       {"phi-3-mini", ChatTemplateFamily::plain},
           {"gemma-2-2b", ChatTemplateFamily::gemma},           {"Qwen2.5-0.5B", ChatTemplateFamily::chatML}};
    for (const auto &c : cases)
        EXPECT_EQ(LlamaCppEdgeLLM::templateFamilyForName(QString::fromLatin1(c.name)), c.family) << c.name;
}

TEST(LlamaCppEdgeLLM, a_small_model_decodes_on_one_thread)
{
    EXPECT_EQ(LlamaCppEdgeLLM::threadCount(500'000), 1);
    // Two threads are left to the rest of the system, but large models get at least two: 8 cores
    // give 6, and 3 cores give 2.
    EXPECT_EQ(LlamaCppEdgeLLM::threadCount(2'000'000'000), std::max(2, QThread::idealThreadCount() - 2));
}

TEST(Utf8PieceJoiner, holds_an_incomplete_tail_until_its_character_is_whole)
{
    // Each case lists the pieces pushed, the text each push returns, and what flush() gives at the
    // end. In the third case "x" comes out at once while E2 82 is held back; AC then completes the
    // euro sign.
    const struct
    {
        QList<QByteArray> pieces;
        QStringList texts;
        QString flushed;
    } cases[] = {
        {{"ab", "c"}, {u"ab"_qs, u"c"_qs}, {}},
        {{"\xC3", "\xA9"}, {QString(), u"\u00e9"_qs}, {}},
        {{"x\xE2\x82", "\xAC"}, {u"x"_qs, u"\u20ac"_qs}, {}},
        {{"\xF0\x9F", "\x98", "\x80!"}, {QString(), QString(), u"\U0001F600!"_qs}, {}},
        {{"a\xC3"}, {u"a"_qs}, u"\ufffd"_qs}, // cut off at the end
        {{"\xA9z"}, {u"\ufffdz"_qs}, {}}, // a stray continuation byte
    };
    for (const auto &c : cases) {
        // A new joiner for each case, because held bytes carry over from one push to the next.
        Utf8PieceJoiner joiner;
        QStringList texts;
        for (const QByteArray &piece : c.pieces)
            texts.append(joiner.push(piece));
        EXPECT_EQ(texts, c.texts) << c.pieces.join('|').toHex().toStdString();
        // Only the case cut off after C3 still holds a byte here, and it comes out as the
        // replacement character instead of being lost.
        EXPECT_EQ(joiner.flush(), c.flushed);
    }
}
