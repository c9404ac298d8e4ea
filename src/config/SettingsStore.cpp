/*
 * Keeps the back-end with its remembered model, the commit identity, the secrets and the
 * downloaded model lists. Provider and model are written to the defaults first, then signalled.
 * Secret writes go to the secret store under a scoped name and end with changed(), then
 * keysChanged(), which refreshes m_keys. fetchModels() checks key and address, sends the request
 * and files the chat ids in the defaults, where modelChoices() finds them. It is a coroutine the
 * store may not outlive, so after its wait it reaches the store only through a QPointer.
 */
#include "config/SettingsStore.h"

#include "core/AssignIfChanged.h"
#include "core/ReplySizeCap.h"
#include "config/SettingsTable.h"
#include "core/TextBlanks.h"
#include "secrets/SecretTransport.h"

#include "config/AccountScope.h"
#include "platform/UserDefaults.h"
#include "secrets/SecretStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QCoro/QCoroSignal>

#include <memory>
#include <string_view>

// The table's rows for what the on-device host reads name the store's own keys.
static_assert(std::string_view(SettingsTable::autocompleteEnabled.key()) == SettingsStore::kAutocomplete);
// string_view compares the characters, not the pointers. A key renamed on one side only stops the
// build instead of letting the two sides use different entries.
static_assert(std::string_view(SettingsTable::autocompleteModel.key()) == SettingsStore::kAutocompleteModel);
static_assert(std::string_view(SettingsTable::supportEmail.key()) == SettingsStore::kSupportEmail);
static_assert(std::string_view(SettingsTable::supportEmail.fallbackConstant()) == SettingsStore::DefaultSupportEmail);
static_assert(std::string_view(SettingsTable::helpCenterURL.key()) == SettingsStore::kHelpCenterURL);
static_assert(std::string_view(SettingsTable::helpCenterURL.fallbackConstant()) == SettingsStore::DefaultHelpCenterURL);

namespace {

// A provider's model list is some hundred kilobytes at most.
constexpr qint64 MaxModelListBytes = 4 * 1024 * 1024;

// The standard defaults for the commit identity and the agent's name, read
// at every call on any thread.
UserDefaults &standardDefaults()
{
    return UserDefaults::standard();
}

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// `missing` stands in only for an absent value: a stored empty string comes back empty, not as the
// fallback.
QString loadString(const UserDefaults &defaults, const char *name, const QString &missing = {})
{
    const QVariant value = defaults.value(key(name));
    return value.isValid() ? value.toString() : missing;
}

// Text that names no known provider loads as claude. A stored on-device choice is replaced in
// memory only: the defaults keep it until the next setProvider().
Provider loadProvider(const UserDefaults &defaults)
{
    const std::optional<Provider> stored = providerFromRawValue(loadString(defaults, SettingsStore::kProv));
    // The on-device model is never where the app starts: it may be gone since.
    if (!stored || *stored == Provider::edge)
        return Provider::claude;
    return *stored;
}

// One entry per provider, so switching back finds the earlier model: the on-device one is kept
// under "settings.model.edge".
QString modelKey(Provider provider)
{
    return key(SettingsStore::kModelPrefix) + rawValue(provider);
}

QString rememberedOrFirstPreset(const UserDefaults &defaults, Provider provider)
{
    // An empty choice is none: the on-device provider chosen before any model
    // was downloaded takes the first one downloaded since.
    const QString stored = defaults.value(modelKey(provider)).toString();
    if (!stored.isEmpty())
        return stored;
    // The list can be empty, and first() must not be called on an empty list. The model is then
    // the empty string.
    const QStringList presets = presetModels(provider);
    return presets.isEmpty() ? QString() : presets.first();
}

QString scopedSecretNameOf(const char *baseName)
{
    return scopedSecretName(key(baseName));
}

QString readScopedSecret(const char *baseName)
{
    return readSecret(scopedSecretNameOf(baseName)).value_or(QString());
}

} // namespace

