#include "platform/SecretServiceKeychain.h"

// glib's headers use "signals" as a field name; Qt's keyword macro must not see them.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

const SecretSchema *schema()
{
    static const SecretSchema made = {
        SecretServiceKeychain::SchemaName,
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &made;
}

// One asynchronous call: the waiting caller and the completion callback share it,
// so a callback that arrives after the caller gave up touches nothing freed.
template<typename Result>
struct Pending
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    Result result{};
    GCancellable *cancellable = g_cancellable_new();

    ~Pending() { g_object_unref(cancellable); }

    void complete(Result value)
    {
        {
            std::lock_guard lock(mutex);
            result = std::move(value);
            done = true;
        }
        finished.notify_all();
    }
};

template<typename Result>
using PendingPtr = std::shared_ptr<Pending<Result>>;

// Holds a reference to the call for the library's callback; freed in the callback.
template<typename Result>
gpointer hold(const PendingPtr<Result> &pending)
{
    return new PendingPtr<Result>(pending);
}

template<typename Result>
PendingPtr<Result> release(gpointer data)
{
    auto *held = static_cast<PendingPtr<Result> *>(data);
    PendingPtr<Result> pending = *held;
    delete held;
    return pending;
}

// The service a call finished on: none when it went to the desktop's own.
SecretService *asService(GObject *source)
{
    return source ? SECRET_SERVICE(source) : nullptr;
}

GHashTable *attributesFor(const QByteArray &service, const QByteArray *account)
{
    GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char *>("service"), const_cast<char *>(service.constData()));
    if (account)
        g_hash_table_insert(attributes, const_cast<char *>("account"), const_cast<char *>(account->constData()));
    return attributes;
}

} // namespace

// A Secret Service proxy for a bus name of the caller's choosing: the library
// takes the name only from its environment, when a proxy is made, so this
// kind sets its own name as it is made (on the thread that makes it).
extern "C" {
struct NamedSecretService
{
    SecretService parent;
};
struct NamedSecretServiceClass
{
    SecretServiceClass parentClass;
};
G_DEFINE_TYPE(NamedSecretService, named_secret_service, SECRET_TYPE_SERVICE)
}

namespace {

thread_local const char *namedServiceBusName = nullptr;

GObject *namedServiceConstructor(GType type, guint count, GObjectConstructParam *params)
{
    GObject *made = G_OBJECT_CLASS(named_secret_service_parent_class)->constructor(type, count, params);
    g_object_set(made, "g-name", namedServiceBusName, nullptr);
    return made;
}

SecretService *openNamedService(const QByteArray &busName)
{
    namedServiceBusName = busName.constData();
    GError *error = nullptr;
    SecretService *opened = secret_service_open_sync(named_secret_service_get_type(), nullptr, SECRET_SERVICE_NONE,
                                                     nullptr, &error);
    g_clear_error(&error);
    namedServiceBusName = nullptr;
    return opened;
}

} // namespace

static void named_secret_service_init(NamedSecretService *) {}

static void named_secret_service_class_init(NamedSecretServiceClass *type)
{
    G_OBJECT_CLASS(type)->constructor = namedServiceConstructor;
}

struct SecretServiceKeychain::Worker
{
    QByteArray service;
    std::chrono::milliseconds timeout;
    QByteArray busName;
    // The service of `busName`, opened on the worker thread; null for the
    // desktop's own, which the library finds by itself.
    SecretService *secretService = nullptr;
    bool serviceMissing = false;
    GMainContext *context = g_main_context_new();
    GMainLoop *loop = g_main_loop_new(context, FALSE);
    std::thread thread;
    std::mutex stateMutex;
    std::chrono::steady_clock::time_point unreachableUntil{};

    Worker(QByteArray serviceName, std::chrono::milliseconds limit, QByteArray bus)
        : service(std::move(serviceName))
        , timeout(limit)
        , busName(std::move(bus))
    {
        thread = std::thread([this] {
            // Callbacks of calls started on this thread come back to this context.
            g_main_context_push_thread_default(context);
            if (!busName.isEmpty()) {
                secretService = openNamedService(busName);
                serviceMissing = !secretService;
            }
            g_main_loop_run(loop);
            if (secretService)
                g_object_unref(secretService);
            g_main_context_pop_thread_default(context);
        });
    }

    ~Worker()
    {
        // Quit from inside the loop: a quit that came before the thread started
        // running it would be lost, and the join would wait for ever.
        g_main_context_invoke(
            context,
            [](gpointer data) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop *>(data));
                return G_SOURCE_REMOVE;
            },
            loop);
        thread.join();
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    // Starts `begin` on the worker thread and waits for its result, at most
    // `timeout`; none when the service did not answer or still counts as unreachable.
    template<typename Result>
    std::optional<Result> run(std::function<void(const PendingPtr<Result> &)> begin)
    {
        {
            std::lock_guard lock(stateMutex);
            if (std::chrono::steady_clock::now() < unreachableUntil)
                return std::nullopt;
        }
        auto pending = std::make_shared<Pending<Result>>();
        auto *job = new std::function<void()>([this, begin = std::move(begin), pending] {
            // A service asked for by name that was not there: never the desktop's instead.
            if (!serviceMissing)
                begin(pending);
        });
        g_main_context_invoke_full(
            context, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()> *>(data))();
                return G_SOURCE_REMOVE;
            },
            job, [](gpointer data) { delete static_cast<std::function<void()> *>(data); });

        std::unique_lock lock(pending->mutex);
        // A limit of zero takes no answer, not even one that came at once, so
        // that a keychain made to be unanswering is so every time.
        const bool waits = timeout > std::chrono::milliseconds(0);
        if (waits && pending->finished.wait_for(lock, timeout, [&] { return pending->done; }))
            return std::move(pending->result);
        lock.unlock();
        // A prompt or a silent bus: give up, and do not wait on the service again for a while.
        g_cancellable_cancel(pending->cancellable);
        std::lock_guard stateLock(stateMutex);
        unreachableUntil = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        return std::nullopt;
    }
};

