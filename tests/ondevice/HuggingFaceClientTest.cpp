/*
 * Checks model lookups against a local HTTP server, and the JSON decoding and link parsing on
 * their own. The fixture stores the local server's address as the client's base address, and a
 * test sets up a reply before it asks for a repo. A fetch returns before its reply is in, so tests
 * wait for the set of loading repos to empty. The outcome is then in the client's cache or in its
 * errors, under the repo's name.
 */
#include "config/Provider.h"
#include "config/SettingsStore.h"
#include "ondevice/HuggingFaceClient.h"
#include "platform/UserDefaults.h"
#include "support/LocalHttpServer.h"
#include "support/Wait.h"
#include "support/QtPrinters.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <variant>

using namespace vantle::test;
using Gated = HuggingFaceGated;

namespace {

class HuggingFaceClientTest : public ::testing::Test
{
protected:
    vantle::test::TestSettings stored;

    void SetUp() override
    {
        // Listening comes first, because the server's own address is what goes into the defaults
        // on the next line.
        ASSERT_TRUE(api.listen());
        UserDefaults::standard().setValue(QLatin1String(HuggingFaceClient::BaseKey), api.url().toString());
    }
    // Clears the stored key, so that a token set by one test is not sent by the next.
    void TearDown() override { stored.settings.setAPIKey(QString(), Provider::edge); }

    // Idle says only that no request is open; a failed fetch ends here just like a good one.
    bool awaitIdle()
    {
        return waitUntil([&] { return client.loadingRepos().isEmpty(); });
    }

    LocalHttpServer api;
    HuggingFaceClient client;
};

// Turns a decoding failure into nullopt, which drops its details, so callers can test only whether
// decoding worked.
std::optional<HuggingFaceModelInfo> decoded(const char *json)
{
    auto result = decodeHuggingFaceModelInfo(QByteArray(json));
    if (auto *info = std::get_if<HuggingFaceModelInfo>(&result))
        return *info;
    return std::nullopt;
}

} // namespace

TEST_F(HuggingFaceClientTest, two_calls_send_one_request_and_a_cached_repo_sends_none)
{
    api.setRoute("GET", "/api/models/o/m", {200, R"({"id":"o/m","downloads":12,"likes":3})"});

    client.fetchModelInfo(u"o/m"_qs);
    // The first request is still open, so this call joins it. The call after the wait finds the
    // repo in the cache, which leaves one request for three calls.
    client.fetchModelInfo(u"o/m"_qs);
    EXPECT_TRUE(client.loadingRepos().contains(u"o/m"_qs));
    ASSERT_TRUE(awaitIdle());
    client.fetchModelInfo(u"o/m"_qs);

    EXPECT_EQ(api.requests().size(), 1);
    EXPECT_EQ(client.cache().value(u"o/m"_qs).downloads, 12);
    EXPECT_FALSE(client.errors().contains(u"o/m"_qs));
}

TEST_F(HuggingFaceClientTest, a_401_keeps_the_status_text_until_the_next_call_tries_again)
{
    api.setRoute("GET", "/api/models/google/gated", {401, R"({"error":"gated"})"});

    client.fetchModelInfo(u"google/gated"_qs);
    ASSERT_TRUE(awaitIdle());
    EXPECT_EQ(client.errors().value(u"google/gated"_qs), u"Hugging Face responded with status 401."_qs);

    // A failure is not cached, so the next call asks again and meets this new reply.
    api.setRoute("GET", "/api/models/google/gated", {200, R"({"id":"google/gated","gated":"manual"})"});
    client.fetchModelInfo(u"google/gated"_qs);
    // Checked before the reply is in: the old error goes as soon as the new attempt starts.
    EXPECT_FALSE(client.errors().contains(u"google/gated"_qs));
    ASSERT_TRUE(awaitIdle());
    EXPECT_EQ(client.cache().value(u"google/gated"_qs).gated, (Gated{Gated::Kind::manual, {}}));
    EXPECT_EQ(api.requests().size(), 2);
}

TEST_F(HuggingFaceClientTest, a_body_that_does_not_decode_sets_an_error)
{
    // Both replies have status 200, so the errors can come only from decoding: one has its number
    // as text, the other lacks the id.
    api.setRoute("GET", "/api/models/o/text", {200, R"({"id":"o/text","downloads":"12"})"});
    api.setRoute("GET", "/api/models/o/noid", {200, R"({"downloads":12})"});

    client.fetchModelInfo(u"o/text"_qs);
    client.fetchModelInfo(u"o/noid"_qs);
    ASSERT_TRUE(awaitIdle());

    EXPECT_TRUE(client.cache().isEmpty());
    EXPECT_FALSE(client.errors().value(u"o/text"_qs).isEmpty());
    EXPECT_FALSE(client.errors().value(u"o/noid"_qs).isEmpty());
}