namespace {

// The value when it is an array holding only objects.
std::optional<QJsonArray> arrayOfObjects(const QJsonValue &value)
{
    // All or nothing: [{"id":"a"}, 3] gives no array at all, so a malformed list is never taken in
    // part.
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &entry : array) {
        if (!entry.isObject())
            return std::nullopt;
    }
    return array;
}

// Accepts both {"data": [...]} and a bare top-level array; other shapes give no ids. Duplicate ids
// stay in the result and are dropped only in modelChoices().
QStringList chatModelIds(const QJsonDocument &json, Provider provider)
{
    std::optional<QJsonArray> entries;
    if (json.isObject())
        entries = arrayOfObjects(json.object().value(QStringLiteral("data")));
    else if (json.isArray())
        entries = arrayOfObjects(json.array());

    QStringList ids;
    for (const QJsonValue &entry : entries.value_or(QJsonArray())) {
        const QJsonObject object = entry.toObject();
        // The name is used only when the "id" member is absent. An entry whose id is present but
        // not a string is skipped, even if it has a name.
        const QJsonValue id = object.contains(QStringLiteral("id")) ? object.value(QStringLiteral("id"))
                                                                    : object.value(QStringLiteral("name"));
        if (id.isString() && isChatModel(id.toString(), provider))
            ids.append(id.toString());
    }
    // Descending by character code, not by number: "m-9" comes before "m-10", because '9' is
    // greater than '1'.
    std::sort(ids.begin(), ids.end(), [](const QString &a, const QString &b) { return a > b; });
    return ids;
}

QString failed(const QString &description)
{
    return QStringLiteral("Fetch failed: ") + description;
}

} // namespace

// Each plain setting loads itself as its member is made.
SettingsStore::SettingsStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_provider(loadProvider(defaults))
    , m_model(rememberedOrFirstPreset(defaults, m_provider))
{
    // Every save and removal made through this store.
    connect(this, &SettingsStore::keysChanged, &m_keys, &ProviderKeys::refresh);
}

// Leaves m_model as it was; selectProvider() changes both. The reload request goes out on every
// on-device choice, also a repeated one, and before m_provider is updated, so a directly connected
// slot still gets the earlier back-end from provider().
void SettingsStore::setProvider(Provider provider)
{
    m_defaults.setValue(key(kProv), rawValue(provider));
    if (provider == Provider::edge)
        emit edgeModelReloadRequested();
    if (assignIfChanged(m_provider, provider))
        emit providerChanged();
}

void SettingsStore::setModel(const QString &model)
{
    // Stored before the reload request: the on-device host reads the key itself.
    m_defaults.setValue(modelKey(m_provider), model);
    // Asked for even when the model is unchanged, since the comparison comes only afterwards and
    // decides modelChanged() alone.
    requestEdgeReloadIfCurrent();
    if (assignIfChanged(m_model, model))
        emit modelChanged();
}

void SettingsStore::requestEdgeReloadIfCurrent()
{
    if (m_provider == Provider::edge)
        emit edgeModelReloadRequested();
}

void SettingsStore::setFetching(bool fetching)
{
    if (assignIfChanged(m_isFetching, fetching))
        emit isFetchingChanged();
}

QString SettingsStore::storedGitName()
{
    return loadString(standardDefaults(), kGitName);
}

QString SettingsStore::storedGitEmail()
{
    return loadString(standardDefaults(), kGitEmail);
}

QString SettingsStore::gitName() const
{
    return loadString(m_defaults, kGitName);
}

// No copy is held in a member to compare with, so changed() follows every call, also one with the
// same name.
void SettingsStore::setGitName(const QString &name)
{
    m_defaults.setValue(key(kGitName), name);
    emit changed();
}

QString SettingsStore::gitEmail() const
{
    return loadString(m_defaults, kGitEmail);
}

void SettingsStore::setGitEmail(const QString &email)
{
    m_defaults.setValue(key(kGitEmail), email);
    emit changed();
}

QString SettingsStore::agentName()
{
    return loadString(standardDefaults(), kAgentName);
}

QString SettingsStore::githubToken() const
{
    return readScopedSecret(kGitToken);
}

QString SettingsStore::uxoKey() const
{
    return readScopedSecret(kUxoKey);
}

