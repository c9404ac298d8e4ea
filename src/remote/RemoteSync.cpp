/*
 * Keeps the local project and the laptop's files in step by repeating passes from one coroutine
 * loop: a pass sends local files with a newer date, then fetches laptop files with a newer date,
 * then rests. Two books of dates, one for local files and one for the laptop's, decide what counts
 * as new, and both directions update them so that a transferred file does not travel straight
 * back. Scanning, reading, decoding and writing run on workers, while the books, counters and
 * signals are touched between those waits. Each start and stop takes a new generation number, by
 * which a loop of an earlier run finds out that it must end.
 */
#include "remote/RemoteSync.h"

#include "config/RelaySession.h"
#include "console/LaptopFileTransfer.h"
#include "core/AssignIfChanged.h"
#include "project/ProjectListing.h"
#include "project/ProjectRoot.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFuture>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <vector>

namespace {

// What a file whose date cannot be read counts as: sent once, then unchanged.
QDateTime distantPast()
{
    // A real date is later than this one, so a file whose date becomes readable afterwards is sent
    // again.
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

// Either `arguments` is set or the file could not be read and `error` holds the reason; pushOne
// tests `arguments` alone.
struct PreparedWrite
{
    std::optional<QJsonObject> arguments;
    QString error;
};

// Worker thread: the file's bytes as "write" arguments.
PreparedWrite prepareWrite(const QString &path, const QString &relative)
{
    PreparedWrite prepared;
    if (const std::optional<QByteArray> bytes = LaptopFileTransfer::readForSending(path, &prepared.error))
        prepared.arguments = LaptopFileTransfer::writeArguments(relative, *bytes);
    return prepared;
}

QJsonObject mirrorReadArguments(const QString &relative)
{
    return QJsonObject{{u"path"_qs, relative}, {u"b64"_qs, true}};
}

// One entry per fetched outcome at the same index, failed fetches included. `modified` stays
// invalid unless the write succeeded.
struct LocalWrite
{
    std::optional<QString> error;
    QDateTime modified;
};

} // namespace

RemoteSync::RemoteSync(QObject *parent)
    : QObject(parent)
{
    // As a child, the timer follows this object when it is moved to another thread; a member
    // without a parent would stay behind.
    m_rest.setParent(this);
    m_rest.setSingleShot(true);
    connect(&m_rest, &QTimer::timeout, this, &RemoteSync::endRest);
}

void RemoteSync::start()
{
    // On the object's own thread the start takes effect before this returns. From another thread
    // it is queued, so a start followed by a stop still runs in that order, but later.
    if (QThread::currentThread() == thread())
        startHere();
    else
        QMetaObject::invokeMethod(this, &RemoteSync::startHere, Qt::QueuedConnection);
}

void RemoteSync::stop()
{
    if (QThread::currentThread() == thread())
        stopHere();
    else
        QMetaObject::invokeMethod(this, &RemoteSync::stopHere, Qt::QueuedConnection);
}

void RemoteSync::startHere()
{
    if (m_running)
        return;
    m_running = true;
    emit runningChanged(true);
    // A restart sends and fetches everything once.
    m_lastModified.clear();
    m_lastRemoteModified.clear();
    ++m_generation;
    // One abort object per run: a stop ends the requests of its own run and cannot touch those of
    // the next.
    m_abort = new RequestAbort(this);
    // The task of an earlier run is replaced here while its coroutine may still be waiting for an
    // answer, which is why m_activeLoops is a count and not a flag.
    m_loop.emplace(runLoop(m_generation, m_abort));
}

void RemoteSync::stopHere()
{
    // Must come before endRest(), which resumes a resting loop inside this very call; with the old
    // number the loop would begin another pass.
    ++m_generation;
    const bool wasRunning = m_running.exchange(false);
    if (wasRunning)
        emit runningChanged(false);
    if (m_abort)
        m_abort->abort();
    m_rest.stop();
    endRest();
}

// Call on the object's own thread and do not use the object afterwards. A resting loop ends inside
// stopHere(), so the object can go at once; a loop waiting for an answer deletes it when it
// finishes. m_retired is set after stopHere() so that a loop ending in there does not schedule a
// second deletion.
void RemoteSync::retire()
{
    stopHere();
    m_retired = true;
    if (isIdle())
        delete this;
}

void RemoteSync::endRest()
{
    // The handle is taken out before resuming, because the loop may reach its next rest before
    // resume() returns. A second call finds nothing and does nothing.
    if (std::coroutine_handle<> loop = std::exchange(m_resting, {}))
        loop.resume();
}

QCoro::Task<> RemoteSync::runLoop(int generation, QPointer<RequestAbort> abort)
{
    ++m_activeLoops;
    while (!cancelled(generation)) {
        // The tokens are read off the window's thread.
        std::optional<RemoteClient> client = co_await RemoteClient::currentLater();
        if (cancelled(generation))
            break;
        // Without a usable connection the loop still rests and asks again, so a laptop set up
        // later is picked up without a restart.
        if (!client) {
            setLastError(QString::fromLatin1(NotConnected));
        } else {
            client->setAbort(abort);
            ++m_passCount;
            m_pushedThisPass.clear();
            // After a pass that sent nothing, the laptop's listing is asked
            // for while the project is walked. It serves the pull only when
            // nothing is sent meanwhile either: after a send, the pull needs
            // the dates the laptop gave those files, and asks again.
            const bool prefetch = !m_lastModified.isEmpty() && !m_pushAttempted;
            // Reset only after `prefetch` has read the answer of the previous pass; pushPass sets
            // it again once it knows its candidates.
            m_pushAttempted = false;
            std::optional<QCoro::Task<RemoteClient::TimesReply>> early;
            // The request is sent as soon as the task is created, so it runs alongside the project
            // walk below.
            if (prefetch)
                early.emplace(client->listModificationTimes(u"."_qs));
            QCoro::Task<int> pushing = pushPass(*client, generation);
            const int pushed = co_await std::move(pushing);
            RemoteClient::TimesReply listed;
            // Awaited even when a fresh listing replaces it, so the early request is over before
            // the second one goes out.
            if (early)
                listed = co_await std::move(*early);
            if (!early || m_pushAttempted) {
                QCoro::Task<RemoteClient::TimesReply> listing = client->listModificationTimes(u"."_qs);
                listed = co_await std::move(listing);
            }
            QCoro::Task<int> pulling = pullPass(*client, std::move(listed), generation);
            const int pulled = co_await std::move(pulling);
            if (std::exchange(m_lastPassPushed, pushed) != pushed)
                emit lastPassPushedChanged();
            if (std::exchange(m_lastPassPulled, pulled) != pulled)
                emit lastPassPulledChanged();
            m_lastPassEnded = QDateTime::currentDateTime();
            emit lastPassEndedChanged();
            emit passEnded();
        }
        // A stop during the pass has already called endRest(); resting now would keep this loop
        // alive for a whole interval more.
        if (cancelled(generation))
            break;
        // The timer may start before the loop suspends, since its timeout is delivered only once
        // control is back in the event loop. The interval counts from the end of the pass, not
        // from its beginning.
        m_rest.start(m_interval);
        co_await Rest{this};
    }
    if (abort)
        abort->deleteLater();
    // After a quick stop and start two loops can overlap, so only the last one to end may delete a
    // retired object.
    if (--m_activeLoops == 0 && m_retired)
        deleteLater();
}

QCoro::Task<int> RemoteSync::pushPass(RemoteClient client, int generation)
{
    QFuture<QList<LocalFile>> scanning = QtConcurrent::run(&RemoteSync::scanLocalFiles);
    const QList<LocalFile> files = co_await scanning;
    QList<LocalFile> candidates;
    for (const LocalFile &file : files) {
        const auto known = m_lastModified.constFind(file.relative);
        // With a known date of 10:00, a file dated 10:00 or 09:59 is passed over and one dated
        // 10:01 is sent. A path with no known date is sent whatever its date.
        if ((known != m_lastModified.cend() && *known >= file.modified) || isSkipped(file.relative))
            continue;
        candidates.append(file);
    }
    setPending(int(candidates.size()));
    // Counts attempts, not successes: a write reported as failed may still have changed the file
    // on the laptop, so the listing is asked for again.
    m_pushAttempted = !candidates.isEmpty();
    QList<Outcome> outcomes;
    // The captured locals live in this coroutine, which waits for all started transfers before it
    // goes on. Outcomes arrive in the order of completion, hence each carries its own path.
    std::function<QCoro::Task<>(qsizetype)> transfer
        = [&candidates, &client, &outcomes](qsizetype i) { return pushOne(candidates.at(i), client, &outcomes); };
    QCoro::Task<> waves = runInWaves(candidates.size(), transfer, generation);
    co_await std::move(waves);
    int count = 0;
    for (const Outcome &outcome : std::as_const(outcomes)) {
        if (outcome.error) {
            recordFailure(outcome.relative, *outcome.error);
            continue;
        }
        // This is the date from the walk, taken before the bytes were read. An edit made in
        // between has a later date and is sent in the next pass.
        m_lastModified.insert(outcome.relative, outcome.date);
        m_pushedThisPass.insert(outcome.relative);
        forgetFailures(outcome.relative);
        ++count;
    }
    if (count > 0)
        setLastError(std::nullopt);
    setPending(0);
    co_return count;
}

QCoro::Task<int> RemoteSync::pullPass(RemoteClient client, RemoteClient::TimesReply listed, int generation)
{
    if (listed.error) {
        setLastError(QString::fromLatin1(ListingFailed));
        co_return 0;
    }
    QList<std::pair<QString, QDateTime>> candidates;
    for (auto it = listed.times.cbegin(); it != listed.times.cend(); ++it) {
        const QString &path = it.key();
        // An unchanged file is passed over before its path is checked: only
        // mirrored paths are ever known here, and the check costs more.
        const auto known = m_lastRemoteModified.constFind(path);
        if (known != m_lastRemoteModified.cend() && *known >= it.value())
            continue;
        // The paths come from the laptop's answer, so those outside the mirrored set are dropped
        // before they can name a local file.
        if (!LaptopFileTransfer::isMirroredPath(path) || isSkipped(path))
            continue;
        // The laptop's date of a file just sent: known now, nothing to fetch.
        if (m_pushedThisPass.contains(path)) {
            m_lastRemoteModified.insert(path, it.value());
            continue;
        }
        candidates.append({path, it.value()});
    }
    QList<Outcome> outcomes;
    std::function<QCoro::Task<>(qsizetype)> transfer = [&candidates, &client, &outcomes](qsizetype i) {
        return pullOne(candidates.at(i).first, candidates.at(i).second, client, &outcomes);
    };
    QCoro::Task<> waves = runInWaves(candidates.size(), transfer, generation);
    co_await std::move(waves);

    // The writes happen on a worker; the books are kept here, in order.
    // A local file is replaced only in the version this mirror handled last.
    if (outcomes.isEmpty())
        co_return 0;
    // A copy for the worker, which must not read m_lastModified while this thread owns it. A path
    // missing here reaches writeLocal without a known date.
    QHash<QString, QDateTime> handled;
    for (const Outcome &outcome : std::as_const(outcomes)) {
        const auto known = m_lastModified.constFind(outcome.relative);
        if (known != m_lastModified.cend())
            handled.insert(outcome.relative, *known);
    }
    // The project root is read once, before the worker starts, so all files of this pass are
    // written below the same folder.
    QFuture<QList<LocalWrite>> writing = QtConcurrent::run([outcomes, handled, root = currentProjectRootPath()] {
        QList<LocalWrite> written;
        for (const Outcome &outcome : outcomes) {
            LocalWrite result;
            if (!outcome.error) {
                const auto known = handled.constFind(outcome.relative);
                result.error = LaptopFileTransfer::writeLocal(
                    outcome.bytes, outcome.relative, root,
                    known != handled.cend() ? std::optional<QDateTime>(*known) : std::nullopt);
                // The date the file has after the write is read back, because the next walk will
                // see that one and not the laptop's.
                if (!result.error)
                    result.modified = QFileInfo(root + u'/' + outcome.relative).lastModified().toUTC();
            }
            // Appended for failed fetches too; otherwise the indexes of `written` and `outcomes`
            // would drift apart.
            written.append(result);
        }
        return written;
    });
    const QList<LocalWrite> written = co_await writing;
    int count = 0;
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        const Outcome &outcome = outcomes.at(i);
        const std::optional<QString> error = outcome.error ? outcome.error : written.at(i).error;
        if (error) {
            recordFailure(outcome.relative, *error);
            continue;
        }
        const QDateTime modified = written.at(i).modified;
        m_lastRemoteModified.insert(outcome.relative, outcome.date);
        // Entering the local date keeps pushPass from sending the fetched file back. The laptop's
        // date stands in when the local one cannot be read.
        m_lastModified.insert(outcome.relative, modified.isValid() ? modified : outcome.date);
        forgetFailures(outcome.relative);
        ++count;
    }
    if (count > 0)
        setLastError(std::nullopt);
    co_return count;
}

