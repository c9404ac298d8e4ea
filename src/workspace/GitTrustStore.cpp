#include "workspace/GitTrustStore.h"

#include "config/StoredList.h"

#include <QFileInfo>

namespace {

StoredList<GitTrustAnswer> storage()
{
    return StoredList<GitTrustAnswer>({GitTrustStore::kList, GitTrustStore::kListSetAside}, "Project trust");
}

} // namespace

GitTrustStore GitTrustStore::load()
{
    GitTrustStore store;
    store.m_answers = storage().load();
    return store;
}

void GitTrustStore::record(const QString &key, bool trusted)
{
    if (key.isEmpty())
        return;
    StoredList<GitTrustAnswer> stored = storage();
    QList<GitTrustAnswer> answers = stored.load();
    answers.removeIf([&](const GitTrustAnswer &answer) { return answer.folder == key; });
    answers.append({key, trusted});
    stored.save(answers);
}

QString GitTrustStore::folderKey(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    const QFileInfo info(folder);
    return info.isDir() ? info.canonicalFilePath() : QString();
}

GitTrust GitTrustStore::answerFor(const QString &key) const
{
    if (key.isEmpty())
        return GitTrust::unanswered;
    for (const GitTrustAnswer &answer : m_answers) {
        if (answer.folder == key)
            return answer.trusted ? GitTrust::trusted : GitTrust::untrusted;
    }
    return GitTrust::unanswered;
}
