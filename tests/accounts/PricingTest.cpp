#include "accounts/Pricing.h"

#include "core/AppLog.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "support/LocalHttpServer.h"
#include "support/Wait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using vantle::test::LocalHttpServer;
using vantle::test::waitUntil;

namespace {

const QByteArray overlayFile = R"({"version": 3, "models": {
    "gpt-5.4": {"in": 9, "out": 99, "cache_read": 0.9, "note": "ignored"},
    "gpt-5": {"in": 1, "out": 2},
    "deepseek": {"in": 7, "out": 8, "cache_read": null},
    "fresh-model": {"in": 3, "out": 4, "context": 200000, "context_note": "ignored"}
}})";

QJsonObject mergedTable()
{
    const QByteArray json = QByteArray::fromBase64(Pricing::agentPriceTableJSON().toLatin1());
    return QJsonDocument::fromJson(json).object();
}

QByteArray storedPrices()
{
    return UserDefaults::standard().value(QString::fromLatin1(Pricing::RemotePricesKey)).toByteArray();
}

class PricingTest : public ::testing::Test
{
protected:
    void SetUp() override { Pricing::reloadForTesting(); }
    void TearDown() override
    {
        Pricing::setRequestTimeoutForTesting(0);
        Pricing::reloadForTesting();
    }

    static void storeOverlay(const QByteArray &file)
    {
        UserDefaults::standard().setValue(QString::fromLatin1(Pricing::RemotePricesKey), file);
        Pricing::reloadForTesting();
    }

    // Serves `reply` as the download host and runs one refresh on a worker
    // thread, as the start-up task does.
    bool refreshFrom(const LocalHttpServer::Reply &reply, void (*refresh)() = &Pricing::refreshRemotePrices)
    {
        server.setReply(reply);
        UserDefaults::standard().setValue(QString::fromLatin1(Pricing::DownloadHostKey), server.url().toString());
        QFuture<void> done = QtConcurrent::run(refresh);
        return waitUntil([&] { return done.isFinished(); }, 20000);
    }

    LocalHttpServer server;
};

TEST_F(PricingTest, lookups_without_an_overlay)
{
    struct Case
    {
        const char *id;
        std::optional<ModelPrice> expected;
    };
    const Case cases[] = {
        {"claude-opus-4-8", ModelPrice{5, 25, 0.5, {}}},
        // The row begins with the requested id.
        {"claude-haiku-4-5", ModelPrice{1, 5, 0.1, {}}},
        // The requested id begins with the row's id.
        {"deepseek-chat-latest", ModelPrice{0.28, 0.42, 0.028, {}}},
        // Ids are case-sensitive; a zero row is a price, not none.
        {"phi-4", std::nullopt},
        {"Phi-4", ModelPrice{0, 0, 0, {}}},
        {"llama-3.1-8b-instant", ModelPrice{0.05, 0.08, 0.05, {}}},
        // Several rows pass the prefix test: the longest row id wins.
        {"gpt-5.4-mini-2025", ModelPrice{0.75, 4.5, 0.075, {}}},
        {"grok-4-fast", ModelPrice{0.2, 0.5, 0.05, {}}},
        // An empty id would match every row: it has no price.
        {"", std::nullopt},
        {"no-such-model", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Pricing::price(QString::fromLatin1(c.id)), c.expected) << c.id;
}

TEST_F(PricingTest, the_overlay_wins_by_layer_and_exact_built_in_rows_beat_overlay_prefixes)
{
    storeOverlay(overlayFile);
    struct Case
    {
        const char *id;
        ModelPrice expected;
    };
    const Case cases[] = {
        {"gpt-5.4", {9, 99, 0.9, {}}}, // exact overlay row
        {"gpt-5.4-mini", {0.75, 4.5, 0.075, {}}}, // exact built-in row beats the overlay's gpt-5
        {"gpt-5.4-mini-2025", {9, 99, 0.9, {}}}, // overlay prefix rows first, longest (gpt-5.4) wins
        {"deepseek-chat-v9", {7, 8, 0, {}}}, // overlay prefix beats built-in prefix; null cache read
        {"fresh-model-pro", {3, 4, 0, std::optional(200000)}} // context comes along
    };
    for (const Case &c : cases)
        EXPECT_EQ(Pricing::price(QString::fromLatin1(c.id)), std::optional(c.expected)) << c.id;
}

TEST_F(PricingTest, the_merged_table_has_the_built_in_rows_and_the_overlay_on_top)
{
    QJsonObject table = mergedTable();
    ASSERT_EQ(table.size(), 44);
    for (auto it = table.begin(); it != table.end(); ++it)
        EXPECT_EQ(it.value().toObject().keys(), (QStringList{"cache_read", "in", "out"})) << it.key().toStdString();
    EXPECT_EQ(table.value("gemini-2.0-flash-lite").toObject(),
              (QJsonObject{{"in", 0.075}, {"out", 0.3}, {"cache_read", 0.01}}));
    EXPECT_FALSE(Pricing::agentPriceTableJSON().contains(u'\n'));

    storeOverlay(overlayFile);
    table = mergedTable();
    EXPECT_EQ(table.size(), 47);
    EXPECT_EQ(table.value("gpt-5.4").toObject(), (QJsonObject{{"in", 9}, {"out", 99}, {"cache_read", 0.9}}));
    EXPECT_EQ(table.value("gpt-5").toObject(), (QJsonObject{{"in", 1}, {"out", 2}, {"cache_read", 0}}));
    EXPECT_EQ(table.value("fresh-model").toObject(),
              (QJsonObject{{"in", 3}, {"out", 4}, {"cache_read", 0}, {"context", 200000}}));
    int withContext = 0;
    for (const QJsonValue &row : table)
        withContext += row.toObject().contains("context") ? 1 : 0;
    EXPECT_EQ(withContext, 1);
}

TEST_F(PricingTest, a_stored_overlay_that_cannot_be_read_leaves_the_built_in_rows_and_stays_stored)
{
    storeOverlay(R"({"models": {"gpt-5.4": {"in": 9}}})");
    EXPECT_EQ(Pricing::price("gpt-5.4"), (ModelPrice{2.5, 15, 0.25, {}}));
    EXPECT_EQ(mergedTable().size(), 44);
    EXPECT_EQ(storedPrices(), QByteArray(R"({"models": {"gpt-5.4": {"in": 9}}})"));
}

TEST_F(PricingTest, a_good_price_file_replaces_the_overlay_and_survives_a_restart)
{
    ASSERT_TRUE(server.listen());
    storeOverlay(R"({"models": {"old-model": {"in": 1, "out": 1}}})");
    ASSERT_TRUE(Pricing::price("old-model"));

    ASSERT_TRUE(refreshFrom({200, overlayFile}));

    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().method, "GET");
    EXPECT_EQ(server.requests().first().path, "/vantleagent/downloads/pricing.json");
    EXPECT_EQ(Pricing::price("gpt-5.4"), (ModelPrice{9, 99, 0.9, {}}));
    EXPECT_FALSE(Pricing::price("old-model")) << "the overlay is replaced whole";
    EXPECT_EQ(storedPrices(), overlayFile);

    Pricing::reloadForTesting();
    EXPECT_EQ(Pricing::price("fresh-model"), (ModelPrice{3, 4, 0, std::optional(200000)}));
}