TEST_F(HuggingFaceClientTest, the_token_is_sent_trimmed_and_a_blank_one_not_at_all)
{
    api.setReply({200, R"({"id":"x"})"});
    stored.settings.setAPIKey(u"   "_qs, Provider::edge);
    client.fetchModelInfo(u"o/blank"_qs);
    // Waiting between the two fetches fixes their order, so request 0 is the one with the blank
    // token. Three spaces trim to nothing, and then no header is sent at all.
    ASSERT_TRUE(awaitIdle());
    stored.settings.setAPIKey(u" hf_abc "_qs, Provider::edge);
    client.fetchModelInfo(u"o/token"_qs);
    ASSERT_TRUE(awaitIdle());

    ASSERT_EQ(api.requests().size(), 2);
    EXPECT_FALSE(api.requests().at(0).headers.contains("authorization"));
    EXPECT_EQ(api.requests().at(1).headers.value("authorization"), "Bearer hf_abc");
}

TEST(HuggingFaceModelInfo, the_named_keys_decode_exactly_as_written)
{
    // The spelling of the keys matters: "model-type" is read, "pipelineTag" is not, and
    // "pipeline_tag" is. The total of 5000000000 does not fit in 32 bits, so the field must be
    // wider.
    const auto info = decoded(R"({"id":"o/m","downloads":12,"gated":"Manual","model-type":"llama",
                                  "pipelineTag":"ignored","safetensors_total":5000000000})");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->id, u"o/m"_qs);
    EXPECT_EQ(info->downloads, 12);
    EXPECT_EQ(info->gated, (Gated{Gated::Kind::manual, {}}));
    EXPECT_EQ(info->modelType, u"llama"_qs);
    // Keys that are absent or not recognised leave their field unset, which is different from zero
    // or empty text.
    EXPECT_FALSE(info->pipelineTag);
    EXPECT_FALSE(info->likes);
    EXPECT_FALSE(info->lastModified);
    EXPECT_EQ(info->safetensorsTotal, 5000000000);
    EXPECT_EQ(decoded(R"({"id":"o/m","pipeline_tag":"text-generation"})")->pipelineTag, u"text-generation"_qs);
    EXPECT_FALSE(decoded(R"({"id":"o/m","downloads":"12"})"));
    EXPECT_FALSE(decoded(R"({"downloads":12})"));
    EXPECT_FALSE(decoded(R"([1])"));
}

TEST(HuggingFaceModelInfo, gated_reads_every_shape)
{
    struct Case
    {
        const char *value;
        std::optional<Gated> gated;
    };
    // Words are matched without regard to case, and an unknown word is kept as text. A JSON true
    // is kept as "true", while numbers, objects and arrays read the same as false. Only null
    // leaves the field unset.
    const Case cases[] = {
        {"true", Gated{Gated::Kind::other, u"true"_qs}},
        {"false", Gated{}},
        {"\"FALSE\"", Gated{}},
        {"\"auto\"", Gated{Gated::Kind::automatic, {}}},
        {"\"Manual\"", Gated{Gated::Kind::manual, {}}},
        {"\"pending\"", Gated{Gated::Kind::other, u"pending"_qs}},
        {"1", Gated{}},
        {"{}", Gated{}},
        {"[]", Gated{}},
        {"null", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        // The table holds raw JSON, quotes included, so each value can be spliced in as it stands.
        // The joined string lives until the end of this statement, long enough for decoded() to
        // read it.
        const auto info = decoded((std::string(R"({"id":"x","gated":)") + c.value + "}").c_str());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->gated, c.gated);
    }
}

TEST(HuggingFaceRepoID, a_link_on_the_hugging_face_host_gives_owner_and_repo)
{
    // The fixture above writes a local address under this same key, so the public host is set here
    // before links are compared with it.
    UserDefaults::standard().setValue(QLatin1String(HuggingFaceClient::BaseKey), u"https://huggingface.co"_qs);
    struct Case
    {
        const char *link;
        std::optional<QString> repo;
    };
    // Subdomains of the host count as the host, empty path parts are skipped, and query and
    // fragment play no part. A link needs two path parts to name a repo, so an owner alone gives
    // none.
    const Case cases[] = {
        {"https://huggingface.co/owner/model/resolve/main/file.gguf?download=true", u"owner/model"_qs},
        {"https://huggingface.co/owner/model", u"owner/model"_qs},
        {"https://huggingface.co//owner//model#x", u"owner/model"_qs},
        {"https://cdn.huggingface.co/a/b", u"a/b"_qs},
        {"https://huggingface.co/owner", std::nullopt},
        {"https://example.com/owner/model", std::nullopt},
        {"file:///owner/model", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(HuggingFaceClient::repoID(QUrl(QString::fromLatin1(c.link))), c.repo);
    }
}
