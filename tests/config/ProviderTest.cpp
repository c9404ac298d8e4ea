#include "config/AccountScope.h"
#include "config/Provider.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(ProviderTable, sixteen_cases_in_order_with_exact_raw_values)
{
    const QStringList expected
        = {"claude",   "openai",   "xai",         "google", "microsoft", "meta", "azure",  "openrouter",
           "deepseek", "moonshot", "huggingface", "ibm",    "ollama",    "mlx",  "airllm", "edge"};
    QStringList raw;
    for (Provider p : allProviders()) {
        raw.append(rawValue(p));
        EXPECT_EQ(providerFromRawValue(rawValue(p)), p);
    }
    EXPECT_EQ(raw, expected);
    EXPECT_EQ(providerFromRawValue(QStringLiteral("Claude")), std::nullopt) << "parsing is case-sensitive";
    EXPECT_EQ(providerFromRawValue(QStringLiteral(" claude")), std::nullopt);
    EXPECT_EQ(providerFromRawValue(QString()), std::nullopt);

    ASSERT_EQ(nonEdgeProviders().size(), 15);
    EXPECT_EQ(nonEdgeProviders().first(), Provider::claude);
    EXPECT_EQ(nonEdgeProviders().last(), Provider::airllm);

    // The names secrets had before accounts existed are the same raw values.
    QStringList legacy = raw;
    legacy.append(QStringLiteral("github_token"));
    EXPECT_EQ(legacySecretNames(), legacy);
}

TEST(ProviderTable, display_names_hints_and_first_presets)
{
    struct Row
    {
        Provider provider;
        const char *name;
        const char *firstPreset;
        int presetCount;
    };
    const Row rows[] = {
        {Provider::claude, "Claude", "claude-sonnet-4-6", 3},
        {Provider::openai, "OpenAI", "gpt-4o-mini", 3},
        {Provider::xai, "xAI / Grok", "grok-4.3", 3},
        {Provider::google, "Google", "gemini-2.5-flash", 3},
        {Provider::microsoft, "Microsoft", "microsoft/phi-4", 5},
        {Provider::meta, "Meta", "llama-3.3-70b-versatile", 2},
        {Provider::azure, "Azure AI Foundry (MAI)", "MAI-DS-R1", 1},
        {Provider::openrouter, "OpenRouter", "deepseek/deepseek-chat", 6},
        {Provider::deepseek, "DeepSeek", "deepseek-chat", 2},
        {Provider::moonshot, "Moonshot / Kimi", "kimi-k2-0905-preview", 3},
        {Provider::huggingface, "Hugging Face", "deepseek-ai/DeepSeek-V3-0324", 3},
        {Provider::ibm, "IBM watsonx.ai", "ibm/granite-3-8b-instruct", 2},
        {Provider::ollama, "Ollama (local)", "llama3.2", 5},
        {Provider::mlx, "Apple MLX-LM (local)", "mlx-community/Qwen2.5-Coder-7B-Instruct-4bit", 4},
        {Provider::airllm, "AirLLM (remote GPU)", "meta-llama/Llama-3.1-8B-Instruct", 4},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(displayName(row.provider), QString::fromUtf8(row.name));
        ASSERT_EQ(presetModels(row.provider).size(), row.presetCount);
        EXPECT_EQ(presetModels(row.provider).first(), QString::fromUtf8(row.firstPreset));
        EXPECT_FALSE(keyHint(row.provider).isEmpty());
    }
    EXPECT_EQ(displayName(Provider::edge), QStringLiteral("On-device (Edge)"));
    EXPECT_EQ(keyHint(Provider::azure), QStringLiteral("Azure AI Foundry key"));
    EXPECT_TRUE(keyHint(Provider::google).endsWith(QStringLiteral("… (Gemini API key)")));
    EXPECT_TRUE(keyHint(Provider::microsoft).endsWith(QStringLiteral("… (GitHub token)")));
    EXPECT_TRUE(keyHint(Provider::meta).endsWith(QStringLiteral("… (Groq API key)")));
    EXPECT_TRUE(keyHint(Provider::ibm).startsWith(QStringLiteral("IBM Cloud API key (")));
    EXPECT_TRUE(keyHint(Provider::ibm).endsWith(QStringLiteral(") — also needs a Project ID below")));
    for (Provider local : {Provider::ollama, Provider::mlx, Provider::airllm})
        EXPECT_EQ(keyHint(local), QStringLiteral("(no API key needed)"));
    EXPECT_EQ(keyHint(Provider::edge), QStringLiteral("Hugging Face token — used to browse + download models."));
}