// Runs transfer(0) to transfer(count - 1) in groups of Concurrency. If that were 4, a count of 10
// would give 0–3, 4–7 and 8–9. A stop is noticed between groups: the rest get no outcome and so
// remain candidates for a later pass.
QCoro::Task<> RemoteSync::runInWaves(qsizetype count, std::function<QCoro::Task<>(qsizetype)> transfer,
                                     int generation)
{
    for (qsizetype start = 0; start < count; start += Concurrency) {
        if (cancelled(generation))
            co_return;
        std::vector<QCoro::Task<>> slice;
        const qsizetype end = std::min<qsizetype>(count, start + Concurrency);
        slice.reserve(size_t(end - start));
        // Each transfer starts when its task is created, so the whole group is under way before
        // the first wait below.
        for (qsizetype i = start; i < end; ++i)
            slice.push_back(transfer(i));
        for (QCoro::Task<> &running : slice)
            co_await running;
    }
}

// Adds exactly one outcome, whether reading, sending or neither failed. File and client are taken
// by value to last across the waits; the list belongs to the caller and must outlive the task.
QCoro::Task<> RemoteSync::pushOne(LocalFile file, RemoteClient client, QList<Outcome> *outcomes)
{
    QFuture<PreparedWrite> preparing = QtConcurrent::run(&prepareWrite, file.path, file.relative);
    const PreparedWrite prepared = co_await preparing;
    Outcome outcome{file.relative, file.modified, std::nullopt, {}};
    if (!prepared.arguments) {
        outcome.error = prepared.error;
    } else {
        QCoro::Task<LaptopCommandClient::Reply> sending
            = client.call(u"write"_qs, *prepared.arguments, QByteArrayLiteral("POST"));
        const LaptopCommandClient::Reply reply = co_await std::move(sending);
        outcome.error = LaptopFileTransfer::writeFailure(reply);
    }
    outcomes->append(outcome);
}

