#include "workspace/GitWorkTree.h"

#include "project/ProjectFileReader.h"
#include "workspace/GitOverrides.h"
#include "workspace/GitProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <optional>

namespace {

// git's link files hold one path; anything longer is not one of them.
constexpr qint64 LinkFileCap = 4096;

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

bool within(const QString &path, const QString &folder)
{
    return !path.isEmpty() && !folder.isEmpty() && (path == folder || path.startsWith(folder + u'/'));
}

QString resolvedAgainst(const QString &folder, const QString &path)
{
    return QDir::cleanPath(QDir(folder).absoluteFilePath(path));
}

bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The first line of one of git's small link files, read without waiting on
// a FIFO; nothing when it is no small regular file.
std::optional<QString> firstLine(const QString &path)
{
    const ProjectFileReader::Result read
        = ProjectFileReader::userChosen(ProjectFileReader::Kind::SmallText).withCap(LinkFileCap).read(path);
    if (!read.ok())
        return std::nullopt;
    QByteArray line = read.bytes;
    const qsizetype newline = line.indexOf('\n');
    if (newline >= 0)
        line.truncate(newline);
    if (line.endsWith('\r'))
        line.chop(1);
    return QFile::decodeName(line);
}

// A linked work tree's git folder lies in the main repository's "worktrees"
// and names the work tree's `.git` file in its own "gitdir".
bool namesThisLinkedWorkTree(const QString &gitDir, const QString &commonDir, const QString &dotGit)
{
    if (gitDir == commonDir || QFileInfo(gitDir).path() != commonDir + QStringLiteral("/worktrees"))
        return false;
    const std::optional<QString> back = firstLine(gitDir + QStringLiteral("/gitdir"));
    return back && !back->isEmpty() && canonical(resolvedAgainst(gitDir, *back)) == canonical(dotGit);
}

// A submodule's git folder names its work tree in its own core.worktree;
// git writes it there when it moves the folder into the superproject.
bool namesThisSubmodule(const QString &git, const QString &gitDir, const QString &commonDir, const QString &root)
{
    if (gitDir != commonDir || git.isEmpty())
        return false;
    QProcess process;
    process.setProgram(git);
    process.setArguments({QStringLiteral("config"), QStringLiteral("--file"), gitDir + QStringLiteral("/config"),
                          QStringLiteral("--get"), QStringLiteral("core.worktree")});
    process.setProcessEnvironment(GitOverrides::listingEnvironment());
    process.setStandardInputFile(QProcess::nullDevice());
    if (GitProcess::runBounded(process) != GitProcess::Outcome::finished || process.exitCode() != 0)
        return false;
    const QString named = QFile::decodeName(process.readAllStandardOutput()).trimmed();
    return !named.isEmpty() && canonical(resolvedAgainst(gitDir, named)) == root;
}

} // namespace

GitWorkTree GitWorkTree::forProject(const QString &git, const QString &root)
{
    GitWorkTree where;
    if (root.isEmpty()) {
        where.m_refusal = QString::fromLatin1(NoProjectMessage);
        return where;
    }
    where.m_workTree = QDir::cleanPath(root);
    const QString dotGit = where.m_workTree + QStringLiteral("/.git");
    where.m_gitDir = dotGit;
    where.m_commonDir = dotGit;
    // No repository here (yet): git says so, and "init" makes it in the
    // project; git never looks for one above.
    if (!present(dotGit))
        return where;

    const auto refuse = [&where](const QString &leadsTo) {
        where.m_refusal = QString::fromLatin1(RefusedMessage).arg(leadsTo);
        return where;
    };
    const QFileInfo entry(dotGit);
    QString target = dotGit;
    if (entry.isFile()) {
        const std::optional<QString> link = firstLine(dotGit);
        const QString prefix = QStringLiteral("gitdir: ");
        if (!link || !link->startsWith(prefix))
            return refuse(dotGit);
        target = resolvedAgainst(where.m_workTree, link->mid(prefix.size()));
    } else if (!entry.isDir()) {
        return refuse(dotGit);
    }
    const QString gitDir = canonical(target);
    if (gitDir.isEmpty() || !QFileInfo(gitDir).isDir())
        return refuse(target);

    // A "commondir" holds the repository's history and configuration
    // somewhere else; it is followed as far as the git folder itself.
    QString commonDir = gitDir;
    const QString commonLink = gitDir + QStringLiteral("/commondir");
    if (present(commonLink)) {
        const std::optional<QString> common = firstLine(commonLink);
        if (!common || common->isEmpty())
            return refuse(commonLink);
        commonDir = canonical(resolvedAgainst(gitDir, *common));
        if (commonDir.isEmpty())
            return refuse(resolvedAgainst(gitDir, *common));
    }

    const QString project = canonical(where.m_workTree);
    const bool ownRepository = within(gitDir, project) && within(commonDir, project);
    if (!ownRepository && !namesThisLinkedWorkTree(gitDir, commonDir, dotGit)
        && !namesThisSubmodule(git, gitDir, commonDir, project))
        return refuse(commonDir == gitDir || within(commonDir, project) ? gitDir : commonDir);
    // The folder checked, not the link: git does not read the link again.
    where.m_gitDir = gitDir;
    where.m_commonDir = commonDir;
    return where;
}

QStringList GitWorkTree::options() const
{
    return {QStringLiteral("--git-dir=") + m_gitDir, QStringLiteral("--work-tree=") + m_workTree};
}

void GitWorkTree::applyTo(QProcessEnvironment &environment) const
{
    environment.insert(QStringLiteral("GIT_DIR"), m_gitDir);
    environment.insert(QStringLiteral("GIT_WORK_TREE"), m_workTree);
    environment.insert(QStringLiteral("GIT_COMMON_DIR"), m_commonDir);
}

void GitWorkTree::clearInherited(QProcessEnvironment &environment)
{
    // The user's own configuration files, identity and ssh: none of them
    // chooses a repository, an index or a work tree.
    static const QStringList kept{
        QStringLiteral("GIT_CONFIG_GLOBAL"),   QStringLiteral("GIT_CONFIG_SYSTEM"),
        QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("GIT_AUTHOR_NAME"),
        QStringLiteral("GIT_AUTHOR_EMAIL"),    QStringLiteral("GIT_COMMITTER_NAME"),
        QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("GIT_SSH"),
        QStringLiteral("GIT_SSH_COMMAND"),     QStringLiteral("GIT_SSH_VARIANT"),
    };
    const QStringList keys = environment.keys();
    for (const QString &key : keys) {
        if (key.startsWith(QLatin1String("GIT_")) && !kept.contains(key))
            environment.remove(key);
    }
}
