/*
 * Recognises from a leftover sentinel file that an earlier session ended without removing it,
 * keeps that as one pending record in the settings, and renders it with a redacted log tail as
 * Markdown. The constructor loads the stored record, adopts a sentinel only if there is none, then
 * deletes the file. It must therefore run before this session writes its own sentinel, which it
 * would otherwise take for a crash or delete. Changes to the pending record pass through
 * publish(), which signals them.
 */
#include "diagnostics/CrashReporter.h"

#include "core/AppInfo.h"
#include "core/AppLog.h"
#include "core/AppLogRead.h"
#include "config/SettingsTable.h"
#include "diagnostics/LogTail.h"
#include "platform/AppPaths.h"
#include "platform/SerialQueue.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

#include <memory>

namespace {

// The sentinel counts seconds from 2001-01-01 00:00:00 UTC, the stored
// record from the Unix epoch.
constexpr qint64 ReferenceDateOffset = 978307200;
constexpr int ReportLogLines = 150;

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The cast cuts off anything finer than a millisecond: 12.3456 seconds become 12345 ms.
QDateTime fromEpochSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0), Qt::UTC);
}

double toEpochSeconds(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

QString reportDate(const QDateTime &date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

// A value of the wrong JSON type is treated like a missing key, so a number stored under "build"
// yields the fallback.
QString stringOr(const QJsonObject &object, const char *key, const QString &fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : fallback;
}

struct RedactionPass
{
    QRegularExpression pattern;
    QString replacement;
};

const QList<RedactionPass> &redactionPasses()
{
    // Built on first use and kept, so the patterns are not constructed again for each text.
    // Concurrent first callers wait for the one initialisation, which matters because reports are
    // redacted on the log queue.
    static const QList<RedactionPass> passes = [] {
        const QString redacted = QStringLiteral("[redacted]");
        const QString app = QStringLiteral("[app]");
        // Order matters: the /private/var/mobile pattern must precede /var/mobile, which matches
        // inside the same path and would leave "/private[app]". Only the matched part is replaced,
        // so "/home/ann/notes.txt" becomes "/home/[user]/notes.txt". The counts in braces are
        // minimums: "sk-" followed by seven letters stays, by eight it is replaced.
        const QList<std::pair<const char *, QString>> table{
            {R"(sk-[A-Za-z0-9_\-]{8,})", redacted}, // OpenAI-style secret key
            {R"(gh[pousr]_[A-Za-z0-9]{20,})", redacted}, // classic GitHub token
            {R"(github_pat_[A-Za-z0-9_]{20,})", redacted}, // fine-grained GitHub token
            {R"(xai-[A-Za-z0-9]{8,})", redacted}, // xAI key
            {R"(AIza[0-9A-Za-z\-_]{20,})", redacted}, // Google API key
            {R"(Bearer [A-Za-z0-9._\-]{10,})", redacted},
            {R"([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})", redacted},
            {R"(/Users/[^/\s]+/Library/Developer/CoreSimulator/Devices/[A-F0-9-]+/data/Containers/[A-Za-z]+/Application/[A-F0-9-]+)",
             app},
            {R"(/private/var/mobile/Containers/[A-Za-z]+/Application/[A-F0-9-]+)", app},
            {R"(/var/mobile/Containers/[A-Za-z]+/Application/[A-F0-9-]+)", app},
            {R"(/Users/[^/\s]+)", QStringLiteral("/Users/[user]")},
            // Home folders on this platform.
            {R"(/home/[^/\s]+)", QStringLiteral("/home/[user]")},
        };
        QList<RedactionPass> made;
        for (const auto &[pattern, replacement] : table)
            made.append({QRegularExpression(QString::fromLatin1(pattern)), replacement});
        return made;
    }();
    return passes;
}

} // namespace

// The id is left out. An unknown crashedAt is written as null, which fromJson() reads as absent
// because it is not a number.
QByteArray CrashReporter::Pending::toJson() const
{
    const QJsonObject object{
        {QStringLiteral("detectedAt"), toEpochSeconds(detectedAt)},
        {QStringLiteral("source"), source},
        {QStringLiteral("stack"), stack},
        {QStringLiteral("crashedAt"),
         crashedAt ? QJsonValue(toEpochSeconds(*crashedAt)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("build"), build},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Only bytes that are not a JSON object are refused. Missing fields get defaults instead: the Unix
// epoch for detectedAt, "?" for the source, and empty text for stack and build.
std::optional<CrashReporter::Pending> CrashReporter::Pending::fromJson(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Pending pending;
    // Made anew on each load, so an id cannot match a record across two runs.
    pending.id = newId();
    const QJsonValue detected = object.value(QLatin1String("detectedAt"));
    pending.detectedAt = fromEpochSeconds(detected.isDouble() ? detected.toDouble() : 0.0);
    pending.source = stringOr(object, "source", QStringLiteral("?"));
    pending.stack = stringOr(object, "stack", {});
    const QJsonValue crashed = object.value(QLatin1String("crashedAt"));
    if (crashed.isDouble())
        pending.crashedAt = fromEpochSeconds(crashed.toDouble());
    pending.build = stringOr(object, "build", {});
    return pending;
}

CrashReporter::CrashReporter(QObject *parent)
    : QObject(parent)
{
    // Must come first: adopting a sentinel overwrites the stored record, and an older report that
    // was not yet dismissed takes precedence.
    loadPending();
    if (!m_pending)
        adoptSentinel();
    // Also when a crash already waits: a second lost session is dropped.
    removeSentinel();
}

void CrashReporter::adoptSentinel()
{
    QFile file(sentinelPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonObject object = document.object();
    const QJsonValue since = object.value(QLatin1String("since"));
    const QJsonValue build = object.value(QLatin1String("build"));
    // A damaged file yields no report rather than one with invented fields; the constructor
    // deletes it afterwards in either case.
    if (!document.isObject() || !since.isDouble() || !build.isString())
        return;
    Pending pending;
    pending.id = newId();
    // The time of this start, when the loss is noticed, not the time of the crash.
    pending.detectedAt = QDateTime::currentDateTimeUtc();
    pending.source = QString::fromLatin1(SentinelSource);
    // Shifts from the 2001 base to the Unix one: a since of 60 becomes 978307260, one minute into
    // 2001. The value is when the sentinel was written, so crashedAt holds the lost session's
    // start.
    pending.crashedAt = fromEpochSeconds(since.toDouble() + double(ReferenceDateOffset));
    pending.build = build.toString();
    savePending(pending);
}

void CrashReporter::loadPending()
{
    const std::optional<QByteArray> stored = SettingsTable::pendingCrash.stored();
    if (!stored)
        return;
    // Bytes that cannot be parsed leave nothing pending, so the constructor may still adopt a
    // sentinel.
    if (auto pending = Pending::fromJson(*stored))
        publish(std::move(pending));
}

void CrashReporter::savePending(const Pending &pending)
{
    publish(pending);
    // Stored so that the record survives further restarts until dismiss() removes it.
    SettingsTable::pendingCrash.write(pending.toJson());
}

void CrashReporter::dismiss()
{
    publish(std::nullopt);
    SettingsTable::pendingCrash.remove();
}

void CrashReporter::publish(std::optional<Pending> pending)
{
    // Replacing one record with another counts as a change without comparing them; only going from
    // none to none is silent.
    const bool changed = pending.has_value() || m_pending.has_value();
    m_pending = std::move(pending);
    if (changed)
        emit pendingChanged();
}

QFuture<QString> CrashReporter::reportMarkdown() const
{
    return reportMarkdown(m_pending);
}

// The record is copied into the queued job, so a dismiss() during the read does not alter the
// report under way.
QFuture<QString> CrashReporter::reportMarkdown(const std::optional<Pending> &pending)
{
    // Only the file's end is read: a day's log has no size cap.
    return readOnAppLogQueue(
        [pending] { return reportMarkdown(pending, LogTail::read(appLogFileForToday(), ReportLogLines)); });
}

QString CrashReporter::reportMarkdown(const std::optional<Pending> &pending, const QString &tail)
{
    const QString fence = QStringLiteral("```");
    QString report = QStringLiteral("## Crash report\n");
    // A pending record names the build that was lost, which may differ from the running one after
    // an update. With nothing pending, the running build stands here and the next line reads "-
    // Detected: - via -".
    report += QStringLiteral("- App build: ") + (pending ? pending->build : appBuildString()) + u'\n';
    report += QStringLiteral("- Detected: ") + (pending ? reportDate(pending->detectedAt) : QStringLiteral("-"))
              + QStringLiteral(" via ") + (pending ? pending->source : QStringLiteral("-")) + u'\n';
    if (pending && pending->crashedAt)
        report += QStringLiteral("- Foreground session started: ") + reportDate(*pending->crashedAt) + u'\n';
    if (pending && !pending->stack.isEmpty())
        report += QStringLiteral("\n### Stack\n") + fence + u'\n' + pending->stack + u'\n' + fence + u'\n';
    report += QStringLiteral("\n### App log (last 150 lines, redacted)\n") + fence + u'\n' + redact(tail) + u'\n'
              + fence + u'\n';
    return report;
}

QString CrashReporter::sentinelPath()
{
    return AppPaths::appDataDir() + u'/' + QLatin1String(SentinelFileName);
}

namespace {

// Writes and removals have to share this one queue: on separate ones a removal could overtake an
// earlier write and leave a sentinel that looks like a crash at the next start.
SerialQueue &sentinelQueue()
{
    static SerialQueue queue("crash sentinel");
    return queue;
}

QByteArray sentinelBytes()
{
    // The reverse of the shift in adoptSentinel(): Unix second 978307260 is stored as 60. Both
    // sides must use the same offset.
    const double since = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - double(ReferenceDateOffset);
    const QJsonObject object{{QStringLiteral("since"), since}, {QStringLiteral("build"), CrashReporter::appBuildString()}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void writeSentinelFile(const QString &folder, const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(folder);
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a crash during the
    // write leaves no half-written sentinel. Failures are silent; a crash of this session may then
    // go unnoticed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(bytes);
    file.commit();
}

} // namespace

// Runs on the calling thread and bypasses the queue, so its order relative to jobs still queued is
// not fixed.
void CrashReporter::writeSentinel()
{
    writeSentinelFile(AppPaths::appDataDir(), sentinelPath(), sentinelBytes());
}

void CrashReporter::removeSentinel()
{
    // With no sentinel there, the call just returns false, which is ignored.
    QFile::remove(sentinelPath());
}

// The paths and the time are read here: the queue may run after the
// application object has gone.
void CrashReporter::writeSentinelOffThread()
{
    sentinelQueue().async([folder = AppPaths::appDataDir(), path = sentinelPath(), bytes = sentinelBytes()] {
        writeSentinelFile(folder, path, bytes);
    });
}

void CrashReporter::removeSentinelOffThread()
{
    // The path is worked out now, on the calling thread; only the removal itself waits its turn.
    sentinelQueue().async([path = sentinelPath()] { QFile::remove(path); });
}

void CrashReporter::finishSentinelWork()
{
    sentinelQueue().drain();
}

QString CrashReporter::appBuildString()
{
    return appBuildString(AppInfo::version(), AppInfo::build());
}

QString CrashReporter::appBuildString(const QString &version, const QString &build)
{
    // Each missing part is replaced separately: version "1.4" with an empty build gives "1.4 (?)".
    return (version.isEmpty() ? QStringLiteral("?") : version) + QStringLiteral(" (")
           + (build.isEmpty() ? QStringLiteral("?") : build) + u')';
}

QString CrashReporter::redact(const QString &text)
{
    QString out = text;
    // Each pass works on the result of the one before. "Bearer sk-abcdefgh" becomes "Bearer
    // [redacted]" in the first pass, and the later Bearer pattern then no longer matches, since it
    // does not accept a bracket.
    for (const RedactionPass &pass : redactionPasses())
        out.replace(pass.pattern, pass.replacement);
    return out;
}