QString SettingsStore::githubTokenSecretName()
{
    return scopedSecretNameOf(kGitToken);
}

QString SettingsStore::uxoKeySecretName()
{
    return scopedSecretNameOf(kUxoKey);
}

// The order matters: setModel() files the model under the key of m_provider. Called first, it
// would overwrite the previous provider's remembered model. Choosing the on-device provider sends
// two reload requests, one from each call.
void SettingsStore::selectProvider(Provider provider)
{
    setProvider(provider);
    setModel(rememberedOrFirstPreset(m_defaults, provider));
}

// "  abc " is stored as "abc", while "   " deletes the entry. Both signals are sent after a
// failure too, so listeners read again what is really stored.
SecretWrite SettingsStore::storeSecret(const QString &baseName, const QString &value)
{
    const QString name = scopedSecretName(baseName);
    const QString trimmed = value.trimmed();
    SecretWrite result;
    if (trimmed.isEmpty())
        result = deleteSecret(name) ? SecretWrite::keychain : SecretWrite::failed;
    else
        result = writeSecretReporting(trimmed, name);
    emit changed();
    emit keysChanged();
    return result;
}

QFuture<SecretWrite> SettingsStore::storeSecretLater(const QString &baseName, const QString &value)
{
    const QPointer<SettingsStore> self(this);
    // The leading :: is needed: the member of the same name also takes two strings and would call
    // itself without end. Name and trimmed value are worked out before the write starts, so a
    // later change of account scope does not redirect it. The continuation runs on this store's
    // thread, where the signals belong.
    return ::storeSecretLater(value.trimmed(), scopedSecretName(baseName)).then(this, [self](SecretWrite result) {
        if (self) {
            emit self->changed();
            emit self->keysChanged();
        }
        return result;
    });
}

QFuture<SecretWrite> SettingsStore::setAPIKeyLater(const QString &key, Provider provider)
{
    return storeSecretLater(rawValue(provider), key);
}

QFuture<SecretWrite> SettingsStore::setUxoKeyLater(const QString &key)
{
    // The parameter `key` hides the helper key() here, so the conversion is spelled out.
    return storeSecretLater(QString::fromLatin1(kUxoKey), key);
}

SecretWrite SettingsStore::setAPIKey(const QString &key, Provider provider)
{
    return storeSecret(rawValue(provider), key);
}

SecretWrite SettingsStore::setUxoKey(const QString &key)
{
    return storeSecret(QString::fromLatin1(kUxoKey), key);
}

// Where this write went, in the storage label's words: naming it needs no
// second probe of the keychain.
static QString storageLabelOf(SecretWrite result)
{
    // Without a default case the compiler can warn when SecretWrite gains a value that has no
    // label here.
    switch (result) {
    case SecretWrite::keychain:
        return QString::fromLatin1(StorageLabelKeychain);
    case SecretWrite::file:
        return QString::fromLatin1(StorageLabelFile);
    case SecretWrite::failed:
        break;
    }
    return QString::fromLatin1(StorageLabelUnavailable);
}

// Reads the token back and logs lengths and outcomes only: no character of
// the token is ever logged. May wait on the keychain.
static void logGithubTokenWrite(const QString &trimmed, SecretWrite result)
{
    // True for the keychain alone: a token that went to the private file logs keychain=false
    // although it was saved, and the store= part tells the two apart.
    const bool written = result == SecretWrite::keychain;
    const std::optional<QString> readBack = readSecret(SettingsStore::githubTokenSecretName());
    QString readBackText;
    if (!readBack)
        readBackText = QStringLiteral("nil");
    else if (*readBack == trimmed)
        readBackText = QStringLiteral("match");
    else
        readBackText = QStringLiteral("DIFFERENT len=%1").arg(readBack->size());
    qInfo().noquote() << QStringLiteral("🔑 setGithubToken: len=%1 keychain=%2 readback=%3 store=%4")
                             .arg(trimmed.size())
                             .arg(written ? QStringLiteral("true") : QStringLiteral("false"), readBackText,
                                  storageLabelOf(result));
}

