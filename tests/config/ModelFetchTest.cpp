#include "config/AccountScope.h"
#include "config/SettingsStore.h"
#include "platform/UserDefaults.h"
#include "secrets/SecretStore.h"
#include "support/LocalHttpServer.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTcpServer>
#include <QUuid>
#include <gtest/gtest.h>

using vantle::test::LocalHttpServer;

namespace {

QByteArray modelList(const QStringList &ids)
{
    QByteArray out = R"({"object":"list","data":[)";
    for (qsizetype i = 0; i < ids.size(); ++i)
        out += (i ? "," : "") + QByteArray(R"({"id":")") + ids[i].toUtf8() + R"(","object":"model"})";
    return out + "]}";
}

QStringList storedList(Provider provider)
{
    return UserDefaults::standard().value(QStringLiteral("settings.fetched.") + rawValue(provider)).toStringList();
}

// Each test: its own account scope, a real server on 127.0.0.1 that every
// model-list address points at, and a store with a short time-out.
class ModelFetchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setActiveAccountScope(accountScope,
                              QStringLiteral("fetch-") + QUuid::createUuid().toString(QUuid::Id128).left(12));
        ASSERT_TRUE(server.listen());
        setModelsListServerForTesting(server.url());
        store.setModelListTimeoutForTesting(1500);
    }
    void TearDown() override
    {
        setModelsListServerForTesting({});
        for (Provider p : allProviders())
            deleteSecret(scopedSecretName(rawValue(p)));
    }

    QString fetch(Provider provider, const QString &key = QStringLiteral("test-key-1"))
    {
        store.selectProvider(provider);
        if (!key.isEmpty())
            store.setAPIKey(key, provider);
        QSignalSpy fetching(&store, &SettingsStore::isFetchingChanged);
        const QString status = QCoro::waitFor(store.fetchModels());
        EXPECT_FALSE(store.isFetching());
        fetchingChanges = int(fetching.count());
        return status;
    }

    void answer(int status, const QByteArray &body)
    {
        LocalHttpServer::Reply reply;
        reply.status = status;
        reply.body = body;
        server.setReply(reply);
    }

    AccountScope accountScope;
    LocalHttpServer server;
    UserDefaults storeDefaults;
    SettingsStore store{storeDefaults};
    int fetchingChanges = 0;
};

TEST_F(ModelFetchTest, missing_key_asks_for_one_without_any_traffic)
{
    for (Provider p : {Provider::openai, Provider::ollama, Provider::edge}) {
        const QString status = fetch(p, QString());
        EXPECT_EQ(status, QStringLiteral("Add an API key for ") + displayName(p) + QStringLiteral(" first."));
        EXPECT_EQ(fetchingChanges, 0) << "isFetching stays false";
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ModelFetchTest, openai_list_is_filtered_sorted_and_stored)
{
    answer(200, modelList({"gpt-4o", "gpt-4o-2024-08-06", "gpt-4-0613", "text-embedding-3-small", "whisper-1",
                           "o3-mini", "dall-e-3"}));
    QSignalSpy changed(&store, &SettingsStore::changed);
    const QString status = fetch(Provider::openai);
    EXPECT_EQ(status, QStringLiteral("Loaded 2 OpenAI models."));
    EXPECT_EQ(storedList(Provider::openai), (QStringList{"o3-mini", "gpt-4o"}));
    EXPECT_EQ(store.fetchedModels(Provider::openai), (QStringList{"o3-mini", "gpt-4o"}));
    EXPECT_EQ(fetchingChanges, 2) << "true while fetching, false after";
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(store.model(), QStringLiteral("gpt-4o-mini")) << "a fetched id never replaces the model";

    ASSERT_EQ(server.requests().size(), 1);
    const LocalHttpServer::Request &request = server.requests().first();
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.path, QByteArray("/v1/models"));
    EXPECT_EQ(request.headers.value("authorization"), QByteArray("Bearer test-key-1"));

    UserDefaults::reopenAllForTesting();
    UserDefaults restartedDefaults;
    EXPECT_EQ(SettingsStore(restartedDefaults).modelChoices(Provider::openai),
              (QStringList{"gpt-4o-mini", "gpt-5.4-mini", "gpt-5.4", "o3-mini", "gpt-4o"}));
}

