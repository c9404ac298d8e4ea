#include "workspace/SourceControlModel.h"

#include "core/AssignIfChanged.h"
#include "project/ProgramFolder.h"
#include "project/ProjectRoot.h"
#include "workspace/GitOverrides.h"
#include "workspace/GitStatus.h"
#include "workspace/GitTrustStore.h"
#include "workspace/GitWorkTree.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtConcurrent/QtConcurrentRun>

// g++ 12 miscompiles QStringLiteral and braced lists inside a coroutine body,
// so the coroutines below spell texts with QString::fromUtf8, take argument
// lists from the helpers here and await named futures.

namespace {

// "❌ " and what git said, as one or more whole lines.
QString failureLine(const QString &output)
{
    return QStringLiteral("❌ ") + (output.endsWith(u'\n') ? output : output + u'\n');
}

QString startLine()
{
    return QStringLiteral("▶ Publishing to GitHub…\n");
}

QString ghMissingLine()
{
    return QStringLiteral("❌ GitHub CLI (gh) isn't installed. Install it with your package manager, then "
                          "`gh auth login`, and try again.\n");
}

// git in `folder`, trusted or not as the answers given so far say.
QFuture<GitResult> gitStep(const QString &folder, const QStringList &arguments, const GitTrustStore &trust)
{
    return QtConcurrent::run(
        [folder, arguments, trust] { return GitProcess::run(folder, arguments, trust.answerForFolder(folder)); });
}

// The publish flow's git commands, spelled outside its coroutine.
QFuture<GitResult> gitDirQuery(const QString &folder, const GitTrustStore &trust)
{
    return gitStep(folder, {QStringLiteral("rev-parse"), QStringLiteral("--git-dir")}, trust);
}
QFuture<GitResult> gitInit(const QString &folder, const GitTrustStore &trust)
{
    return gitStep(folder, {QStringLiteral("init")}, trust);
}
QFuture<GitResult> porcelainStatus(const QString &folder, const GitTrustStore &trust)
{
    return QtConcurrent::run([folder, trust] {
        return GitProcess::readOutput(folder, {QStringLiteral("status"), QStringLiteral("--porcelain")},
                                      trust.answerForFolder(folder));
    });
}
// Stages everything but the program's own folder, which gets its ignore file first.
GitResult addAllButProgramFolder(const QString &folder, const GitTrustStore &trust)
{
    ProgramFolder::keepOutOfCommits(folder);
    return GitProcess::run(folder, {QStringLiteral("add"), QStringLiteral("-A")}, trust.answerForFolder(folder));
}

QFuture<GitResult> addAll(const QString &folder, const GitTrustStore &trust)
{
    return QtConcurrent::run(&addAllButProgramFolder, folder, trust);
}
QFuture<GitResult> initialCommit(const QString &folder, const GitTrustStore &trust)
{
    return gitStep(folder, {QStringLiteral("commit"), QStringLiteral("-m"), QStringLiteral("Initial commit")}, trust);
}
QFuture<GitResult> headQuery(const QString &folder, const GitTrustStore &trust)
{
    return gitStep(folder, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, trust);
}
QFuture<GitResult> commitWith(const QString &folder, const QString &message, const GitTrustStore &trust)
{
    return gitStep(folder, {QStringLiteral("commit"), QStringLiteral("-m"), message}, trust);
}

// The environment gh runs git under in `folder`: the program's overrides
// unless the project is trusted, and git pinned to the project as it is for
// the program's own git.
QFuture<QProcessEnvironment> ghEnvironment(const QString &folder, const GitTrustStore &trust)
{
    return QtConcurrent::run([folder, trust] {
        const QString git = GitProcess::executable();
        const GitWorkTree where = GitWorkTree::forProject(git, folder);
        const GitOverrides overrides = trust.answerForFolder(folder) == GitTrust::trusted
                                           ? GitOverrides::none()
                                           : GitOverrides::forWorkTree(git, where);
        QProcessEnvironment environment = overrides.environment();
        where.applyTo(environment);
        return environment;
    });
}

} // namespace

SourceControlModel::SourceControlModel(QObject *parent, GhSearch ghSearch)
    : QObject(parent)
    , m_ghSearch(std::move(ghSearch))
{
}

SourceControlModel::~SourceControlModel()
{
    if (m_gh) {
        // The push goes on without us; only its output is no longer read.
        m_gh->disconnect(this);
        m_gh->setParent(nullptr);
        connect(m_gh, &QProcess::finished, m_gh, &QObject::deleteLater);
    }
}

// --- published values ------------------------------------------------------------------

