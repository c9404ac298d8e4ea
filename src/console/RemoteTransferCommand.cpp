/*
 * Runs commands on the laptop and moves project files to and from it. Each sub-command asks the
 * seams for a client, sends its request on a worker thread while the dispatcher waits, and turns
 * the answer or the error into one card. Sync and pull share one frame that runs a whole transfer
 * as a single coroutine on the worker. Watch sends no request itself: it stores the setting and
 * starts or stops the mirror.
 */
#include "console/RemoteTransferCommand.h"

#include "config/RelaySession.h"
#include "console/LaptopFileTransfer.h"
#include "console/RemoteRequest.h"
#include "console/RemoteResults.h"
#include "core/OneLineText.h"
#include "config/SettingsTable.h"
#include "project/ProjectListing.h"
#include "runtime/CardPage.h"

#include <QPair>

#include <algorithm>

namespace {

using Failures = QList<QPair<QString, QString>>;

ConsoleReply transferCard(const QString &command, const QString &output)
{
    return ConsoleReply::card(commandCard(command, output));
}

// The name summaries give the laptop.
QString laptopLabel()
{
    return SettingsTable::relayHostName.stored().value_or(QStringLiteral("laptop"));
}

QJsonObject subdirArguments(const QString &subdir)
{
    return QJsonObject{{u"subdir"_qs, subdir}};
}

// Asks for the content as base64, so that files which are not text survive the trip inside JSON.
QJsonObject readArguments(const QString &path)
{
    return QJsonObject{{u"path"_qs, path}, {u"b64"_qs, true}};
}

QJsonObject execArguments(const QString &command)
{
    return QJsonObject{{u"cmd"_qs, command}, {u"cwd"_qs, u"."_qs}};
}

// The stderr text follows stdout on a new line, or comes first when stdout is empty: `make` with
// output a, error b and code 2 gives the lines `$ make`, a, b and `[exit 2]`.
QString execText(const QString &command, const LaptopCommandClient::ExecOutput &output)
{
    QString text = u"$ "_qs + command + u'\n' + output.stdoutText;
    if (!output.stderrText.isEmpty())
        text += (output.stdoutText.isEmpty() ? QString() : u"\n"_qs) + output.stderrText;
    return text + u"\n[exit "_qs + QString::number(output.code) + u']';
}

// Fetches one listed laptop file into the project; the failure text otherwise.
QCoro::Task<std::optional<QString>> pullOneFile(LaptopCommandClient &client, QString path)
{
    // The path comes from the laptop's listing, so it is checked before anything is requested or
    // written. The refusal text is returned like any other failure and ends up in the summary.
    if (const std::optional<QString> refused = LaptopFileTransfer::refusal(path))
        co_return refused;
    QCoro::Task<LaptopCommandClient::Reply> reading
        = client.call(QStringLiteral("read"), readArguments(path), QByteArrayLiteral("POST"));
    const LaptopCommandClient::Reply reply = co_await std::move(reading);
    if (!reply.object)
        co_return reply.error;
    const std::optional<QByteArray> bytes = LaptopFileTransfer::decodeReadAnswer(*reply.object);
    if (!bytes)
        co_return QStringLiteral("unexpected response from remote");
    // Passes on the result of the write, where none means the file was written.
    co_return LaptopFileTransfer::writeLocal(*bytes, path);
}

} // namespace

RemoteTransferCommand::RemoteTransferCommand(const RemoteCommand::Seams &seams)
    : m_seams(seams)
{
}

bool RemoteTransferCommand::handles(const QString &word)
{
    static const QStringList words{u"run"_qs, u"sync"_qs, u"push"_qs, u"watch"_qs, u"pull"_qs, u"ls"_qs};
    return words.contains(word);
}

// Here `words` still begins with the sub-command, so arguments start at index 1. Anything not
// matched falls through to watch, so callers ask handles() first.
ConsoleReply RemoteTransferCommand::run(const QStringList &words)
{
    const QString sub = words.value(0);
    if (sub == u"run")
        return runCommand(words);
    if (sub == u"ls")
        return list(words);
    if (sub == u"sync" || sub == u"push")
        return transfer(u"remote sync"_qs, &RemoteTransferCommand::remoteSync);
    if (sub == u"pull")
        return transfer(u"remote pull"_qs, &RemoteTransferCommand::remoteTransfer);
    return watch(words);
}

// The caller owns the new client and must keep it until its request has ended.
std::unique_ptr<LaptopCommandClient> RemoteTransferCommand::client() const
{
    return m_seams.currentClient ? m_seams.currentClient() : nullptr;
}

ConsoleReply RemoteTransferCommand::runCommand(const QStringList &words)
{
    std::unique_ptr<LaptopCommandClient> laptop = client();
    if (!laptop)
        return transferCard(u"remote"_qs, QString::fromLatin1(NotConnectedUseConnect));
    // The words are joined again with single spaces and sent as one unquoted command, so pipes and
    // redirects keep their meaning: run, git, status becomes `git status`.
    const QString command = words.mid(1).join(u' ');
    if (command.isEmpty())
        return transferCard(u"remote"_qs, u"Usage: remote run <command>"_qs);
    LaptopCommandClient *target = laptop.get();
    const LaptopCommandClient::Reply reply = remoteRequestOnWorker(
        [target, command] { return target->call(u"exec"_qs, execArguments(command), QByteArrayLiteral("POST")); });
    if (!reply.object)
        return transferCard(u"remote run"_qs, u"✗ "_qs + reply.error);
    return transferCard(u"remote run"_qs, execText(command, LaptopCommandClient::execOutput(*reply.object)));
}