QCoro::Task<> RemoteSync::pullOne(QString relative, QDateTime date, RemoteClient client, QList<Outcome> *outcomes)
{
    QCoro::Task<RemoteClient::CallReply> reading = client.call(u"read"_qs, mirrorReadArguments(relative));
    const RemoteClient::CallReply reply = co_await std::move(reading);
    Outcome outcome{relative, date, reply.error, {}};
    if (!reply.error) {
        QFuture<std::optional<QByteArray>> decoding
            = QtConcurrent::run(&LaptopFileTransfer::decodeReadAnswer, reply.object);
        const std::optional<QByteArray> bytes = co_await decoding;
        // Tests whether decoding worked, not whether there are bytes: an empty file is a valid
        // answer.
        if (bytes)
            outcome.bytes = *bytes;
        else
            outcome.error = QString::fromLatin1(RemoteClient::UnexpectedResponse);
    }
    outcomes->append(outcome);
}

QList<RemoteSync::LocalFile> RemoteSync::scanLocalFiles()
{
    // Paths and dates come from the walk's own reads: no file-info objects
    // or URLs per file.
    QList<LocalFile> files;
    const QList<ProjectFileEntry> entries = listProjectFileEntries(LaptopFileTransfer::MaxSendBytes);
    files.reserve(entries.size());
    for (const ProjectFileEntry &entry : entries) {
        // In UTC: the window's thread then compares dates without time-zone work.
        const QDateTime modified
            = entry.modifiedMsecs ? QDateTime::fromMSecsSinceEpoch(*entry.modifiedMsecs, Qt::UTC) : distantPast();
        files.append(LocalFile{entry.path, entry.relative, modified});
    }
    return files;
}

