/*
 * Looks up model prices in two layers, a downloaded overlay over a fixed table, and keeps a
 * downloaded harness file beside them. A refresh downloads a body on a worker thread, checks it,
 * swaps it into the shared state under a lock and then writes the raw body to the settings, from
 * where the first use after a restart reads it back. Lookups take a shared pointer to the current
 * overlay and search it without the lock. A failed download or refused body changes neither memory
 * nor settings. The test hooks reset the shared state, the time-out or the host.
 */
#include "accounts/Pricing.h"

#include "config/SettingsTable.h"
#include "core/AppLog.h"
#include "core/ReplySizeCap.h"
#include "secrets/SecretTransport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

namespace Pricing {
namespace {

using TablePtr = std::shared_ptr<const Table>;

// The overlay and the harness, each read from the defaults on first use and
// afterwards only replaced whole. The lock guards the pointers, never the
// values they point at, which never change once published.
struct RemoteState
{
    QMutex mutex;
    TablePtr overlay;
    // Separates "not read yet" from "read, and nothing stored", which an empty `harness` alone
    // cannot do.
    bool harnessLoaded = false;
    std::optional<QByteArray> harness;
};

// A function-local static is built on first call, and C++ makes that safe when several threads
// arrive at once.
RemoteState &state()
{
    static RemoteState shared;
    return shared;
}

// Atomic because a test may set it on one thread while a worker reads it in download().
std::atomic<int> requestTimeoutMs{RequestTimeoutMs};

QUrl &pinnedHost()
{
    static QUrl host;
    return host;
}

QMutex &pinnedHostMutex()
{
    static QMutex mutex;
    return mutex;
}

// Hands out shared ownership of the current overlay, so a caller can go on iterating after a
// refresh has published another. The first read happens under the lock, so threads that arrive
// together load it once. With nothing stored the pointer still holds an empty table, so the
// settings are not read again on the next call.
TablePtr overlaySnapshot()
{
    RemoteState &s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.overlay)
        s.overlay = std::make_shared<const Table>(loadRemote());
    return s.overlay;
}

// The longest row id that the requested id begins with or that begins with
// it; ties go to the greater id, so the answer never depends on hash order.
std::optional<ModelPrice> prefixMatch(const Table &table, const QString &modelID)
{
    // With the built-in rows, "claude-opus-4" is the beginning of the 4-6, 4-7 and 4-8 rows. Their
    // ids are equally long, so the greatest, "claude-opus-4-8", wins. "gpt-5.4-mini-x" begins with
    // both "gpt-5.4" and "gpt-5.4-mini", and the longer row wins.
    const ModelPrice *best = nullptr;
    QString bestID;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const QString &rowID = it.key();
        // Every string begins with the empty string, so a row with an empty id would match any
        // request.
        if (rowID.isEmpty() || !(modelID.startsWith(rowID) || rowID.startsWith(modelID)))
            continue;
        if (!best || rowID.size() > bestID.size() || (rowID.size() == bestID.size() && rowID > bestID)) {
            best = &it.value();
            bestID = rowID;
        }
    }
    return best ? std::optional<ModelPrice>(*best) : std::nullopt;
}

// A price member: a finite, non-negative JSON number.
std::optional<double> priceValue(const QJsonValue &value)
{
    // An absent member arrives as an undefined value and fails here too, which makes "in" and
    // "out" mandatory in decodeRow(). A number written as a string, such as "3", is refused, not
    // converted.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < 0)
        return std::nullopt;
    return number;
}

// One row of a price file; none when the row refuses the whole file.
std::optional<ModelPrice> decodeRow(const QJsonValue &rowValue)
{
    if (!rowValue.isObject())
        return std::nullopt;
    const QJsonObject row = rowValue.toObject();
    const auto input = priceValue(row.value(QLatin1String("in")));
    const auto output = priceValue(row.value(QLatin1String("out")));
    if (!input || !output)
        return std::nullopt;
    // "cache_read" and "context" are optional: absent or null leaves the 0 and the empty context
    // set here. A member that is present but malformed refuses the row.
    ModelPrice price{*input, *output, 0, std::nullopt};
    const QJsonValue cacheRead = row.value(QLatin1String("cache_read"));
    if (!cacheRead.isUndefined() && !cacheRead.isNull()) {
        const auto value = priceValue(cacheRead);
        if (!value)
            return std::nullopt;
        price.cacheRead = *value;
    }
    const QJsonValue context = row.value(QLatin1String("context"));
    if (!context.isUndefined() && !context.isNull()) {
        // Anything but a number becomes -1 and so fails the same test as a negative size. 128000
        // passes, 128000.5 fails the floor comparison, and the upper bound keeps the conversion to
        // int in range.
        const double value = context.isDouble() ? context.toDouble() : -1;
        if (value < 0 || value > std::numeric_limits<int>::max() || std::floor(value) != value)
            return std::nullopt;
        price.context = int(value);
    }
    return price;
}

