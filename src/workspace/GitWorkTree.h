#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Where a git that the program starts for a project works: the project
// folder is the work tree and its own git folder the repository, named to git
// explicitly, so that neither the repository's configuration (core.worktree,
// core.bare) nor the program's environment (GIT_DIR, GIT_WORK_TREE,
// GIT_INDEX_FILE, …) can move git to another folder, and git never looks for
// a repository above the project.
//
// A `.git` that leads out of the project (a "gitdir:" file, a link, or a
// "commondir" inside it) is followed only where git itself made it so: a
// linked work tree, whose git folder names this `.git` back, and a
// submodule, whose git folder sits in the `.git/modules` of a folder above
// the project and names the project as its work tree. Any other is refused:
// a planted link would hand the panel another repository's index and
// history, and a discard would then write that repository's files into the
// project.
class GitWorkTree
{
public:
    // Blocking (a submodule's link is checked with git): call it off the
    // window's thread. `git` is the executable to ask.
    static GitWorkTree forProject(const QString &git, const QString &root);

    bool usable() const { return m_refusal.isEmpty(); }
    // Why git is not run here; empty when it is.
    QString refusal() const { return m_refusal; }
    QString workTree() const { return m_workTree; }
    // The project's `.git` as git should open it; it need not exist yet (a
    // folder without a repository, where "init" makes one).
    QString gitDir() const { return m_gitDir; }
    // Where the repository keeps its history: the git folder itself, or for
    // a linked work tree the main repository's, as checked.
    QString commonDir() const { return m_commonDir; }

    // "--git-dir=…" and "--work-tree=…", before the subcommand.
    QStringList options() const;
    // GIT_DIR, GIT_WORK_TREE and GIT_COMMON_DIR (so that a "commondir"
    // written after the check is not read), for git and for the tools that
    // run git themselves (gh), in an environment whose inherited git
    // variables are gone already (GitOverrides::environment).
    void applyTo(QProcessEnvironment &environment) const;

    // Removes the git variables the program inherited, which could point git
    // at another repository, index or object store, or add configuration.
    // What stays names only the user's own configuration files and identity.
    static void clearInherited(QProcessEnvironment &environment);

    static constexpr auto NoProjectMessage = "No project folder is open.";
    static constexpr auto RefusedMessage
        = "The project's .git leads to a repository outside the project (%1), so git is not run on it.";

private:
    QString m_workTree;
    QString m_gitDir;
    QString m_commonDir;
    QString m_refusal;
};
