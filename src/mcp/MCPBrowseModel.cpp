/*
 * Debounces registry searches, keeps the rows of the newest one and turns a chosen row into an
 * entry for the editor. A search runs through schedule(), the quiet timer, start() and finish(),
 * which decodes the body on a worker thread and brings the result back to show(). A late answer is
 * recognised by the reply pointer during the transfer and by the search counter during decoding.
 * Choosing a row takes a second path: select() fills the editor at once or parks the server until
 * continuePending() or cancelPending().
 */
#include "mcp/MCPBrowseModel.h"

#include "core/OneLineText.h"
#include "core/ReplySizeCap.h"
#include "mcp/MCPRegistry.h"

#include <QFutureWatcher>
#include <QNetworkReply>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int TransferTimeoutMs = 30000;

bool hasRemote(const MCPRegistryServer &server)
{
    // An absent list and an empty one count the same; callers take first() only after this
    // returned true.
    return server.remotes && !server.remotes->isEmpty();
}

bool hasPackage(const MCPRegistryServer &server)
{
    return server.packages && !server.packages->isEmpty();
}

// Registry text inside a sentence: one line, of bounded length.
QString shown(const QString &text)
{
    return OneLineText::shown(text, MCPBrowseModel::ShownChars);
}

// A name the runner takes as one package: no blanks or controls that would
// split it into more arguments, and no leading "-" that would make it an option.
bool isPlainPackageName(const QString &identifier)
{
    if (identifier.isEmpty() || identifier.startsWith(u'-'))
        return false;
    // "@scope/tool" passes, "tool --flag" fails on its blank. The format category covers invisible
    // characters such as a zero-width space, which would not be seen in a message.
    return std::none_of(identifier.cbegin(), identifier.cend(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
}

// An environment line holds one NAME=: a name of letters, digits and "_".
bool isPlainVariableName(const QString &name)
{
    if (name.isEmpty() || name.front().isDigit())
        return false;
    // Compared against ASCII ranges, because QChar's letter test would let in every script. It
    // also means the upper-casing in makeConfig() changes nothing but a to z.
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
}

} // namespace

MCPBrowseModel::MCPBrowseModel(const QUrl &base, QObject *parent)
    : QObject(parent)
    , m_base(base)
{
    // A transfer that stalls this long is aborted by Qt and still emits finished, so finish() runs
    // and the progress flag is cleared.
    m_network.setTransferTimeout(TransferTimeoutMs);
    // Every start() of the running timer begins the wait anew: keys at 0, 100 and 250 ms lead to
    // one request at 550 ms.
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(DebounceMs);
    connect(&m_quiet, &QTimer::timeout, this, &MCPBrowseModel::start);
}

MCPBrowseModel::~MCPBrowseModel()
{
    // Done while all members are still alive, so the reply cannot call finish() on a
    // half-destroyed object.
    abortRunning();
}

void MCPBrowseModel::appear()
{
    // The opening listing waits on the same timer as typing, so text entered within the quiet time
    // replaces it before any request is sent.
    schedule(QString());
}

void MCPBrowseModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit changed();
    schedule(query);
}

void MCPBrowseModel::schedule(const QString &query)
{
    // A newer search supersedes whatever is waiting or under way, or decoding.
    abortRunning();
    // Raised even when no reply was running: a decode on the worker can't be aborted, and the old
    // number is what gets its answer dropped.
    ++m_search;
    m_waitingQuery = query;
    m_quiet.start();
}