SecretWrite SettingsStore::setGithubToken(const QString &token)
{
    const SecretWrite result = storeSecret(QString::fromLatin1(kGitToken), token);
    // storeSecret() trims for itself; this copy is for the read-back. Compared with the raw input
    // " abc ", the stored "abc" would be logged as DIFFERENT len=3.
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty())
        return result; // the removal's answer
    logGithubTokenWrite(trimmed, result);
    return result;
}

QFuture<SecretWrite> SettingsStore::setGithubTokenLater(const QString &token)
{
    const QString trimmed = token.trimmed();
    const QPointer<SettingsStore> self(this);
    // Two continuations on different threads: the first runs on the thread pool because the
    // read-back may wait on the keychain, the second returns to this store's thread for the
    // signals. The log line is therefore written before changed() is sent.
    return ::storeSecretLater(trimmed, githubTokenSecretName())
        .then(QtFuture::Launch::Async,
              [trimmed](SecretWrite result) {
                  if (!trimmed.isEmpty())
                      logGithubTokenWrite(trimmed, result);
                  return result;
              })
        .then(this, [self](SecretWrite result) {
            if (self) {
                emit self->changed();
                emit self->keysChanged();
            }
            return result;
        });
}

bool SettingsStore::hasAPIKey() const
{
    // The condition tests whether an answer exists, not what it is: a known false, such as a
    // self-hosted provider without an address, is returned here and no key is read.
    if (const std::optional<bool> known = hasAPIKeyWithoutKeychain())
        return *known;
    const std::optional<QString> stored = storedAPIKey(m_provider);
    return stored && !stored->isEmpty();
}

bool SettingsStore::hasAPIKeyKnown() const
{
    if (const std::optional<bool> known = hasAPIKeyWithoutKeychain())
        return *known;
    return m_keys.hasKey(m_provider);
}

// An address of only spaces and tabs counts as missing. Nothing else about it is checked, so true
// does not mean that the server answers.
std::optional<bool> SettingsStore::hasAPIKeyWithoutKeychain() const
{
    switch (m_provider) {
    case Provider::ollama:
        return !TextBlanks::trimmedSpacesAndTabs(ollamaBaseURL()).isEmpty();
    case Provider::mlx:
        return !TextBlanks::trimmedSpacesAndTabs(mlxBaseURL()).isEmpty();
    case Provider::airllm:
        return !TextBlanks::trimmedSpacesAndTabs(airllmBaseURL()).isEmpty();
    case Provider::edge:
        return true;
    default:
        return std::nullopt;
    }
}

// A provider without a stored credit reads as 0.
double SettingsStore::providerCredit(Provider provider) const
{
    return m_defaults.value(key(kCreditPrefix) + rawValue(provider)).toDouble();
}

void SettingsStore::setProviderCredit(Provider provider, double value)
{
    m_defaults.setValue(key(kCreditPrefix) + rawValue(provider), value);
    emit changed();
}

QStringList SettingsStore::fetchedModels(Provider provider) const
{
    return m_defaults.value(key(kFetchedPrefix) + rawValue(provider)).toStringList();
}

QStringList SettingsStore::modelChoices(Provider provider) const
{
    QStringList choices = presetModels(provider);
    if (provider == Provider::edge)
        return choices;
    // With presets [a, b] and fetched [c, b, c] the result is [a, b, c]: presets keep their place
    // and repeats are dropped, since each id is checked against the growing list.
    for (const QString &id : fetchedModels(provider)) {
        if (!choices.contains(id))
            choices.append(id);
    }
    return choices;
}

QString SettingsStore::avatarStyleDisplayName(const QString &style)
{
    static const QList<std::pair<const char *, const char *>> names
        = {{"owl", "Owl"}, {"penguin", "Penguin"}, {"fox", "Fox"}, {"dragon", "Dragon"}, {"droid", "Droid"}};
    for (const auto &[raw, shown] : names) {
        if (style == QLatin1String(raw))
            return QString::fromLatin1(shown);
    }
    // Covers "robot" itself as well as any style the table does not list.
    return QStringLiteral("Robot");
}

