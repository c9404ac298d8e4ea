#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <utility>

class GitWorkTree;

// What keeps a git that the program starts for the user, or a tool that
// runs git itself (gh), from running a program that the repository names.
// A repository's own configuration (.git/config, its includes, the
// worktree's) came with the folder; the user's global and system
// configuration is theirs and keeps applying.
//
// Some settings are always overridden, since a repository can use them
// without a config entry or they cost nothing to pin: hooks, the file-system
// monitor, the pager, the password prompt, credential helpers and the ext
// transport. Every other setting that names a program (filters, textconv,
// ssh, signing, editors, remote pack programs) is overridden only where the
// repository's configuration sets it. Each override takes the user's own
// value of that name when they have one, else a harmless one; credential
// helpers start a fresh list that holds only the user's helpers.
class GitOverrides
{
public:
    using Entry = std::pair<QString, QString>;

    // The overrides for a git run in the project `folder`, from what
    // `git config --list --show-scope -z` says there with git pinned to it
    // (GitWorkTree). Blocking: call it off the window's thread. The fixed
    // overrides alone when git cannot say; `timedOut`, when given, tells
    // whether that was because git did not answer.
    static GitOverrides forFolder(const QString &git, const QString &folder);
    static GitOverrides forWorkTree(const QString &git, const GitWorkTree &where, bool *timedOut = nullptr);
    // The same from that listing: NUL-separated pairs of a scope and a
    // "key\nvalue" (or a bare key for a value-less entry).
    static GitOverrides fromConfigListing(const QByteArray &listing);
    // No overrides: for a project the user trusts, whose git runs as plain
    // git would, only without a terminal to prompt on or a pager to page.
    static GitOverrides none() { return {}; }

    // Key and value pairs, in the order git should apply them.
    const QList<Entry> &entries() const { return m_entries; }

    // The options that go before the subcommand: "--no-pager" and a
    // "-c key=value" for each entry whose key can be spelled that way.
    QStringList globalOptions() const;
    // `arguments` (subcommand first) with what keeps that subcommand from
    // running diff programs or looking into submodules' own repositories.
    static QStringList guardedSubcommand(const QStringList &arguments);

    // The user's tool environment without the git variables the program
    // inherited (GitWorkTree::clearInherited), with the entries as
    // GIT_CONFIG_COUNT entries, no prompt for a password, no pager.
    QProcessEnvironment environment() const;
    // The same variables added to `environment`, after any GIT_CONFIG_COUNT
    // entries it holds.
    void applyTo(QProcessEnvironment &environment) const;

    // The environment under which the listing is read.
    static QProcessEnvironment listingEnvironment();

private:
    QList<Entry> m_entries;
};