TEST_F(ModelFetchTest, http_error_names_the_status)
{
    answer(401, R"({"type":"error","error":{"type":"authentication_error"}})");
    EXPECT_EQ(fetch(Provider::claude), QStringLiteral("Claude returned HTTP 401. Check the key."));
    ASSERT_EQ(server.requests().size(), 1);
    const LocalHttpServer::Request &request = server.requests().first();
    EXPECT_EQ(request.headers.value("x-api-key"), QByteArray("test-key-1"));
    EXPECT_EQ(request.headers.value("anthropic-version"), QByteArray("2023-06-01"));
    EXPECT_FALSE(request.headers.contains("authorization"));

    answer(500, "oops");
    EXPECT_EQ(fetch(Provider::deepseek), QStringLiteral("DeepSeek returned HTTP 500. Check the key."));
    EXPECT_TRUE(storedList(Provider::deepseek).isEmpty());
}

TEST_F(ModelFetchTest, body_that_is_not_json_fails_and_keeps_the_previous_list)
{
    UserDefaults::standard().setValue(QStringLiteral("settings.fetched.xai"), QStringList{"grok-4"});
    answer(200, "<html>not a model list</html>");
    const QString status = fetch(Provider::xai);
    EXPECT_TRUE(status.startsWith(QStringLiteral("Fetch failed: "))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("not valid JSON"))) << status.toStdString();
    EXPECT_EQ(fetchingChanges, 2);
    EXPECT_EQ(storedList(Provider::xai), QStringList{"grok-4"});
}

TEST_F(ModelFetchTest, a_server_that_never_answers_times_out)
{
    LocalHttpServer::Reply hang;
    hang.hang = true;
    server.setReply(hang);
    EXPECT_EQ(fetch(Provider::openrouter), QStringLiteral("Fetch failed: The request timed out."));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().path, QByteArray("/api/v1/models"));
}

TEST_F(ModelFetchTest, a_reply_that_breaks_off_is_a_failed_fetch)
{
    UserDefaults::standard().setValue(QStringLiteral("settings.fetched.openai"), QStringList{"gpt-4o"});
    LocalHttpServer::Reply broken;
    broken.body = modelList({"gpt-5", "o3-mini"});
    broken.cutShort = true;
    server.setReply(broken);
    const QString status = fetch(Provider::openai);
    EXPECT_TRUE(status.startsWith(QStringLiteral("Fetch failed: "))) << status.toStdString();
    EXPECT_FALSE(status.contains(QStringLiteral("JSON"))) << status.toStdString();
    EXPECT_EQ(storedList(Provider::openai), QStringList{"gpt-4o"});
}

TEST_F(ModelFetchTest, nobody_listening_is_a_failed_fetch)
{
    QTcpServer reserved;
    ASSERT_TRUE(reserved.listen(QHostAddress::LocalHost, 0));
    const QUrl closed(QStringLiteral("http://127.0.0.1:%1").arg(reserved.serverPort()));
    reserved.close();
    setModelsListServerForTesting(closed);
    const QString status = fetch(Provider::meta);
    EXPECT_TRUE(status.startsWith(QStringLiteral("Fetch failed: "))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << status.toStdString();
    EXPECT_FALSE(status.contains(QStringLiteral("test-key-1")));
}

TEST_F(ModelFetchTest, github_catalogue_as_a_top_level_array)
{
    answer(200, R"([{"id":"openai/gpt-4o","publisher":"OpenAI"},
                    {"id":"microsoft/phi-4-mini-instruct"},
                    {"id":"cohere/cohere-embed-v3"}])");
    EXPECT_EQ(fetch(Provider::microsoft), QStringLiteral("Loaded 2 Microsoft models."));
    EXPECT_EQ(storedList(Provider::microsoft), (QStringList{"openai/gpt-4o", "microsoft/phi-4-mini-instruct"}));
    EXPECT_EQ(server.requests().first().path, QByteArray("/catalog/models"));
}