SecretServiceKeychain::SecretServiceKeychain(QString service, std::chrono::milliseconds timeout, QString busName)
    : d(std::make_unique<Worker>(service.toUtf8(), timeout, busName.toUtf8()))
{
}

SecretServiceKeychain::~SecretServiceKeychain() = default;

KeychainRead SecretServiceKeychain::read(const QString &account)
{
    const QByteArray name = account.toUtf8();
    using Result = std::optional<QByteArray>;
    const auto result = d->run<Result>([this, name](const PendingPtr<Result> &pending) {
        GHashTable *attributes = attributesFor(d->service, &name);
        secret_service_lookup(
            d->secretService, schema(), attributes, pending->cancellable,
            [](GObject *source, GAsyncResult *async, gpointer data) {
                auto call = release<Result>(data);
                GError *error = nullptr;
                SecretValue *value = secret_service_lookup_finish(asService(source), async, &error);
                g_clear_error(&error); // never logged: the message may name the item
                if (!value) {
                    call->complete(std::nullopt);
                    return;
                }
                gsize length = 0;
                const gchar *bytes = secret_value_get(value, &length);
                QByteArray copy(bytes, qsizetype(length));
                secret_value_unref(value);
                call->complete(std::move(copy));
            },
            hold(pending));
        g_hash_table_unref(attributes);
    });
    if (!result)
        return {KeychainOutcome::Unreachable, {}};
    if (!*result)
        return {KeychainOutcome::NotFound, {}};
    return {KeychainOutcome::Done, **result};
}

bool SecretServiceKeychain::add(const QString &account, const QByteArray &data)
{
    const QByteArray name = account.toUtf8();
    const QByteArray label = QByteArrayLiteral("Vantle Agent: ") + name;
    const auto result = d->run<bool>([this, name, label, data](const PendingPtr<bool> &pending) {
        GHashTable *attributes = attributesFor(d->service, &name);
        SecretValue *value = secret_value_new(data.constData(), gssize(data.size()), "text/plain");
        secret_service_store(
            d->secretService, schema(), attributes, SECRET_COLLECTION_DEFAULT, label.constData(), value,
            pending->cancellable,
            [](GObject *source, GAsyncResult *async, gpointer userData) {
                auto call = release<bool>(userData);
                GError *error = nullptr;
                const bool stored = secret_service_store_finish(asService(source), async, &error);
                g_clear_error(&error);
                call->complete(stored);
            },
            hold(pending));
        secret_value_unref(value);
        g_hash_table_unref(attributes);
    });
    return result.value_or(false);
}

KeychainOutcome SecretServiceKeychain::remove(const QString &account)
{
    const QByteArray name = account.toUtf8();
    const auto result = d->run<bool>([this, name](const PendingPtr<bool> &pending) {
        GHashTable *attributes = attributesFor(d->service, &name);
        secret_service_clear(
            d->secretService, schema(), attributes, pending->cancellable,
            [](GObject *source, GAsyncResult *async, gpointer data) {
                auto call = release<bool>(data);
                GError *error = nullptr;
                const bool removed = secret_service_clear_finish(asService(source), async, &error);
                g_clear_error(&error);
                call->complete(removed);
            },
            hold(pending));
        g_hash_table_unref(attributes);
    });
    if (!result)
        return KeychainOutcome::Unreachable;
    return *result ? KeychainOutcome::Done : KeychainOutcome::NotFound;
}

QStringList SecretServiceKeychain::accounts()
{
    const auto result = d->run<QStringList>([this](const PendingPtr<QStringList> &pending) {
        GHashTable *attributes = attributesFor(d->service, nullptr);
        secret_service_search(
            d->secretService, schema(), attributes, SECRET_SEARCH_ALL, pending->cancellable,
            [](GObject *source, GAsyncResult *async, gpointer data) {
                auto call = release<QStringList>(data);
                GError *error = nullptr;
                GList *items = secret_service_search_finish(asService(source), async, &error);
                g_clear_error(&error);
                QStringList names;
                for (GList *it = items; it; it = it->next) {
                    GHashTable *found = secret_item_get_attributes(SECRET_ITEM(it->data));
                    if (const auto *account = static_cast<const char *>(g_hash_table_lookup(found, "account")))
                        names.append(QString::fromUtf8(account));
                    g_hash_table_unref(found);
                }
                g_list_free_full(items, g_object_unref);
                call->complete(std::move(names));
            },
            hold(pending));
        g_hash_table_unref(attributes);
    });
    return result.value_or(QStringList());
}