TEST(ProviderTable, vendor_pages)
{
    EXPECT_EQ(keyPageURL(Provider::claude).path(), QStringLiteral("/settings/keys"));
    EXPECT_EQ(billingPageURL(Provider::openrouter).path(), QStringLiteral("/credits"));
    EXPECT_EQ(keyPageURL(Provider::moonshot).path(), QStringLiteral("/console/api-keys"));
    for (Provider none : {Provider::ollama, Provider::mlx}) {
        EXPECT_TRUE(keyPageURL(none).isEmpty());
        EXPECT_TRUE(billingPageURL(none).isEmpty());
    }
    EXPECT_FALSE(keyPageURL(Provider::airllm).isEmpty());
    EXPECT_TRUE(billingPageURL(Provider::airllm).isEmpty());
    EXPECT_EQ(keyPageURL(Provider::edge).path(), QStringLiteral("/settings/tokens"));
    EXPECT_TRUE(billingPageURL(Provider::edge).isEmpty());
    for (Provider p : allProviders()) {
        for (const QUrl &url : {keyPageURL(p), billingPageURL(p)})
            EXPECT_TRUE(url.isEmpty() || url.scheme() == u"https") << url.toString().toStdString();
    }
}

TEST(ProviderTable, model_list_addresses_and_headers)
{
    EXPECT_EQ(modelsListURL(Provider::ollama).toString(), QStringLiteral("http://localhost:11434/v1/models"));
    EXPECT_EQ(modelsListURL(Provider::mlx).toString(), QStringLiteral("http://localhost:8080/v1/models"));
    EXPECT_EQ(modelsListURL(Provider::airllm).toString(), QStringLiteral("http://localhost:8800/v1/models"));
    EXPECT_EQ(modelsListURL(Provider::edge).toString(), QStringLiteral("http://127.0.0.1:8765/v1/models"));
    EXPECT_EQ(modelsListURL(Provider::google).path(), QStringLiteral("/v1beta/openai/models"));
    EXPECT_EQ(modelsListURL(Provider::microsoft).path(), QStringLiteral("/catalog/models"));
    EXPECT_EQ(modelsListURL(Provider::meta).path(), QStringLiteral("/openai/v1/models"));
    EXPECT_EQ(modelsListURL(Provider::openrouter).path(), QStringLiteral("/api/v1/models"));
    // Hosted back-ends are reached over https only: the key travels with the request.
    for (Provider p : allProviders()) {
        const QUrl url = modelsListURL(p);
        EXPECT_TRUE(url.scheme() == u"https" || url.host() == u"localhost" || url.host() == u"127.0.0.1")
            << url.toString().toStdString();
    }

    const QString key = QStringLiteral("k-123");
    EXPECT_EQ(authHeaders(key, Provider::claude),
              (QMap<QString, QString>{{"x-api-key", key}, {"anthropic-version", "2023-06-01"}}));
    EXPECT_EQ(authHeaders(key, Provider::azure), (QMap<QString, QString>{{"api-key", key}}));
    for (Provider p : {Provider::openai, Provider::microsoft, Provider::ollama, Provider::edge})
        EXPECT_EQ(authHeaders(key, p), (QMap<QString, QString>{{"Authorization", "Bearer k-123"}}));
}