void SourceControlModel::setCommitMessage(const QString &message)
{
    if (assignIfChanged(m_commitMessage, message))
        emit commitMessageChanged();
}

void SourceControlModel::setCommitError(const QString &error)
{
    if (assignIfChanged(m_commitError, error))
        emit commitErrorChanged();
}

void SourceControlModel::setBusy(bool busy)
{
    if (assignIfChanged(m_busy, busy))
        emit busyChanged();
}

void SourceControlModel::clearDiff()
{
    if (!m_diff)
        return;
    m_diff.reset();
    emit diffChanged();
}

void SourceControlModel::setDiscarding(const std::optional<GitChange> &change)
{
    if (assignIfChanged(m_discarding, change))
        emit discardingChanged();
}

void SourceControlModel::setPublishing(bool publishing)
{
    if (assignIfChanged(m_publishing, publishing))
        emit publishingChanged();
}

void SourceControlModel::setPublishFailed(bool failed)
{
    if (assignIfChanged(m_publishFailed, failed))
        emit publishFailedChanged();
}

void SourceControlModel::appendPublishLog(const QString &text)
{
    if (text.isEmpty())
        return;
    m_publishLog += text;
    emit publishLogChanged();
}

// --- status ----------------------------------------------------------------------------

SourceControlModel::StatusRead SourceControlModel::readStatus(const QString &folder, const GitTrustStore &answers)
{
    // The program's own folder is no change of the user's to list.
    ProgramFolder::keepOutOfCommits(folder);
    StatusRead read;
    read.trustKey = GitTrustStore::folderKey(folder);
    read.trust = answers.answerFor(read.trustKey);
    const GitResult status = GitProcess::readOutput(folder,
                                                    {QStringLiteral("status"), QStringLiteral("--porcelain=v1"),
                                                     QStringLiteral("-z"), QStringLiteral("--branch")},
                                                    read.trust);
    if (!status.ok()) {
        read.trouble = status.trouble;
        return read;
    }
    // The graph is kept whatever git says, its error text included.
    const GitResult graph = GitProcess::run(folder,
                                            {QStringLiteral("log"), QStringLiteral("--graph"),
                                             QStringLiteral("--oneline"), QStringLiteral("--decorate"),
                                             QStringLiteral("--all"), QString::fromLatin1(GraphCommitLimit)},
                                            read.trust);
    read.ok = true;
    read.statusOutput = status.output;
    read.graph = graph.output;
    return read;
}

void SourceControlModel::applyStatus(const StatusRead &read)
{
    const bool trustMoved = assignIfChanged(m_trustFolder, read.trustKey);
    if (assignIfChanged(m_trust, read.trust) || trustMoved)
        emit trustChanged();
    if (assignIfChanged(m_gitError, read.trouble))
        emit gitErrorChanged();
    if (!m_hasRead) {
        m_hasRead = true;
        emit hasReadChanged();
    }
    if (!read.ok) {
        if (m_isRepo) {
            m_isRepo = false;
            emit isRepoChanged();
        }
        return;
    }
    const GitStatus status = GitStatus::parse(read.statusOutput);
    if (!m_isRepo) {
        m_isRepo = true;
        emit isRepoChanged();
    }
    if (assignIfChanged(m_branch, status.branch))
        emit branchChanged();
    if (assignIfChanged(m_staged, status.staged))
        emit stagedChanged();
    if (assignIfChanged(m_changes, status.changes))
        emit changesChanged();
    if (assignIfChanged(m_graph, read.graph))
        emit graphChanged();
}

void SourceControlModel::setTrust(const QString &folderKey, bool trusted)
{
    GitTrustStore::record(folderKey, trusted);
    if (folderKey != m_trustFolder || folderKey.isEmpty())
        return;
    if (assignIfChanged(m_trust, trusted ? GitTrust::trusted : GitTrust::untrusted))
        emit trustChanged();
    // What git shows can depend on the project's configuration.
    refresh();
}

void SourceControlModel::refresh()
{
    refreshIn(currentProjectRootPath());
}

QCoro::Task<> SourceControlModel::refreshIn(QString folder)
{
    QPointer<SourceControlModel> self(this);
    QFuture<StatusRead> query = QtConcurrent::run(&SourceControlModel::readStatus, folder, GitTrustStore::load());
    const StatusRead read = co_await query;
    if (!self)
        co_return;
    applyStatus(read);
    emit refreshFinished();
}

// --- commands --------------------------------------------------------------------------

QCoro::Task<> SourceControlModel::runThenRefresh(QStringList arguments)
{
    return runStepThenRefresh([arguments](const QString &folder, const GitTrustStore &trust) {
        return gitStep(folder, arguments, trust);
    });
}