// Keeps a path the host address already has: a base path of "/files/" loses its slash and gives
// "/files" followed by `path`, which must therefore begin with a slash itself.
QUrl fileURL(const char *path)
{
    QUrl url = downloadHost();
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + QString::fromLatin1(path));
    return url;
}

// GETs the file from the origin, ignoring any cached copy; the body only for
// a reply of exactly 200 within `maxBytes`. A larger answer is cut off as it
// comes and logged as `what`. Blocks on a local event loop: worker threads
// only.
std::optional<QByteArray> download(const QUrl &url, qint64 maxBytes, const QString &what)
{
    if (!SecretTransport::mayCarrySecret(url))
        return std::nullopt;
    // Declared before the reply so that it outlives it; a manager deletes the replies it still
    // owns when it is destroyed.
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // When the transfer stalls this long Qt aborts the reply, which still emits finished and so
    // ends the wait below.
    request.setTransferTimeout(requestTimeoutMs.load());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Under this policy Qt holds a redirect until redirectAllowed is emitted, so the handler below
    // has to answer each one, by allowing or aborting it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    ReplySizeCap::apply(reply.get(), maxBytes);
    // A redirect is followed only to an address the request itself could use.
    QObject::connect(reply.get(), &QNetworkReply::redirected, reply.get(), [reply = reply.get()](const QUrl &target) {
        if (SecretTransport::mayCarrySecret(target))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit the signal again, and the loop would then
    // wait for ever.
    if (!reply->isFinished())
        loop.exec();
    std::optional<QByteArray> body;
    // The cap is tested first so that a cut-off answer gets its log line; other failures just
    // leave `body` empty. Exactly 200 is asked for because Qt also reports no error for other
    // successes, such as 204 with no content.
    if (ReplySizeCap::wasExceeded(reply.get()))
        appLog(ReplySizeCap::exceededText(what, maxBytes) + QStringLiteral(" The stored copy stays in use."));
    else if (reply->error() == QNetworkReply::NoError
             && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
        body = ReplySizeCap::body(reply.get());
    reply.reset();
    return body;
}

// The download's helpers end with it: a worker thread has no event loop of
// its own to run their late clean-up afterwards.
std::optional<QByteArray> downloadOnThisThread(const QUrl &url, qint64 maxBytes, const QString &what)
{
    auto body = download(url, maxBytes, what);
    // The null receiver means every object of the current thread with a deferred deletion pending,
    // not just those of this download. Call it only where none of them is still needed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return body;
}

} // namespace

// The pinned host is copied out under its lock. The inner scope releases that lock before the
// settings are read.
QUrl downloadHost()
{
    {
        QMutexLocker lock(&pinnedHostMutex());
        if (pinnedHost().isValid())
            return pinnedHost();
    }
    return QUrl(SettingsTable::downloadHost.value());
}

// Built once and never changed afterwards, so the reference can be read on any thread without a
// lock. The numbers in a row are input, output and cache read; the closing braces leave the
// context size unset.
const Table &builtIn()
{
    static const Table table{
        {QStringLiteral("claude-fable-5"), {10, 50, 1, {}}},
        {QStringLiteral("claude-opus-4-8"), {5, 25, 0.5, {}}},
        {QStringLiteral("claude-opus-4-7"), {5, 25, 0.5, {}}},
        {QStringLiteral("claude-opus-4-6"), {5, 25, 0.5, {}}},
        {QStringLiteral("claude-sonnet-4-6"), {3, 15, 0.3, {}}},
        {QStringLiteral("claude-haiku-4-5-20251001"), {1, 5, 0.1, {}}},
        {QStringLiteral("gpt-6-astra"), {10, 50, 1, {}}},
        {QStringLiteral("gpt-5.6-sol"), {4, 20, 0.4, {}}},
        {QStringLiteral("gpt-5.6-terra"), {2, 12, 0.2, {}}},
        {QStringLiteral("gpt-5.6-luna"), {0.2, 1.2, 0.02, {}}},
        {QStringLiteral("gpt-5.5"), {5, 30, 0.5, {}}},
        {QStringLiteral("gpt-5.4"), {2.5, 15, 0.25, {}}},
        {QStringLiteral("gpt-5.4-mini"), {0.75, 4.5, 0.075, {}}},
        {QStringLiteral("gpt-5.4-nano"), {0.2, 1.25, 0.02, {}}},
        {QStringLiteral("gpt-4.1-nano"), {0.1, 0.4, 0.01, {}}},
        {QStringLiteral("gpt-4o-mini"), {0.15, 0.6, 0.015, {}}},
        {QStringLiteral("grok-4.3"), {1.25, 2.5, 0.2, {}}},
        {QStringLiteral("grok-4-fast-non-reasoning"), {0.2, 0.5, 0.05, {}}},
        {QStringLiteral("grok-4-fast-reasoning"), {0.2, 0.5, 0.05, {}}},
        {QStringLiteral("grok-code-fast-1"), {1, 2, 0.1, {}}},
        {QStringLiteral("grok-3"), {2, 10, 0.2, {}}},
        {QStringLiteral("grok-3-mini"), {0.3, 0.5, 0.03, {}}},
        {QStringLiteral("gemini-2.5-pro"), {1.25, 10, 0.31, {}}},
        {QStringLiteral("gemini-2.5-flash"), {0.3, 2.5, 0.075, {}}},
        {QStringLiteral("gemini-2.0-flash"), {0.1, 0.4, 0.025, {}}},
        {QStringLiteral("gemini-2.0-flash-lite"), {0.075, 0.3, 0.01, {}}},
        {QStringLiteral("gemini-1.5-pro"), {1.25, 5, 0.31, {}}},
        // These two charge the input price again for cache reads.
        {QStringLiteral("llama-3.3-70b-versatile"), {0.59, 0.79, 0.59, {}}},
        {QStringLiteral("llama-3.1-8b-instant"), {0.05, 0.08, 0.05, {}}},
        {QStringLiteral("microsoft/phi-4"), {0, 0, 0, {}}},
        {QStringLiteral("microsoft/phi-4-reasoning"), {0, 0, 0, {}}},
        {QStringLiteral("microsoft/phi-4-mini-instruct"), {0, 0, 0, {}}},
        {QStringLiteral("microsoft/phi-4-mini-reasoning"), {0, 0, 0, {}}},
        {QStringLiteral("microsoft/phi-4-multimodal-instruct"), {0, 0, 0, {}}},
        {QStringLiteral("Phi-3.5-mini-instruct"), {0, 0, 0, {}}},
        {QStringLiteral("Phi-4"), {0, 0, 0, {}}},
        {QStringLiteral("MAI-DS-R1"), {0, 0, 0, {}}},
        {QStringLiteral("deepseek-chat"), {0.28, 0.42, 0.028, {}}},
        {QStringLiteral("deepseek-reasoner"), {0.28, 0.42, 0.028, {}}},
        {QStringLiteral("kimi-k2"), {0.6, 2.5, 0.15, {}}},
        {QStringLiteral("moonshot-v1-128k"), {2, 5, 0.2, {}}},
        {QStringLiteral("moonshot-v1-32k"), {1, 3, 0.1, {}}},
        {QStringLiteral("ibm/granite-3-8b-instruct"), {0.2, 0.2, 0.02, {}}},
        {QStringLiteral("ibm/granite-3-2b-instruct"), {0.1, 0.1, 0.01, {}}},
    };
    return table;
}

// Both exact lookups come before any prefix search. If the overlay has only "gpt-5.4", a request
// for "gpt-5.4-mini" still gets its own built-in row. An unknown "gpt-5.4-mini-x" gets the
// overlay's "gpt-5.4", although the built-in table has a longer match.
std::optional<ModelPrice> price(const QString &modelID)
{
    if (modelID.isEmpty())
        return std::nullopt;
    // Holding the pointer keeps the table alive, and the iterators into it valid, while another
    // thread publishes a new one.
    const TablePtr overlay = overlaySnapshot();
    if (const auto it = overlay->constFind(modelID); it != overlay->cend())
        return *it;
    if (const auto it = builtIn().constFind(modelID); it != builtIn().cend())
        return *it;
    if (auto found = prefixMatch(*overlay, modelID))
        return found;
    return prefixMatch(builtIn(), modelID);
}

QString agentPriceTableJSON()
{
    const auto rowObject = [](const ModelPrice &price) {
        QJsonObject row{{QStringLiteral("in"), price.input},
                        {QStringLiteral("out"), price.output},
                        {QStringLiteral("cache_read"), price.cacheRead}};
        // An unknown context size is left out of the row, not written as null or 0.
        if (price.context)
            row.insert(QStringLiteral("context"), *price.context);
        return row;
    };
    QJsonObject merged;
    for (auto it = builtIn().cbegin(); it != builtIn().cend(); ++it)
        merged.insert(it.key(), rowObject(it.value()));
    // Must follow the built-in rows: inserting an id again replaces the whole row, so the later
    // layer wins.
    const TablePtr overlay = overlaySnapshot();
    for (auto it = overlay->cbegin(); it != overlay->cend(); ++it)
        merged.insert(it.key(), rowObject(it.value()));
    const QByteArray json = QJsonDocument(merged).toJson(QJsonDocument::Compact);
    if (json.isEmpty())
        return {};
    return QString::fromLatin1(json.toBase64());
}

// The settings are read at most once until a reset, and finding nothing stored is remembered as
// well.
std::optional<QByteArray> remoteHarness()
{
    RemoteState &s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.harnessLoaded) {
        s.harness = SettingsTable::remoteHarness.stored();
        s.harnessLoaded = true;
    }
    return s.harness;
}

QString remoteHarnessBase64()
{
    const auto harness = remoteHarness();
    return harness ? QString::fromLatin1(harness->toBase64()) : QString();
}

// One refused row drops the whole file, so a table never holds just part of what was sent. An
// empty "models" object is no error and gives an empty table, which refreshRemotePrices() has to
// tell apart itself.
std::optional<Table> decodeRemoteFile(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue models = document.object().value(QLatin1String("models"));
    if (!models.isObject())
        return std::nullopt;
    Table table;
    const QJsonObject rows = models.toObject();
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
        const auto row = decodeRow(it.value());
        if (!row)
            return std::nullopt;
        table.insert(it.key(), *row);
    }
    return table;
}