// Sending and fetching share these counts per path. If the limit were 3 and SkipPasses 10, a third
// failure in pass 20 would set the mark to 30: passes up to 29 leave the file out and pass 30
// tries it again. The count is kept, so one more failure then sets a new mark at once.
void RemoteSync::recordFailure(const QString &relative, const QString &error)
{
    const int count = m_failures.value(relative, 0) + 1;
    m_failures.insert(relative, count);
    if (count >= FailuresBeforeSkip)
        m_skipUntilPass.insert(relative, m_passCount + SkipPasses);
    setLastError(relative + u": "_qs + error);
}

// Called after a success in either direction, so only failures without a success between them add
// up.
void RemoteSync::forgetFailures(const QString &relative)
{
    m_failures.remove(relative);
    m_skipUntilPass.remove(relative);
}

bool RemoteSync::isSkipped(const QString &relative) const
{
    const auto mark = m_skipUntilPass.constFind(relative);
    return mark != m_skipUntilPass.cend() && *mark > m_passCount;
}

void RemoteSync::setPending(int pending)
{
    if (std::exchange(m_pending, pending) != pending)
        emit pendingChanged();
}

void RemoteSync::setLastError(const std::optional<QString> &error)
{
    if (assignIfChanged(m_lastError, error))
        emit lastErrorChanged();
}