QCoro::Task<> SourceControlModel::runStepThenRefresh(
    std::function<QFuture<GitResult>(const QString &folder, const GitTrustStore &trust)> step)
{
    QPointer<SourceControlModel> self(this);
    const QString folder = currentProjectRootPath();
    setBusy(true);
    // What git says is seen through the refresh that follows.
    QFuture<GitResult> command = step(folder, GitTrustStore::load());
    co_await command;
    if (!self)
        co_return;
    setBusy(false);
    refresh();
}

void SourceControlModel::stage(const GitChange &change)
{
    runThenRefresh({QStringLiteral("add"), QStringLiteral("--"), change.newPath});
}

void SourceControlModel::unstage(const GitChange &change)
{
    QStringList arguments{QStringLiteral("restore"), QStringLiteral("--staged"), QStringLiteral("--")};
    // A rename is undone in the index only when both of its paths are named.
    if (change.isRenameOrCopy())
        arguments << change.oldPath;
    arguments << change.newPath;
    runThenRefresh(arguments);
}

void SourceControlModel::stageAll()
{
    // The user's changes only: the program's own folder is kept out.
    runStepThenRefresh(&addAll);
}

void SourceControlModel::initRepository()
{
    runThenRefresh({QStringLiteral("init")});
}

void SourceControlModel::discard(const GitChange &change)
{
    if (change.isUntracked())
        discardUntracked(change);
    else
        runThenRefresh({QStringLiteral("restore"), QStringLiteral("--"), change.newPath});
}

void SourceControlModel::removeUntracked(const QString &root, const QString &relative)
{
    const QString rootPath = QDir::cleanPath(root);
    const QString target = QDir::cleanPath(rootPath + u'/' + relative);
    if (!target.startsWith(rootPath + u'/'))
        return;
    // The folder the item sits in must be inside the project after links
    // are resolved, so that no linked folder on the way leads outside.
    const QString canonicalRoot = QFileInfo(rootPath).canonicalFilePath();
    const QString parent = QFileInfo(QFileInfo(target).path()).canonicalFilePath();
    if (canonicalRoot.isEmpty() || (parent != canonicalRoot && !parent.startsWith(canonicalRoot + u'/')))
        return;
    const QFileInfo item(target);
    if (item.isSymLink() || !item.isDir())
        QFile::remove(target);
    else
        QDir(target).removeRecursively(); // removes links inside as links
}

QCoro::Task<> SourceControlModel::discardUntracked(GitChange change)
{
    QPointer<SourceControlModel> self(this);
    const QString folder = currentProjectRootPath();
    QFuture<void> removal = QtConcurrent::run(&SourceControlModel::removeUntracked, folder, change.newPath);
    co_await removal;
    if (self)
        refresh();
}

void SourceControlModel::commit()
{
    const QString message = m_commitMessage.trimmed();
    if (message.isEmpty() || m_staged.isEmpty())
        return;
    commitStaged(message);
}

QCoro::Task<> SourceControlModel::commitStaged(QString message)
{
    QPointer<SourceControlModel> self(this);
    const QString folder = currentProjectRootPath();
    setBusy(true);
    QFuture<GitResult> commit = commitWith(folder, message, GitTrustStore::load());
    const GitResult result = co_await commit;
    if (!self)
        co_return;
    setBusy(false);
    if (result.ok()) {
        setCommitError(QString());
        setCommitMessage(QString());
    } else {
        setCommitError(result.output.trimmed().isEmpty()
                           ? QString::fromUtf8("git commit failed (exit %1).").arg(result.status)
                           : result.output.trimmed());
    }
    refresh();
}

// --- diff ------------------------------------------------------------------------------

QStringList SourceControlModel::diffArguments(const GitChange &change)
{
    if (change.index == u' ' || change.isUntracked())
        return {QStringLiteral("diff"), QStringLiteral("--"), change.newPath};
    return {QStringLiteral("diff"), QStringLiteral("--staged"), QStringLiteral("--"), change.newPath};
}

void SourceControlModel::loadDiff(const GitChange &change)
{
    diffOf(change);
}

QCoro::Task<> SourceControlModel::diffOf(GitChange change)
{
    QPointer<SourceControlModel> self(this);
    const QString folder = currentProjectRootPath();
    QFuture<GitResult> query = gitStep(folder, diffArguments(change), GitTrustStore::load());
    const GitResult result = co_await query;
    if (!self)
        co_return;
    QString text = result.output;
    if (text.isEmpty() && change.isUntracked())
        text = QString::fromUtf8(NewUntrackedFile);
    if (text.isEmpty())
        text = QString::fromUtf8(NoTextualDiff);
    m_diff = Diff{change.fileName(), text};
    emit diffChanged();
}