ConsoleReply RemoteTransferCommand::list(const QStringList &words)
{
    std::unique_ptr<LaptopCommandClient> laptop = client();
    if (!laptop)
        return transferCard(u"remote"_qs, QString::fromLatin1(NotConnected));
    // Only the first word after `ls` is used; without one the listing starts at the workspace
    // itself.
    const QString subdir = words.size() > 1 ? words.at(1) : u"."_qs;
    LaptopCommandClient *target = laptop.get();
    const LaptopCommandClient::Reply reply = remoteRequestOnWorker(
        [target, subdir] { return target->call(u"list"_qs, subdirArguments(subdir), QByteArrayLiteral("POST")); });
    if (!reply.object)
        return transferCard(u"remote ls"_qs, u"✗ "_qs + reply.error);
    QStringList files = LaptopCommandClient::listedFiles(*reply.object);
    // One name a line, whatever the laptop's names hold.
    for (QString &file : files)
        file = OneLineText::escaped(file);
    return transferCard(u"remote ls"_qs, files.isEmpty() ? u"(empty)"_qs : files.join(u'\n'));
}

// `body` is a static coroutine, remoteSync or remoteTransfer. It runs on the worker from start to
// end, with its file access and settings writes, and the client outlives it because the wait ends
// before this method returns.
ConsoleReply RemoteTransferCommand::transfer(const QString &header,
                                             QCoro::Task<QString> (*body)(LaptopCommandClient &))
{
    std::unique_ptr<LaptopCommandClient> laptop = client();
    if (!laptop)
        return transferCard(header, QString::fromLatin1(NotConnected));
    LaptopCommandClient *target = laptop.get();
    const QString summary = remoteRequestOnWorker([target, body] { return body(*target); });
    return transferCard(header, summary);
}

// The ping only supplies the folder named in the summary; when it fails, the sync goes on and each
// push reports its own error.
QCoro::Task<QString> RemoteTransferCommand::remoteSync(LaptopCommandClient &client)
{
    QCoro::Task<std::optional<QString>> pinging = RemoteResults::pingRemoteHost(client);
    const std::optional<QString> workspace = co_await std::move(pinging);
    QStringList sent;
    Failures failures;
    // Files go one after another, and a failed one is noted without stopping the rest.
    for (const QUrl &file : listProjectFiles(LaptopFileTransfer::MaxSendBytes)) {
        const QString relative = projectRelativePath(file);
        QCoro::Task<std::optional<QString>> pushing = LaptopFileTransfer::push(client, file.toLocalFile(), relative);
        const std::optional<QString> error = co_await std::move(pushing);
        if (error)
            failures.append({relative, *error});
        else
            sent.append(relative);
    }
    // Sorted before the summary cuts the list, so the names shown are the first in order; failures
    // stay in the order they happened.
    std::sort(sent.begin(), sent.end());
    co_return RemoteResults::remotePullSummary(true, laptopLabel(), workspace, sent, failures);
}

QCoro::Task<QString> RemoteTransferCommand::remoteTransfer(LaptopCommandClient &client)
{
    QCoro::Task<std::optional<QString>> pinging = RemoteResults::pingRemoteHost(client);
    const std::optional<QString> workspace = co_await std::move(pinging);
    QCoro::Task<LaptopCommandClient::Reply> listing
        = client.call(QStringLiteral("list"), subdirArguments(u"."_qs), QByteArrayLiteral("POST"));
    const LaptopCommandClient::Reply listed = co_await std::move(listing);
    // Without a listing there is nothing to fetch, so the error alone becomes the card text.
    if (!listed.object)
        co_return u"✗ "_qs + listed.error;
    QStringList fetched;
    Failures failures;
    // A refused path is not skipped: it goes on to pullOneFile, which returns the reason, so the
    // user sees it among the failures. A path that is acceptable but not mirrored is dropped
    // without a line in the summary.
    for (const QString &path : LaptopCommandClient::listedFiles(*listed.object)) {
        // The folders that stay here are left out as the mirror leaves them out.
        if (!LaptopFileTransfer::refusal(path) && !LaptopFileTransfer::isMirroredPath(path))
            continue;
        QCoro::Task<std::optional<QString>> pulling = pullOneFile(client, path);
        const std::optional<QString> error = co_await std::move(pulling);
        if (error)
            failures.append({path, *error});
        else
            fetched.append(path);
    }
    std::sort(fetched.begin(), fetched.end());
    co_return RemoteResults::remotePullSummary(false, laptopLabel(), workspace, fetched, failures);
}

// Any word other than on or off, or none, changes nothing and just shows the state.
ConsoleReply RemoteTransferCommand::watch(const QStringList &words)
{
    const QString wanted = words.value(1).toLower();
    if (wanted == u"on") {
        // Turning on needs a connection, while turning off works without one.
        if (!isRemoteAvailable())
            return transferCard(u"remote watch"_qs, u"Connect first:  remote connect <https-url> <token>"_qs);
        // The setting is stored even when no mirror seam is given, and the text below reads it
        // back instead of trusting the typed word.
        SettingsTable::remoteWatch.write(true);
        if (m_seams.startMirror)
            m_seams.startMirror();
    } else if (wanted == u"off") {
        SettingsTable::remoteWatch.write(false);
        if (m_seams.stopMirror)
            m_seams.stopMirror();
    }
    return transferCard(u"remote watch"_qs, remoteWatchText());
}

// Reports the stored setting, not whether a mirror is running at the moment.
QString RemoteTransferCommand::remoteWatchText()
{
    const bool on = isRemoteWatchOn();
    return u"Continuous auto-sync: "_qs + (on ? u"ON"_qs : u"OFF"_qs) + u'\n'
           + (on ? u"Changed files mirror both ways with the laptop every few seconds."_qs
                 : u"Use `remote sync` / `remote pull` to sync manually."_qs)
           + u"\nToggle with:  remote watch on | off"_qs;
}