// One manager for the process, not owned by a store: a reply in flight never
// outlives the manager it came from.
QNetworkAccessManager &SettingsStore::network()
{
    // Created on first use and tied to the thread of that first call; later requests must come
    // from the same thread.
    static QNetworkAccessManager *manager = new QNetworkAccessManager;
    return *manager;
}

QCoro::Task<QString> SettingsStore::fetchModels()
{
    // Copied because the user may switch provider during the wait; the ids must be filed under the
    // provider that was asked.
    const Provider provider = m_provider;
    // The defaults outlive the store, which may be gone when the reply lands.
    UserDefaults &defaults = m_defaults;
    const QString name = displayName(provider);
    const std::optional<QString> key = storedAPIKey(provider);
    if (!key || key->isEmpty())
        co_return QStringLiteral("Add an API key for ") + name + QStringLiteral(" first.");

    const QUrl url = modelsListURL(provider);
    // Checked before the request is built, because the key travels in its headers.
    if (!SecretTransport::mayCarrySecret(url))
        co_return failed(QStringLiteral("An API key is sent only over https or to this computer."));

    // The early returns above leave the flag untouched. From here on every path runs down to the
    // reset near the end; a new co_return in between would leave the flag set.
    setFetching(true);
    QNetworkRequest request(url);
    const QMap<QString, QString> headers = authHeaders(*key, provider);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    request.setTransferTimeout(m_modelListTimeoutMs);
    // A redirect to another host would carry the key along.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    const QPointer<SettingsStore> self(this);
    // Freed through deleteLater() when the coroutine ends: it may resume inside the reply's
    // finished() signal, where Qt forbids deleting the reply directly.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(network().get(request),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    ReplySizeCap::apply(reply.get(), MaxModelListBytes);
    // A reply that is already finished does not emit finished() again, and waiting for it would
    // never end.
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);

    QString status;
    // Qt sets error() for statuses such as 401 too, so an error alone does not mean a broken
    // transfer. Only a missing status, or an error despite status 200, counts as one; a 401 goes
    // on to the HTTP message.
    const QVariant httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply that broke off after its status line failed as a transfer.
    const bool transferFailed
        = reply->error() != QNetworkReply::NoError && (!httpStatus.isValid() || httpStatus.toInt() == 200);
    // Asked first, so an oversized reply gets this message whatever status or error it carries.
    // The limit divides out to 4 in the text.
    if (ReplySizeCap::wasExceeded(reply.get())) {
        status = failed(QStringLiteral("The reply is larger than %1 MB.").arg(MaxModelListBytes / (1024 * 1024)));
    } else if (!httpStatus.isValid() || transferFailed) {
        // Qt ends a request whose transfer timeout has run out with OperationCanceledError, so
        // that code is read as a timeout as well.
        const bool timedOut
            = reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError;
        status = failed(timedOut ? QStringLiteral("The request timed out.") : reply->errorString());
    } else if (httpStatus.toInt() != 200) {
        status = name + QStringLiteral(" returned HTTP ") + QString::number(httpStatus.toInt())
                 + QStringLiteral(". Check the key.");
    } else {
        QJsonParseError parseError;
        const QJsonDocument json = QJsonDocument::fromJson(ReplySizeCap::body(reply.get()), &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            status = failed(QStringLiteral("The reply is not valid JSON (%1 at offset %2).")
                                .arg(parseError.errorString())
                                .arg(parseError.offset));
        } else {
            const QStringList ids = chatModelIds(json, provider);
            if (ids.isEmpty()) {
                // Nothing is written in this case, so an earlier fetched list stays on offer.
                status = QStringLiteral("No models returned for ") + name + u'.';
            } else {
                // The list is saved even when the store is gone; only the signal needs it. The
                // local `key` hides the helper here too.
                defaults.setValue(QString::fromLatin1(kFetchedPrefix) + rawValue(provider), ids);
                if (self)
                    emit self->changed();
                status = QStringLiteral("Loaded %1 ").arg(ids.size()) + name + QStringLiteral(" models.");
            }
        }
    }
    if (self)
        self->setFetching(false);
    co_return status;
}
