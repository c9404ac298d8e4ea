#include "bridges/SSHAgentBridge.h"

#include "bridges/SSHHostStore.h"
#include "bridges/SSHService.h"
#include "project/ProjectFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace {

// How far a request's file time may lag behind the bridge's start and still
// count as new: file systems stamp times from a coarse clock.
constexpr qint64 FileClockSlackMs = 1000;

QString requestPath(const QString &vantleDir)
{
    return QDir(vantleDir).filePath(QString::fromLatin1(SSHAgentBridge::RequestFile));
}

} // namespace

struct SSHAgentBridge::Request
{
    enum class Kind { none, dropped, valid };
    Kind kind = Kind::none;
    QString id;
    QString alias;
    QString command;
};

namespace {

// Takes the request file, if one is there, and deletes it before anything
// acts on it. Runs on a worker.
SSHAgentBridge::Request takeRequest(const QString &vantleDir, const QDateTime &startedAt)
{
    using Request = SSHAgentBridge::Request;
    const QString path = requestPath(vantleDir);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    const std::optional<QByteArray> bytes = ProjectFiles::readRegularFile(path);
    const bool stale = info.lastModified().toUTC() < startedAt.addMSecs(-FileClockSlackMs);
    QFile::remove(path);
    Request dropped;
    dropped.kind = Request::Kind::dropped;
    if (!bytes || stale)
        return dropped;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isObject())
        return dropped;
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue alias = object.value(QLatin1String("alias"));
    if (!id.isString() || !alias.isString() || !SSHAgentBridge::isValidId(id.toString()))
        return dropped;
    Request request;
    request.kind = Request::Kind::valid;
    request.id = id.toString();
    request.alias = alias.toString();
    request.command = object.value(QLatin1String("command")).toString();
    return request;
}

// One write of the whole answer, never through a link: the folder must be a
// real folder, and a link at the answer's name is replaced, not followed.
void writeAnswer(const QString &vantleDir, const QString &id, const QByteArray &bytes)
{
    const QFileInfo folder(QDir::cleanPath(vantleDir));
    if (!folder.isDir() || folder.isSymLink())
        return;
    const QString name = QString::fromLatin1(SSHAgentBridge::AnswerPrefix) + id + QStringLiteral(".json");
    ProjectFiles(folder.path()).write(folder.fileName() + u'/' + name, bytes);
}

} // namespace

SSHAgentBridge::SSHAgentBridge(QString vantleDir, SSHHostStore &store, QDateTime startedAt, QObject *parent)
    : QObject(parent)
    , m_vantleDir(std::move(vantleDir))
    , m_store(store)
    , m_startedAt(std::move(startedAt))
{
}

bool SSHAgentBridge::isValidId(const QString &id)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._-]{1,128}$"));
    return allowed.match(id).hasMatch();
}

QString SSHAgentBridge::listText(const QList<SSHHostConfig> &hosts)
{
    QStringList lines;
    for (const SSHHostConfig &host : hosts) {
        if (host.enabled)
            lines.append(host.alias + QStringLiteral("  (") + host.endpoint() + u')');
    }
    if (lines.isEmpty())
        return QString::fromUtf8(NoHostsText);
    return QStringLiteral("Registered hosts:\n") + lines.join(u'\n');
}

QString SSHAgentBridge::noHostText(const QString &alias)
{
    return QStringLiteral("No enabled host with alias '") + alias
           + QStringLiteral("'. Use alias='list' to see registered hosts.");
}

QString SSHAgentBridge::notPinnedText(const QString &alias)
{
    return QStringLiteral("Host key for '") + alias
           + QStringLiteral("' isn't pinned yet. Ask the user to run Test connection for it in Settings → Remote "
                            "Hosts (SSH).");
}

void SSHAgentBridge::discardWaitingRequest(const QString &vantleDir)
{
    QFile::remove(requestPath(vantleDir));
}

std::function<void()> SSHAgentBridge::startForRun(const QString &vantleDir, SSHHostStore &store)
{
    const QDateTime startedAt = QDateTime::currentDateTimeUtc();
    discardWaitingRequest(vantleDir);
    auto *bridge = new SSHAgentBridge(vantleDir, store, startedAt);
    bridge->moveToThread(store.thread());
    connect(bridge, &SSHAgentBridge::finished, bridge, &QObject::deleteLater);
    std::shared_ptr<std::atomic_bool> cancelled = bridge->m_cancelled;
    QMetaObject::invokeMethod(bridge, &SSHAgentBridge::start, Qt::QueuedConnection);
    return [cancelled] { cancelled->store(true); };
}

void SSHAgentBridge::start()
{
    if (m_running)
        return;
    m_running = true;
    schedulePoll(0);
}

void SSHAgentBridge::cancel()
{
    m_cancelled->store(true);
}

void SSHAgentBridge::schedulePoll(int delayMs)
{
    QTimer::singleShot(delayMs, Qt::PreciseTimer, this, [this] { poll(); });
}

QCoro::Task<> SSHAgentBridge::poll()
{
    if (m_cancelled->load()) {
        m_running = false;
        emit finished();
        co_return;
    }
    QPointer<SSHAgentBridge> self(this);
    QFuture<Request> taking = QtConcurrent::run(&takeRequest, m_vantleDir, m_startedAt);
    co_await qCoro(taking).waitForFinished();
    if (!self)
        co_return;
    const Request request = taking.result();
    if (request.kind == Request::Kind::valid) {
        QCoro::Task<> handling = handle(request);
        co_await std::move(handling);
        if (!self)
            co_return;
    }
    if (request.kind != Request::Kind::none)
        emit requestHandled();
    schedulePoll(PollIntervalMs);
}

QJsonObject SSHAgentBridge::answerFor(const Request &request, const QString &error) const
{
    return QJsonObject{
        {QStringLiteral("id"), request.id}, {QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
}

QCoro::Task<> SSHAgentBridge::handle(Request request)
{
    const QString vantleDir = m_vantleDir;
    QJsonObject answer;
    if (request.alias == QLatin1String(ListAlias)) {
        answer = QJsonObject{{QStringLiteral("id"), request.id},
                             {QStringLiteral("ok"), true},
                             {QStringLiteral("output"), listText(m_store.hosts())}};
    } else if (const std::optional<SSHHostConfig> host = m_store.enabledHost(request.alias); !host) {
        answer = answerFor(request, noHostText(request.alias));
    } else if (host->knownHostKey.isEmpty()) {
        answer = answerFor(request, notPinnedText(request.alias));
    } else {
        QFuture<SSHRunResult> running
            = SSHService::runInBackground(*host, QString(), SSHHostStore::sshSecretAccount(host->id), request.command);
        co_await qCoro(running).waitForFinished();
        const SSHRunResult result = running.result();
        if (result.ok())
            answer = QJsonObject{{QStringLiteral("id"), request.id},
                                 {QStringLiteral("ok"), true},
                                 {QStringLiteral("output"), result.output}};
        else
            answer = answerFor(request, *result.error);
    }
    const QByteArray bytes = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    QFuture<void> writing = QtConcurrent::run(&writeAnswer, vantleDir, request.id, bytes);
    co_await qCoro(writing).waitForFinished();
}