TEST(ProviderTable, edge_presets_come_from_the_installed_models)
{
    EXPECT_TRUE(presetModels(Provider::edge).isEmpty());
    int calls = 0;
    setInstalledEdgeModelsSource([&calls] {
        ++calls;
        return QStringList{"big.gguf", "small.gguf"};
    });
    EXPECT_EQ(presetModels(Provider::edge), (QStringList{"big.gguf", "small.gguf"}));
    presetModels(Provider::edge);
    EXPECT_EQ(calls, 2) << "asked anew on every call";
    setInstalledEdgeModelsSource({});
}

TEST(ProviderModels, chat_model_filter)
{
    struct Case
    {
        Provider provider;
        const char *id;
        bool kept;
    };
    const Case cases[] = {
        {Provider::openai, "gpt-4o", true},
        {Provider::openai, "gpt-4o-2024-08-06", false},
        {Provider::openai, "gpt-4-0613", false},
        {Provider::openai, "text-embedding-3-small", false},
        {Provider::openai, "whisper-1", false},
        {Provider::openai, "o3-mini", true},
        {Provider::openai, "dall-e-3", false},
        {Provider::openai, "gpt-3.5-turbo", false},
        {Provider::openai, "gpt-4o-mini-tts", false},
        {Provider::openai, "GPT-4O", true},
        {Provider::openai, "o1-preview", false},
        {Provider::openai, "chatgpt-4o-latest", false},
        {Provider::claude, "claude-sonnet-4-6", true},
        {Provider::claude, "claude-haiku-4-5-20251001", true},
        {Provider::claude, "claude-2.1", false},
        {Provider::claude, "claude-instant-1.2", false},
        {Provider::microsoft, "openai/gpt-4o", true},
        {Provider::microsoft, "microsoft/phi-4-mini-instruct", true},
        {Provider::microsoft, "cohere/cohere-embed-v3", false},
        {Provider::microsoft, "mistral-ai/ministral-3b", true},
        {Provider::microsoft, "core42/jais-30b-chat", false},
        {Provider::google, "models/gemini-2.5-pro", true},
        {Provider::google, "models/text-embedding-004", false},
        {Provider::google, "models/gemini-1.0-pro", true},
        {Provider::google, "gemini-1.0-pro", false},
        {Provider::meta, "llama-3.1-8b-instant", true},
        {Provider::meta, "llama-guard-3-8b", false},
        {Provider::meta, "meta-llama/llama-4-scout-17b-16e-instruct", false},
        {Provider::xai, "grok-2-1212", false},
        {Provider::xai, "grok-4", true},
        {Provider::moonshot, "kimi-k2-0905-preview", true},
        {Provider::moonshot, "moonshot-v1-8k", true},
        {Provider::moonshot, "deepseek-chat", false},
        {Provider::openrouter, "anthropic/claude-3.5-sonnet", true},
        {Provider::openrouter, "qwen/qwen-2.5-coder-32b-instruct", false},
        {Provider::ollama, "llama3.2:latest", true},
        {Provider::ollama, "nomic-embed-text", false},
        {Provider::huggingface, "deepseek-ai/DeepSeek-V3-0324", true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isChatModel(QString::fromUtf8(c.id), c.provider), c.kept)
            << rawValue(c.provider).toStdString() << " " << c.id;
    }
}

TEST(ProviderModels, dated_snapshots)
{
    const std::pair<const char *, bool> cases[] = {
        {"gpt-4o-2024-08-06", true},
        {"gpt-4o-20240806", true},
        {"gpt-4-0613", true},
        {"gpt-4o", false},
        {"o3-mini", false},
        {"gpt-4-0613-x", false},
        {"kimi-k2-0905-preview", false},
        {"model-123", false},
        {"x-12345", false},
    };
    for (const auto &[id, dated] : cases)
        EXPECT_EQ(isDatedSnapshot(QString::fromUtf8(id)), dated) << id;
}

} // namespace