// Runs while overlaySnapshot() holds the state lock. That mutex is not recursive, so nothing
// called from here may take it again.
Table loadRemote()
{
    const auto stored = SettingsTable::remotePrices.stored();
    if (!stored)
        return {};
    return decodeRemoteFile(*stored).value_or(Table{});
}

// Downloading and decoding happen before the lock is taken, so readers wait only for the pointer
// swap. The body is stored as received and goes through the same decoder when loadRemote() reads
// it back.
void refreshRemotePrices()
{
    const auto body
        = downloadOnThisThread(priceURL(), MaxPriceFileBytes, QStringLiteral("The price file from the download host"));
    if (!body)
        return;
    auto table = decodeRemoteFile(*body);
    // A file with no rows never clears an overlay.
    if (!table || table->isEmpty())
        return;
    {
        RemoteState &s = state();
        QMutexLocker lock(&s.mutex);
        s.overlay = std::make_shared<const Table>(std::move(*table));
    }
    SettingsTable::remotePrices.write(*body);
}

void refreshRemoteHarness()
{
    const auto body = downloadOnThisThread(harnessURL(), MaxHarnessFileBytes,
                                           QStringLiteral("The agent-harness file from the download host"));
    // Only the outer shape is tested: a body that does not parse or is not a JSON object is
    // dropped, and the members are left to the reader.
    if (!body || !QJsonDocument::fromJson(*body).isObject())
        return;
    {
        RemoteState &s = state();
        QMutexLocker lock(&s.mutex);
        s.harness = *body;
        // Without this the next remoteHarness() would read the settings and could replace the new
        // body with the older stored one, as the write comes only after the lock is released.
        s.harnessLoaded = true;
    }
    SettingsTable::remoteHarness.write(*body);
}

QUrl priceURL()
{
    return fileURL(PricePath);
}

QUrl harnessURL()
{
    return fileURL(HarnessPath);
}

// The pinned host and the time-out are kept outside this state and survive the reset.
void reloadForTesting()
{
    RemoteState &s = state();
    QMutexLocker lock(&s.mutex);
    s.overlay.reset();
    s.harness.reset();
    s.harnessLoaded = false;
}

void setRequestTimeoutForTesting(int ms)
{
    // Zero or a negative value restores the normal time-out.
    requestTimeoutMs = ms > 0 ? ms : RequestTimeoutMs;
}

// An invalid address, such as a default-constructed QUrl, removes the pin, because downloadHost()
// uses it only while it is valid.
void setDownloadHostForTesting(const QUrl &host)
{
    QMutexLocker lock(&pinnedHostMutex());
    pinnedHost() = host;
}

} // namespace Pricing
