#pragma once

#include "workspace/GitTrust.h"
#include "workspace/GitTrustAnswer.h"

#include <QList>
#include <QString>

// The user's answers to whether a project's git may run the project's hooks
// and configured programs, one per folder, kept in the account scope's
// defaults and never in the project, whose files anyone may have written.
// A folder is known by its canonical path, so that a link turned towards
// another folder does not take the answer along.
//
// A loaded store is a plain value: it is read on the window's thread and can
// be handed to a worker, which looks folders up in it.
class GitTrustStore
{
public:
    static constexpr auto kList = "sourceControl.trust";
    // Where a stored value that is no list is kept before a save replaces it.
    static constexpr auto kListSetAside = "sourceControl.trust.unreadable";

    // The answers stored now in the active account scope.
    static GitTrustStore load();
    // Records the answer for the folder `key` (as folderKey gives it) in the
    // active account scope, over an earlier one.
    static void record(const QString &key, bool trusted);

    // The canonical path of the project `folder`; empty when it does not
    // exist. Touches the file system.
    static QString folderKey(const QString &folder);

    // The answer for the folder `key`; unanswered for an empty key.
    GitTrust answerFor(const QString &key) const;
    // The same for a project folder as it is named.
    GitTrust answerForFolder(const QString &folder) const { return answerFor(folderKey(folder)); }

    QList<GitTrustAnswer> answers() const { return m_answers; }

private:
    QList<GitTrustAnswer> m_answers;
};