TEST_F(ModelFetchTest, gemini_ids_keep_their_prefix)
{
    answer(200, modelList({"models/gemini-2.5-pro", "models/text-embedding-004"}));
    EXPECT_EQ(fetch(Provider::google), QStringLiteral("Loaded 1 Google models."));
    EXPECT_EQ(storedList(Provider::google), QStringList{"models/gemini-2.5-pro"});
    EXPECT_EQ(server.requests().first().path, QByteArray("/v1beta/openai/models"));

    answer(200, modelList({"models/text-embedding-004", "models/imagen-3"}));
    EXPECT_EQ(fetch(Provider::google), QStringLiteral("No models returned for Google."));
    EXPECT_EQ(store.fetchedModels(Provider::google), QStringList{"models/gemini-2.5-pro"}) << "the previous list stays";
    EXPECT_TRUE(store.modelChoices(Provider::google).contains(QStringLiteral("models/gemini-2.5-pro")));
}

TEST_F(ModelFetchTest, entries_by_name_and_odd_shapes)
{
    struct Case
    {
        const char *body;
        QStringList stored;
    };
    const Case cases[] = {
        {R"({"data":[{"name":"llama3.2:latest"},{"id":7,"name":"mistral"},{"id":"qwen2.5-coder"},{"x":1}]})",
         {"qwen2.5-coder", "llama3.2:latest"}},
        {R"({"data":[{"id":"phi3"},"gemma"]})", {}},
        {R"({"models":[{"id":"phi3"}]})", {}},
        {R"([{"id":null,"name":"x"}])", {}},
        {R"({"data":[]})", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        UserDefaults::standard().remove(QStringLiteral("settings.fetched.ollama"));
        answer(200, c.body);
        const QString status = fetch(Provider::ollama);
        if (c.stored.isEmpty())
            EXPECT_EQ(status, QStringLiteral("No models returned for Ollama (local)."));
        else
            EXPECT_EQ(status, QStringLiteral("Loaded %1 Ollama (local) models.").arg(c.stored.size()));
        EXPECT_EQ(storedList(Provider::ollama), c.stored);
    }
    EXPECT_EQ(server.requests().last().path, QByteArray("/v1/models"));
}

TEST_F(ModelFetchTest, a_store_gone_before_the_answer_is_left_alone)
{
    LocalHttpServer::Reply slow;
    slow.hang = true;
    server.setReply(slow);
    UserDefaults doomedDefaults;
    auto doomed = std::make_unique<SettingsStore>(doomedDefaults);
    doomed->setModelListTimeoutForTesting(300);
    doomed->setAPIKey(QStringLiteral("k"), Provider::claude);
    QString status;
    bool done = false;
    auto task = doomed->fetchModels();
    EXPECT_TRUE(doomed->isFetching());
    task.then([&](const QString &s) {
        status = s;
        done = true;
    });
    doomed.reset();
    ASSERT_TRUE(vantle::test::waitUntil([&] { return done; }, 30000));
    EXPECT_EQ(status, QStringLiteral("Fetch failed: The request timed out."));
}

TEST_F(ModelFetchTest, keys_travel_only_over_https_or_plain_http_to_this_computer)
{
    QUrl other = server.url();
    other.setScheme(QStringLiteral("ftp"));
    setModelsListServerForTesting(other);
    const QString status = fetch(Provider::openai);
    EXPECT_TRUE(status.startsWith(QStringLiteral("Fetch failed: "))) << status.toStdString();
    EXPECT_EQ(fetchingChanges, 0) << "nothing was sent";
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