TEST_F(PricingTest, a_refused_price_file_changes_nothing)
{
    ASSERT_TRUE(server.listen());
    const QByteArray previous = R"({"models": {"old-model": {"in": 1, "out": 1}}})";
    struct Case
    {
        const char *why;
        LocalHttpServer::Reply reply;
    };
    const Case cases[] = {
        {"not found", {404, overlayFile}},
        {"a 2xx other than 200", {203, overlayFile}},
        {"not modified", {304, {}}},
        {"a body cut short", {200, overlayFile, "application/json", {}, false, true}},
        {"not JSON", {200, "<html>sorry</html>"}},
        {"no models member", {200, R"({"prices": {}})"}},
        {"an empty models object", {200, R"({"models": {}})"}},
        {"a row without out", {200, R"({"models": {"a": {"in": 1, "out": 2}, "b": {"in": 1}}})"}},
        {"a price as text", {200, R"({"models": {"a": {"in": "1", "out": 2}}})"}},
        {"a row that is no object", {200, R"({"models": {"a": [1, 2]}})"}},
        {"a negative price", {200, R"({"models": {"a": {"in": -1, "out": 2}}})"}},
        {"a fractional context", {200, R"({"models": {"a": {"in": 1, "out": 2, "context": 1.5}}})"}},
        {"a context out of range", {200, R"({"models": {"a": {"in": 1, "out": 2, "context": 1e12}}})"}},
        {"a cache price as text", {200, R"({"models": {"a": {"in": 1, "out": 2, "cache_read": "0"}}})"}},
    };
    for (const Case &c : cases) {
        storeOverlay(previous);
        ASSERT_TRUE(refreshFrom(c.reply)) << c.why;
        EXPECT_TRUE(Pricing::price("old-model")) << c.why;
        EXPECT_FALSE(Pricing::price("a")) << c.why;
        EXPECT_EQ(storedPrices(), previous) << c.why;
    }
    EXPECT_EQ(server.requests().size(), qsizetype(std::size(cases)));
}

TEST_F(PricingTest, a_download_that_hangs_ends_at_the_time_out_and_changes_nothing)
{
    ASSERT_TRUE(server.listen());
    Pricing::setRequestTimeoutForTesting(300);
    LocalHttpServer::Reply hang;
    hang.hang = true;
    ASSERT_TRUE(refreshFrom(hang));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(UserDefaults::standard().contains(QString::fromLatin1(Pricing::RemotePricesKey)));
    EXPECT_EQ(mergedTable().size(), 44);
}

