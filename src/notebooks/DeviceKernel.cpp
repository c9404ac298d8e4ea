/*
 * Turns each kernel request into blocking work on a private thread pool and awaits it, so the
 * caller's thread stays free. A run sends a small Python program over the bridge, feeds what it
 * prints to a MarkedReplyReader and converts the marked JSON reply into a CellResult. The number
 * of the request being served travels through the shared RunState, which is how interrupt finds it
 * from another thread. Installs go through the PackageInstaller instead of the bridge.
 */
#include "notebooks/DeviceKernel.h"

#include "notebooks/MarkedReplyReader.h"
#include "notebooks/PackageInstaller.h"
#include "project/ProjectEnv.h"
#include "project/ProjectRoot.h"
#include "runtime/PythonBridge.h"
#include "runtime/PythonLiteral.h"

#include <QDir>
#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>

namespace {

// Callers wait here for the bridge's turn; blocking, so not Qt's global pool.
QThreadPool &kernelCallerPool()
{
    // The pool is never deleted, because its destructor would wait for threads that may still be
    // blocked on the bridge. Idle threads end after 30 seconds.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(64);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

template<typename Result>
QCoro::Task<Result> offThread(std::function<Result()> work)
{
    QFuture<Result> future = QtConcurrent::run(&kernelCallerPool(), std::move(work));
    co_await qCoro(future).waitForFinished();
    // result() needs a stored result, so a future that finished without one yields a default
    // Result, such as an empty QString.
    co_return future.resultCount() > 0 ? future.result() : Result();
}

// A missing key, a JSON null and a value of another type all give nullopt, which keeps "no value"
// apart from an empty string.
std::optional<QString> stringMember(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

} // namespace

DeviceKernel::DeviceKernel(PythonBridge &bridge, std::shared_ptr<PackageInstaller> installer)
    : m_bridge(bridge)
    , m_installer(std::move(installer))
{
}

QCoro::Task<CellResult> DeviceKernel::run(QString code, QString id)
{
    const QString snippet = runSnippet(code, id, currentProjectRootPath());
    PythonBridge *bridge = &m_bridge;
    // The work holds its own reference to the state and a plain pointer to the bridge, not this.
    // The bridge must therefore outlive any run in flight.
    std::shared_ptr<RunState> state = m_state;
    std::function<CellResult()> work = [bridge, state, snippet] {
        // A reply of megabytes is read here as it arrives, not on the window's thread.
        MarkedReplyReader reader = replyReader();
        // Stored +1 so that 0 means "no request": the bridge counts from 0.
        const std::optional<QString> failure = bridge->run(
            snippet, [state](quint64 request) { state->request = request + 1; }, reader);
        // Cleared as soon as the bridge returns, so an interrupt after the run does not use its
        // number.
        state->request = 0;
        if (failure)
            return CellResult::failure(*failure);
        return readReply(reader);
    };
    // Tasks are made before they are awaited: g++ 12 mishandles temporaries
    // inside a co_await expression.
    QCoro::Task<CellResult> pending = offThread(std::move(work));
    co_return co_await std::move(pending);
}

QCoro::Task<void> DeviceKernel::reset(QString id)
{
    PythonBridge *bridge = &m_bridge;
    const QString snippet = resetSnippet(id);
    std::function<QString()> work = [bridge, snippet] { return bridge->run(snippet); };
    QCoro::Task<QString> pending = offThread(std::move(work));
    // The returned text is dropped: completion says only that the bridge call has ended.
    co_await std::move(pending);
}

QCoro::Task<QString> DeviceKernel::install(QStringList packages, QString id)
{
    Q_UNUSED(id);
    std::shared_ptr<PackageInstaller> installer = m_installer;
    if (!installer)
        co_return QString::fromLatin1(NoInstaller);
    // The names become separate pip arguments: pandas and requests give install, pandas, requests.
    QStringList arguments = packages;
    arguments.prepend(QStringLiteral("install"));
    std::function<QString()> work = [installer, arguments] { return installer->pipCommand(arguments); };
    QCoro::Task<QString> pending = offThread(std::move(work));
    const QString reply = co_await std::move(pending);
    co_return reply;
}

void DeviceKernel::interrupt()
{
    // Undoes the +1 of run: a stored 1 means request 0, and a stored 0 means there is nothing to
    // signal.
    if (const quint64 request = m_state->request.load())
        m_bridge.interruptRequest(request - 1);
}

QString DeviceKernel::runSnippet(const QString &code, const QString &id, const QString &projectRoot)
{
    // The environment variables are set before notebook_kernel.run is called. Both paths are
    // worked out for each run from the project root passed in.
    return QStringList{
        QStringLiteral("import os, notebook_kernel"),
        QStringLiteral("os.environ[\"VANTLE_SITE_PACKAGES\"] = ")
            + PythonLiteral::escaped(sitePackagesPath(projectRoot)),
        QStringLiteral("os.environ[\"VANTLE_NB_LIVE\"] = ") + PythonLiteral::escaped(liveOutputPath(id, projectRoot)),
        QStringLiteral("notebook_kernel.run(%1, %2, %3)")
            .arg(PythonLiteral::base64(id), PythonLiteral::base64(code), PythonLiteral::base64(projectRoot)),
    }
        .join(QLatin1Char('\n'));
}

QString DeviceKernel::resetSnippet(const QString &id)
{
    return QStringLiteral("import notebook_kernel\nnotebook_kernel.reset(%1)").arg(PythonLiteral::base64(id));
}

MarkedReplyReader DeviceKernel::replyReader()
{
    return MarkedReplyReader(QLatin1StringView(ReplyMarker), MaxReplyTextBytes, MaxReplyBytes, MaxReplyBytes);
}

CellResult DeviceKernel::parseReply(const QString &output)
{
    // Uses the same reader and limits as a streamed run, so text already collected is judged by
    // the same rules.
    MarkedReplyReader reader = replyReader();
    reader.append(output.toUtf8());
    return readReply(reader);
}

CellResult DeviceKernel::readReply(MarkedReplyReader &reader)
{
    // The reader is finished before it is questioned. Size is checked first, then whether a reply
    // was found: without one, whatever was printed, such as a traceback, becomes the failure text.
    reader.finish();
    if (reader.replyTooLarge())
        return CellResult::failure(QString::fromLatin1(ReplyTooLarge));
    if (!reader.hasReply()) {
        const QString output = reader.output();
        return CellResult::failure(output.isEmpty() ? QString::fromLatin1(NoReply) : output);
    }
    const QJsonDocument document = QJsonDocument::fromJson(reader.reply());
    if (!document.isObject())
        return CellResult::failure(QString::fromLatin1(UnreadableReply));
    const QJsonObject reply = document.object();
    // Absent stdout or stderr becomes an empty string, while absent value or error stays unset.
    return CellResult{stringMember(reply, "stdout").value_or(QString()),
                      stringMember(reply, "stderr").value_or(QString()), stringMember(reply, "value"),
                      stringMember(reply, "error")};
}

QString DeviceKernel::sitePackagesPath(const QString &projectRoot)
{
    // With no active environment, the root /work/demo gives
    // /work/demo/.venv/lib/python3.12/site-packages.
    const QString environment
        = ProjectEnv::activeVenvName(QUrl::fromLocalFile(projectRoot)).value_or(QStringLiteral(".venv"));
    return projectRoot + u'/' + environment + QStringLiteral("/lib/python3.12/site-packages");
}

QString liveOutputPath(const QString &id)
{
    return liveOutputPath(id, currentProjectRootPath());
}

QString liveOutputPath(const QString &id, const QString &projectRoot)
{
    QString name;
    // Goes by code point, so a character stored as two UTF-16 units is tested whole and yields one
    // underscore at most. The id "cell 1/a" becomes "cell_1_a"; with slashes replaced, an id
    // cannot add a folder to the path.
    for (const char32_t c : id.toUcs4())
        name += QChar::isLetterOrNumber(c) ? QString::fromUcs4(&c, 1) : QStringLiteral("_");
    return projectRoot + QStringLiteral("/.vantle/nb-live-") + name + QStringLiteral(".txt");
}
