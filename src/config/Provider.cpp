#include "config/Provider.h"

#include "config/AccountScope.h"
#include "secrets/SecretStore.h"

#include <QMutex>
#include <QRegularExpression>

namespace {

struct ProviderRow
{
    Provider provider;
    const char *raw;
    const char *displayName;
    const char *keyHint;
    const char *keyPage; // empty: none
    const char *billingPage; // empty: none
    const char *modelsList;
    QStringList presets;
};

// One row per case, in declaration order.
const std::vector<ProviderRow> &rows()
{
    static const std::vector<ProviderRow> table = {
        {Provider::claude,
         "claude",
         "Claude",
         "sk-ant-…",
         "https://console.anthropic.com/settings/keys",
         "https://console.anthropic.com/settings/billing",
         "https://api.anthropic.com/v1/models",
         {"claude-sonnet-4-6", "claude-opus-4-8", "claude-haiku-4-5-20251001"}},
        {Provider::openai,
         "openai",
         "OpenAI",
         "sk-…",
         "https://platform.openai.com/api-keys",
         "https://platform.openai.com/usage",
         "https://api.openai.com/v1/models",
         {"gpt-4o-mini", "gpt-5.4-mini", "gpt-5.4"}},
        {Provider::xai,
         "xai",
         "xAI / Grok",
         "xai-…",
         "https://console.x.ai",
         "https://console.x.ai",
         "https://api.x.ai/v1/models",
         {"grok-4.3", "grok-4-fast-reasoning", "grok-3-mini"}},
        {Provider::google,
         "google",
         "Google",
         "AIza… (Gemini API key)",
         "https://aistudio.google.com/apikey",
         "https://aistudio.google.com/app/usage",
         "https://generativelanguage.googleapis.com/v1beta/openai/models",
         {"gemini-2.5-flash", "gemini-2.5-pro", "gemini-2.0-flash"}},
        {Provider::microsoft,
         "microsoft",
         "Microsoft",
         "github_pat_… (GitHub token)",
         "https://github.com/settings/personal-access-tokens",
         "https://github.com/settings/billing",
         "https://models.github.ai/catalog/models",
         {"microsoft/phi-4", "microsoft/phi-4-reasoning", "microsoft/phi-4-mini-instruct",
          "microsoft/phi-4-mini-reasoning", "microsoft/phi-4-multimodal-instruct"}},
        {Provider::meta,
         "meta",
         "Meta",
         "gsk_… (Groq API key)",
         "https://console.groq.com/keys",
         "https://console.groq.com/settings/billing",
         "https://api.groq.com/openai/v1/models",
         {"llama-3.3-70b-versatile", "llama-3.1-8b-instant"}},
        {Provider::azure,
         "azure",
         "Azure AI Foundry (MAI)",
         "Azure AI Foundry key",
         "https://ai.azure.com",
         "https://portal.azure.com",
         "https://ai.azure.com",
         {"MAI-DS-R1"}},
        {Provider::openrouter,
         "openrouter",
         "OpenRouter",
         "sk-or-… (openrouter.ai/keys)",
         "https://openrouter.ai/keys",
         "https://openrouter.ai/credits",
         "https://openrouter.ai/api/v1/models",
         {"deepseek/deepseek-chat", "deepseek/deepseek-r1", "moonshotai/kimi-k2", "minimax/minimax-m1",
          "qwen/qwen-2.5-coder-32b-instruct", "meta-llama/llama-3.3-70b-instruct"}},
        {Provider::deepseek,
         "deepseek",
         "DeepSeek",
         "sk-… (platform.deepseek.com)",
         "https://platform.deepseek.com/api_keys",
         "https://platform.deepseek.com/usage",
         "https://api.deepseek.com/v1/models",
         {"deepseek-chat", "deepseek-reasoner"}},
        {Provider::moonshot,
         "moonshot",
         "Moonshot / Kimi",
         "sk-… (platform.moonshot.ai)",
         "https://platform.moonshot.ai/console/api-keys",
         "https://platform.moonshot.ai/console/usage",
         "https://api.moonshot.ai/v1/models",
         {"kimi-k2-0905-preview", "moonshot-v1-128k", "moonshot-v1-32k"}},
        {Provider::huggingface,
         "huggingface",
         "Hugging Face",
         "hf_… (huggingface.co/settings/tokens)",
         "https://huggingface.co/settings/tokens",
         "https://huggingface.co/settings/billing",
         "https://router.huggingface.co/v1/models",
         {"deepseek-ai/DeepSeek-V3-0324", "Qwen/Qwen2.5-Coder-32B-Instruct", "meta-llama/Llama-3.3-70B-Instruct"}},
        {Provider::ibm,
         "ibm",
         "IBM watsonx.ai",
         "IBM Cloud API key (cloud.ibm.com/iam/apikeys) — also needs a Project ID below",
         "https://cloud.ibm.com/iam/apikeys",
         "https://cloud.ibm.com/billing",
         "https://cloud.ibm.com/docs/watsonx",
         {"ibm/granite-3-8b-instruct", "ibm/granite-3-2b-instruct"}},
        {Provider::ollama,
         "ollama",
         "Ollama (local)",
         "(no API key needed)",
         "",
         "",
         "http://localhost:11434/v1/models",
         {"llama3.2", "qwen2.5-coder", "deepseek-r1", "mistral", "gemma2"}},
        {Provider::mlx,
         "mlx",
         "Apple MLX-LM (local)",
         "(no API key needed)",
         "",
         "",
         "http://localhost:8080/v1/models",
         {"mlx-community/Qwen2.5-Coder-7B-Instruct-4bit", "mlx-community/Qwen2.5-Coder-32B-Instruct-4bit",
          "mlx-community/Llama-3.2-3B-Instruct-4bit", "mlx-community/DeepSeek-R1-Distill-Qwen-7B-4bit"}},
        {Provider::airllm,
         "airllm",
         "AirLLM (remote GPU)",
         "(no API key needed)",
         "https://github.com/lyogavin/airllm",
         "",
         "http://localhost:8800/v1/models",
         {"meta-llama/Llama-3.1-8B-Instruct", "meta-llama/Llama-3.1-70B-Instruct", "TinyLlama/TinyLlama-1.1B-Chat-v1.0",
          "Qwen/Qwen3-8B"}},
        {Provider::edge,
         "edge",
         "On-device (Edge)",
         "Hugging Face token — used to browse + download models.",
         "https://huggingface.co/settings/tokens",
         "",
         "http://127.0.0.1:8765/v1/models",
         {}},
    };
    return table;
}

const ProviderRow &row(Provider provider)
{
    return rows().at(size_t(provider));
}

QUrl optionalURL(const char *text)
{
    return *text ? QUrl(QString::fromUtf8(text)) : QUrl();
}

QMutex &seamMutex()
{
    static QMutex mutex;
    return mutex;
}

std::function<QStringList()> &edgeModelsSource()
{
    static std::function<QStringList()> source;
    return source;
}

QUrl &testServer()
{
    static QUrl server;
    return server;
}

bool startsWithAny(const QString &text, std::initializer_list<const char *> prefixes)
{
    for (const char *prefix : prefixes) {
        if (text.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

bool passesFamilyTest(QString bare, Provider provider)
{
    switch (provider) {
    case Provider::claude:
        return bare.startsWith(u"claude");
    case Provider::openai:
        return startsWithAny(bare, {"gpt", "o1", "o3", "o4"});
    case Provider::xai:
        return bare.startsWith(u"grok");
    case Provider::google:
        return bare.startsWith(u"gemini");
    case Provider::meta:
        return bare.startsWith(u"llama");
    case Provider::deepseek:
        return bare.startsWith(u"deepseek");
    case Provider::moonshot:
        return startsWithAny(bare, {"kimi", "moonshot"});
    case Provider::microsoft: {
        // Catalogue ids carry their publisher first: "openai/gpt-4o".
        const qsizetype slash = bare.indexOf(u'/');
        if (slash >= 0)
            bare = bare.mid(slash + 1);
        return startsWithAny(
            bare, {"gpt", "o1", "phi", "llama", "mistral", "ministral", "cohere", "deepseek", "grok", "ai21"});
    }
    default:
        return true;
    }
}

} // namespace

QString rawValue(Provider provider)
{
    return QString::fromLatin1(row(provider).raw);
}

std::optional<Provider> providerFromRawValue(const QString &raw)
{
    for (const ProviderRow &r : rows()) {
        if (raw == QLatin1String(r.raw))
            return r.provider;
    }
    return std::nullopt;
}

const QList<Provider> &allProviders()
{
    static const QList<Provider> all = [] {
        QList<Provider> out;
        for (const ProviderRow &r : rows())
            out.append(r.provider);
        return out;
    }();
    return all;
}

const QList<Provider> &nonEdgeProviders()
{
    static const QList<Provider> cases = [] {
        QList<Provider> out = allProviders();
        out.removeAll(Provider::edge);
        return out;
    }();
    return cases;
}

QString displayName(Provider provider)
{
    return QString::fromUtf8(row(provider).displayName);
}

QString keyHint(Provider provider)
{
    return QString::fromUtf8(row(provider).keyHint);
}

QUrl keyPageURL(Provider provider)
{
    return optionalURL(row(provider).keyPage);
}

QUrl billingPageURL(Provider provider)
{
    return optionalURL(row(provider).billingPage);
}

QStringList presetModels(Provider provider)
{
    if (provider != Provider::edge)
        return row(provider).presets;
    std::function<QStringList()> source;
    {
        QMutexLocker lock(&seamMutex());
        source = edgeModelsSource();
    }
    return source ? source() : QStringList();
}

void setInstalledEdgeModelsSource(std::function<QStringList()> source)
{
    QMutexLocker lock(&seamMutex());
    edgeModelsSource() = std::move(source);
}

std::optional<QString> storedAPIKey(Provider provider)
{
    return readSecret(apiKeySecretName(provider));
}

QString apiKeySecretName(Provider provider)
{
    return scopedSecretName(rawValue(provider));
}

QUrl modelsListURL(Provider provider)
{
    QUrl url(QString::fromLatin1(row(provider).modelsList));
    QMutexLocker lock(&seamMutex());
    const QUrl &server = testServer();
    if (!server.isEmpty()) {
        url.setScheme(server.scheme());
        url.setHost(server.host());
        url.setPort(server.port());
    }
    return url;
}

QMap<QString, QString> authHeaders(const QString &key, Provider provider)
{
    switch (provider) {
    case Provider::claude:
        return {{QStringLiteral("x-api-key"), key},
                {QStringLiteral("anthropic-version"), QStringLiteral("2023-06-01")}};
    case Provider::azure:
        return {{QStringLiteral("api-key"), key}};
    default:
        return {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + key}};
    }
}

bool isChatModel(const QString &id, Provider provider)
{
    const QString lower = id.toLower();
    const QString bare = lower.startsWith(u"models/") ? lower.mid(7) : lower;
    if (!passesFamilyTest(bare, provider))
        return false;

    if (containsAny(lower, {"embedding", "embed",  "whisper", "tts",          "audio",  "realtime",       "transcribe",
                            "image",     "dall-e", "dalle",   "moderation",   "search", "vision-preview", "babbage",
                            "davinci",   "curie",  "ada",     "computer-use", "guard",  "tools"}))
        return false;
    // The GitHub catalogue lists many chat models as "-instruct".
    if (provider != Provider::microsoft && lower.contains(u"instruct"))
        return false;

    if (startsWithAny(lower, {"gpt-3", "gpt-4-0", "gpt-4-1106", "gpt-4-vision", "gpt-4-turbo-2", "gpt-4-32k", "o1-pro",
                              "o1-preview", "grok-2", "grok-1", "grok-beta", "claude-1", "claude-2", "claude-instant",
                              "gemini-1.0", "gemini-pro-vision"}))
        return false;

    if (provider == Provider::openai && isDatedSnapshot(lower))
        return false;
    return true;
}

bool isDatedSnapshot(const QString &id)
{
    static const QRegularExpression fullDate(QStringLiteral(R"(-\d{4}-\d{2}-\d{2})"));
    static const QRegularExpression compactDate(QStringLiteral(R"(-\d{8})"));
    static const QRegularExpression trailingMonthDay(QStringLiteral(R"(-\d{4}$)"));
    return fullDate.match(id).hasMatch() || compactDate.match(id).hasMatch() || trailingMonthDay.match(id).hasMatch();
}

void setModelsListServerForTesting(const QUrl &server)
{
    QMutexLocker lock(&seamMutex());
    testServer() = server;
}