TEST_F(PricingTest, an_endless_answer_is_cut_off_at_its_cap_and_the_stored_files_stay)
{
    ASSERT_TRUE(server.listen());
    storeOverlay(overlayFile);
    UserDefaults::standard().setValue(QString::fromLatin1(Pricing::RemoteHarnessKey), QByteArray(R"({"rules": 1})"));
    Pricing::reloadForTesting();
    LocalHttpServer::Reply endless{.body = R"({"models": {"a": {"in": 1, "out": 2}}})", .endless = true};
    ASSERT_TRUE(refreshFrom(endless));
    ASSERT_TRUE(refreshFrom(endless, &Pricing::refreshRemoteHarness));

    EXPECT_EQ(server.requests().size(), 2);
    // Both answers were ended a little past their caps, long before the
    // server would have given up on them.
    // The client stopped reading by itself: an uncapped one reads on until
    // the server gives up. (How far the server got before it heard of the
    // stop depends on the machine's load, so that is all this says.)
    EXPECT_LT(server.endlessBytesSent(), vantle::test::LocalHttpServer::EndlessBound);
    EXPECT_EQ(storedPrices(), overlayFile);
    EXPECT_EQ(Pricing::price("gpt-5.4"), (ModelPrice{9, 99, 0.9, {}}));
    EXPECT_FALSE(Pricing::price("a"));
    EXPECT_EQ(Pricing::remoteHarness(), QByteArray(R"({"rules": 1})"));

    appLogQueue().sync([] {});
    const QString log = appLogToday();
    EXPECT_TRUE(log.contains(QStringLiteral("The price file from the download host is larger than 1 MB; it was not "
                                            "read. The stored copy stays in use.")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("The agent-harness file from the download host is larger than 4 MB; it "
                                            "was not read. The stored copy stays in use.")))
        << log.toStdString();
}

TEST_F(PricingTest, files_come_from_the_download_host_setting)
{
    EXPECT_EQ(Pricing::priceURL(), QUrl("https://downloads.quorin.com/vantleagent/downloads/pricing.json"));
    UserDefaults::standard().setValue(QString::fromLatin1(Pricing::DownloadHostKey), "https://files.example.org/");
    EXPECT_EQ(Pricing::harnessURL(), QUrl("https://files.example.org/vantleagent/downloads/harness.json"));
}

TEST_F(PricingTest, the_harness_is_any_json_object_and_nothing_else)
{
    ASSERT_TRUE(server.listen());
    EXPECT_EQ(Pricing::remoteHarness(), std::nullopt);
    EXPECT_EQ(Pricing::remoteHarnessBase64(), QString());

    ASSERT_TRUE(refreshFrom({200, "{}"}, &Pricing::refreshRemoteHarness));
    EXPECT_EQ(server.requests().last().path, "/vantleagent/downloads/harness.json");
    EXPECT_EQ(Pricing::remoteHarnessBase64(), QStringLiteral("e30="));

    for (const QByteArray &refused : {QByteArray("[1, 2]"), QByteArray("not json"), QByteArray("\"text\"")}) {
        ASSERT_TRUE(refreshFrom({200, refused}, &Pricing::refreshRemoteHarness));
        EXPECT_EQ(Pricing::remoteHarness(), QByteArray("{}")) << refused.constData();
    }
    ASSERT_TRUE(refreshFrom({500, R"({"rules": 1})"}, &Pricing::refreshRemoteHarness));
    EXPECT_EQ(Pricing::remoteHarness(), QByteArray("{}"));

    ASSERT_TRUE(refreshFrom({200, R"({"rules": [1]})"}, &Pricing::refreshRemoteHarness));
    Pricing::reloadForTesting();
    EXPECT_EQ(Pricing::remoteHarness(), QByteArray(R"({"rules": [1]})")) << "kept across a restart";
}

TEST_F(PricingTest, a_reader_on_another_thread_sees_one_whole_file_or_the_other)
{
    ASSERT_TRUE(server.listen());
    const QByteArray fileA = R"({"models": {"x-1": {"in": 1, "out": 1}, "x-2": {"in": 1, "out": 1}}})";
    const QByteArray fileB = R"({"models": {"x-1": {"in": 2, "out": 2}, "x-2": {"in": 2, "out": 2}}})";
    storeOverlay(fileA);

    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0}, reads{0};
    std::thread reader([&] {
        while (!stop) {
            const QJsonObject table = mergedTable();
            if (table.value("x-1").toObject().value("in") != table.value("x-2").toObject().value("in"))
                ++mixed;
            ++reads;
        }
    });
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(refreshFrom({200, i % 2 ? fileA : fileB}));
    ASSERT_TRUE(waitUntil([&] { return reads.load() > 10; }));
    stop = true;
    reader.join();
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_EQ(Pricing::price("x-1"), (ModelPrice{1, 1, 0, {}}));
}

} // namespace