// --- publish ---------------------------------------------------------------------------

QStringList SourceControlModel::ghArguments(const QString &name, bool isPrivate, const QString &folder)
{
    return {QStringLiteral("repo"),
            QStringLiteral("create"),
            name,
            isPrivate ? QStringLiteral("--private") : QStringLiteral("--public"),
            QStringLiteral("--source"),
            folder,
            QStringLiteral("--remote"),
            QStringLiteral("origin"),
            QStringLiteral("--push")};
}

void SourceControlModel::publish(bool isPrivate, const QString &name)
{
    if (m_publishing)
        return;
    setPublishing(true);
    setPublishFailed(false);
    m_publishLog = startLine();
    emit publishLogChanged();
    publishFlow(currentProjectRootPath(), isPrivate, name, GitTrustStore::load());
}

void SourceControlModel::finishPublish(const QString &text, bool published)
{
    setPublishing(false);
    setPublishFailed(!published);
    appendPublishLog(text);
    refresh();
}

QCoro::Task<> SourceControlModel::publishFlow(QString folder, bool isPrivate, QString name, GitTrustStore trust)
{
    QPointer<SourceControlModel> self(this);
    QFuture<std::optional<QString>> lookup = QtConcurrent::run(&findGhExecutable, m_ghSearch);
    const std::optional<QString> gh = co_await lookup;
    if (!self)
        co_return;
    if (!gh) {
        finishPublish(ghMissingLine());
        co_return;
    }

    QFuture<GitResult> gitDir = gitDirQuery(folder, trust);
    const bool isRepository = (co_await gitDir).ok();
    if (!self)
        co_return;
    if (!isRepository) {
        appendPublishLog(QString::fromUtf8("• Initializing git repository…\n"));
        QFuture<GitResult> init = gitInit(folder, trust);
        const GitResult initialised = co_await init;
        if (!self)
            co_return;
        // Without a repository gh would make a GitHub repository that nothing fills.
        if (!initialised.ok()) {
            finishPublish(failureLine(initialised.output));
            co_return;
        }
    }

    QFuture<GitResult> status = porcelainStatus(folder, trust);
    const QString pending = (co_await status).output;
    if (!self)
        co_return;
    if (!pending.isEmpty()) {
        appendPublishLog(QString::fromUtf8("• Staging and committing current work…\n"));
        QFuture<GitResult> add = addAll(folder, trust);
        co_await add;
        QFuture<GitResult> commit = initialCommit(folder, trust);
        const GitResult committed = co_await commit;
        if (!self)
            co_return;
        if (!committed.ok()) {
            finishPublish(failureLine(committed.output));
            co_return;
        }
    } else {
        QFuture<GitResult> head = headQuery(folder, trust);
        const bool hasCommit = (co_await head).ok();
        if (!self)
            co_return;
        if (!hasCommit) {
            finishPublish(QString::fromUtf8("❌ Nothing to commit yet — add a file first.\n"));
            co_return;
        }
    }

    QFuture<QProcessEnvironment> guarding = ghEnvironment(folder, trust);
    const QProcessEnvironment environment = co_await guarding;
    if (!self)
        co_return;
    appendPublishLog(QString::fromUtf8("• Creating GitHub repository…\n"));
    startGh(*gh, folder, isPrivate, name, environment);
}

void SourceControlModel::startGh(const QString &gh, const QString &folder, bool isPrivate, const QString &name,
                                 const QProcessEnvironment &environment)
{
    auto *process = new QProcess(this);
    m_gh = process;
    // One decoder for the whole stream keeps a character split between reads whole.
    m_ghDecoder = QStringDecoder(QStringDecoder::Utf8);
    process->setProgram(gh);
    process->setArguments(ghArguments(name, isPrivate, folder));
    process->setWorkingDirectory(folder);
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    connect(process, &QProcess::readyRead, this,
            [this, process] { appendPublishLog(m_ghDecoder(process->readAll())); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        finishPublish(QStringLiteral("❌ ") + process->errorString() + u'\n');
        process->deleteLater();
    });
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus exitStatus) {
        appendPublishLog(m_ghDecoder(process->readAll()));
        const int status = exitStatus == QProcess::NormalExit ? exitCode : -1;
        finishPublish(status == 0 ? QStringLiteral("✅ Published.\n")
                                  : QStringLiteral("❌ Publish failed (exit %1).\n").arg(status),
                      status == 0);
        process->deleteLater();
    });
    process->start();
}