void MCPBrowseModel::abortRunning()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    // The pointer is cleared and the signal disconnected before abort(), because abort() emits
    // finished at once and would otherwise enter finish() from here.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void MCPBrowseModel::start()
{
    // The old rows stay in place while loading; only a successful answer replaces them.
    m_loading = true;
    m_error.reset();
    emit changed();
    QNetworkReply *reply = MCPRegistry::search(m_network, m_base, m_waitingQuery, PageSize);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void MCPBrowseModel::finish(QNetworkReply *reply)
{
    reply->deleteLater();
    // The reply is already marked for deletion above, so a superseded one is freed as well.
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    if (const auto failed = MCPRegistry::failure(reply)) {
        show({{}, *failed});
        return;
    }
    // An answer may run to megabytes: it is decoded on a worker, and only
    // the newest search's reaches the rows.
    const quint64 search = m_search;
    // Owned by the model: if the model goes first, the watcher goes with it and the lambda below
    // never runs.
    auto *decoding = new QFutureWatcher<MCPRegistry::Result>(this);
    connect(decoding, &QFutureWatcher<MCPRegistry::Result>::finished, this, [this, decoding, search] {
        decoding->deleteLater();
        // If search 4 is being decoded when a key press schedules search 5, the numbers differ and
        // the rows are left alone.
        if (search == m_search && decoding->future().resultCount() > 0)
            show(decoding->result());
    });
    // The body is taken here, on the reply's own thread, before the worker starts. The worker
    // holds just that copy and touches neither the reply nor the model.
    decoding->setFuture(
        QtConcurrent::run([body = ReplySizeCap::body(reply)] { return MCPRegistry::decode(body, PageSize); }));
}

void MCPBrowseModel::show(const MCPRegistry::Result &result)
{
    // A failure keeps the rows of the last good search. The detailed reason serves only to make
    // ok() false; the user sees the general text.
    if (result.ok())
        m_results = result.servers;
    else
        m_error = tr(ErrorText);
    m_loading = false;
    emit changed();
}

QString MCPBrowseModel::statusText() const
{
    if (m_loading)
        return {};
    if (m_error)
        return *m_error;
    if (m_results.isEmpty() && !m_query.isEmpty())
        return tr("No servers found for \"%1\".").arg(m_query);
    return {};
}

void MCPBrowseModel::select(const MCPRegistryServer &server)
{
    // A refused entry is parked too, so that its reason can be shown. An entry with only packages
    // always carries a warning and never reaches the editor directly.
    if (refusal(server) || !warnings(server).isEmpty()) {
        m_pending = server;
        emit pendingChanged();
        return;
    }
    m_editing = makeConfig(server);
    emit editingChanged();
}

void MCPBrowseModel::cancelPending()
{
    if (!m_pending)
        return;
    m_pending.reset();
    emit pendingChanged();
}

void MCPBrowseModel::continuePending()
{
    if (!m_pending)
        return;
    // Confirming a refused entry just closes the question; no editor entry is made.
    if (refusal(*m_pending)) {
        cancelPending();
        return;
    }
    // The entry is built before the pending server is reset, and both are updated before either
    // signal, so a slot never sees the two set together.
    m_editing = makeConfig(*m_pending);
    m_pending.reset();
    emit editingChanged();
    emit pendingChanged();
}

void MCPBrowseModel::editorClosed()
{
    if (!m_editing)
        return;
    m_editing.reset();
    emit editingChanged();
}

std::optional<QString> MCPBrowseModel::refusal(const MCPRegistryServer &server)
{
    // Only a package is started from what the registry says.
    if (hasRemote(server) || !hasPackage(server))
        return std::nullopt;
    const MCPRegistryServer::Package &package = server.packages->first();
    const QString command = runner(package);
    // runner() passes a hint on unchanged, so "npx " with a blank or a full path to npx is refused
    // here.
    if (!isSupportedRunner(command))
        return tr("This entry asks to be started with \"%1\", which is not one of the runners this program starts "
                  "(npx, uvx or docker). It can't be added from the registry.")
            .arg(shown(command));
    if (!isPlainPackageName(package.identifier))
        return tr("This entry's package name \"%1\" is not a plain package name. It can't be added from the "
                  "registry.")
            .arg(shown(package.identifier));
    // One bad name refuses the whole entry, since each name becomes a line of envText and a line
    // break inside it would add another.
    for (const MCPRegistryServer::EnvVar &variable :
         package.environmentVariables.value_or(QList<MCPRegistryServer::EnvVar>())) {
        if (!isPlainVariableName(variable.name))
            return tr("This entry asks for an environment variable \"%1\" that is not a plain variable name. It "
                      "can't be added from the registry.")
                .arg(shown(variable.name));
    }
    return std::nullopt;
}

QStringList MCPBrowseModel::warnings(const MCPRegistryServer &server)
{
    // What "Continue" builds decides the warning: the first remote when there
    // is one, else the first package's command.
    QStringList texts;
    if (hasRemote(server)) {
        // Tests for https rather than against http, so an address with another scheme or none is
        // warned about too.
        if (!server.remotes->first().url.toLower().startsWith(QLatin1String("https://")))
            texts << tr("This server uses plain HTTP, not HTTPS — any token you enter would be sent unencrypted "
                        "over the network.");
    } else if (hasPackage(server)) {
        const MCPRegistryServer::Package &package = server.packages->first();
        // The three values go into one arg() call, which replaces all markers in a single pass.
        // With chained calls, a "%2" inside registry text would be filled in as well.
        texts << QStringLiteral("This will run \"%1 %2\" on your connected computer the first time it's enabled — "
                                "that downloads and executes code from %3. Only continue if you trust the publisher.")
                     .arg(shown(runner(package)), shown(package.identifier), shown(package.registryType));
    }
    if (server.registryStatus == QLatin1String("deprecated"))
        texts << tr("This entry is marked DEPRECATED in the registry — it may be unmaintained or replaced by a "
                    "newer one.");
    return texts;
}

MCPServerConfig MCPBrowseModel::makeConfig(const MCPRegistryServer &server)
{
    MCPServerConfig config = MCPServerConfig::newServer();
    config.alias = aliasFor(server.displayName());
    config.enabled = true;
    config.hasToken = false;
    // Also the transport of an entry with neither remote nor package, which reaches the editor
    // with no address from the registry.
    config.transport = QString::fromLatin1(MCPServerConfig::HttpTransport);
    if (hasRemote(server)) {
        config.url = server.remotes->first().url;
    } else if (hasPackage(server)) {
        const MCPRegistryServer::Package &package = server.packages->first();
        config.transport = QString::fromLatin1(MCPServerConfig::StdioTransport);
        // Checked again here, so no caller can get a refused command into an entry by skipping
        // refusal().
        if (refusal(server))
            return config;
        config.command = runner(package);
        // "-y" answers the install question of npx. With type "npm", name "@a/b" and no hint, the
        // command is "npx" and the arguments are "-y @a/b".
        config.argsText = package.registryType == QLatin1String("npm") ? QStringLiteral("-y ") + package.identifier
                                                                       : package.identifier;
        // Each variable gives a line such as "API_KEY=", with the value left for the user to fill
        // in.
        QStringList lines;
        for (const MCPRegistryServer::EnvVar &variable :
             package.environmentVariables.value_or(QList<MCPRegistryServer::EnvVar>()))
            lines << variable.name.toUpper() + u'=';
        config.envText = lines.join(u'\n');
    }
    return config;
}

QString MCPBrowseModel::aliasFor(const QString &displayName)
{
    QString alias;
    // True while the last character added is a "-". "My  Server (Beta)!" becomes "my-server-beta-"
    // in the loop and "my-server-beta" after the trimming; a name without letters or digits ends
    // up empty.
    bool dash = false;
    // By code point, so letters outside the basic plane stay letters.
    for (const char32_t c : displayName.toLower().toUcs4()) {
        if (QChar::isLetterOrNumber(c)) {
            alias += QString::fromUcs4(&c, 1);
            dash = false;
        } else if (!dash) {
            alias += u'-';
            dash = true;
        }
    }
    while (alias.startsWith(u'-'))
        alias.remove(0, 1);
    while (alias.endsWith(u'-'))
        alias.chop(1);
    return alias;
}

QString MCPBrowseModel::runner(const MCPRegistryServer::Package &package)
{
    // A hint wins even when empty, and an empty command then fails isSupportedRunner().
    if (package.runtimeHint)
        return *package.runtimeHint;
    return package.registryType == QLatin1String("npm") ? QStringLiteral("npx") : QStringLiteral("uvx");
}

bool MCPBrowseModel::isSupportedRunner(const QString &command)
{
    return std::any_of(std::cbegin(Runners), std::cend(Runners),
                       [&](const char *known) { return command == QLatin1String(known); });
}

QUrl MCPBrowseModel::sourceURL(const MCPRegistryServer::Repository &repository)
{
    const QUrl url(repository.url, QUrl::StrictMode);
    // The fallback has no host, so mayOpen() turns it down.
    return url.isValid() ? url : QUrl(QStringLiteral("https://"));
}

bool MCPBrowseModel::mayOpen(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}
