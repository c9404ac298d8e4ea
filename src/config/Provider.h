#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// The model back-ends the agent can use. The raw value (= case name) names the
// provider's settings keys ("settings.model.<raw>", ...), its secret (scope,
// "__", raw) and the provider word handed to the agent runtime.
enum class Provider {
    claude,
    openai,
    xai,
    google,
    microsoft,
    meta,
    azure,
    openrouter,
    deepseek,
    moonshot,
    huggingface,
    ibm,
    ollama,
    mlx,
    airllm,
    edge,
};

QString rawValue(Provider provider);
// Exact, case-sensitive match against the sixteen raw values.
std::optional<Provider> providerFromRawValue(const QString &raw);
// Every case in declaration order.
const QList<Provider> &allProviders();
// Every case except the on-device one, in declaration order (the provider picker).
const QList<Provider> &nonEdgeProviders();

QString displayName(Provider provider);
// The placeholder of the provider's API-key field.
QString keyHint(Provider provider);
// Where a key is created; empty when the provider has no such page.
QUrl keyPageURL(Provider provider);
// Where usage and billing are shown; empty when there is none.
QUrl billingPageURL(Provider provider);

// The fixed model ids offered for the provider, the first one being the model
// chosen when none is remembered. For the on-device provider: the installed
// on-device models, asked for on every call.
QStringList presetModels(Provider provider);
// The on-device model host supplies its catalogue here (largest file first).
void setInstalledEdgeModelsSource(std::function<QStringList()> source);

// The provider's API key in the active account scope, read anew on every
// call; none when nothing is stored.
std::optional<QString> storedAPIKey(Provider provider);
// The secret's name that key is kept under in the active account scope.
QString apiKeySecretName(Provider provider);

// Where the live model list is fetched, and the headers that carry the key.
QUrl modelsListURL(Provider provider);
QMap<QString, QString> authHeaders(const QString &key, Provider provider);

// Whether a fetched model id is a chat model worth offering.
bool isChatModel(const QString &id, Provider provider);
// Whether an id carries a date stamp (-2024-08-06, -20240806, or a trailing -0613).
bool isDatedSnapshot(const QString &id);

// Tests point every model-list address at their own server: scheme, host and
// port are replaced, the path is kept. An empty URL restores the real addresses.
void setModelsListServerForTesting(const QUrl &server);
