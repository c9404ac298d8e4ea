#include "extensions/PluginPreviewer.h"

#include "core/TextTrim.h"
#include "extensions/AgentRoleStore.h"
#include "extensions/SkillsStore.h"

#include <QDir>
#include <QMap>

#include <algorithm>

namespace {

struct ScanRoot
{
    QString path;
    PluginItemKind kind;
    bool descend;
    bool descriptionRequired;
};

struct Candidate
{
    QString path;
    qint64 size = 0;
    std::optional<QString> folderName;
};

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

} // namespace

PluginClassifier::Existing PluginPreviewer::existingInProject(const SkillsStore &skills, const AgentRoleStore &roles,
                                                              const QString &projectRoot)
{
    PluginClassifier::Existing existing;
    for (const SkillFile &skill : skills.skills())
        existing.skillNames.insert(skill.name.toLower());
    for (const AgentRoleFile &role : roles.roles())
        existing.roleNames.insert(role.name.toLower());
    for (const QString &file : QDir(projectRoot + u'/' + QLatin1String(SkillsStore::Folder)).entryList(QDir::Files))
        existing.skillFiles.insert(file);
    for (const QString &file : QDir(projectRoot + u'/' + QLatin1String(AgentRoleStore::Folder)).entryList(QDir::Files))
        existing.roleFiles.insert(file);
    return existing;
}

QCoro::Task<Fetched<PluginPreview>> PluginPreviewer::preview(const GitHubReader &reader, RepoRef ref,
                                                             PluginClassifier::Existing existing)
{
    using Result = Fetched<PluginPreview>;
    const Fetched<QString> head = co_await reader.headCommit(ref);
    if (!head.ok())
        co_return Result::failed(*head.error);
    PluginPreview preview{ref, head.value, {}, false, false};

    const QString folder = TextTrim::trimmedOf(ref.subpath, u"/");
    const QString prefix = folder.isEmpty() ? QString() : folder + u'/';
    QStringList skillFolders{prefix + u"skills"_qs, prefix + u".claude/skills"_qs};
    skillFolders += co_await reader.pluginSkillPaths(ref, prefix);
    skillFolders.removeDuplicates();
    // The tree only finds the files that travel with a skill; without it there are none.
    const QList<DirEntry> tree = (co_await reader.fetchTree(ref, preview.commitSHA)).value;

    QList<ScanRoot> roots;
    for (const QString &path : skillFolders)
        roots.append({path, PluginItemKind::skill, true, false});
    roots.append({prefix + u".agents"_qs, PluginItemKind::agent, true, false});
    roots.append({prefix + u"agents"_qs, PluginItemKind::agent, true, false});
    roots.append({prefix + u"hooks"_qs, PluginItemKind::hookPrompt, false, false});
    if (!prefix.isEmpty())
        roots.append({folder, PluginItemKind::agent, false, true});

    // A rate limit ends the scan: with something found it is a partial preview.
    bool stopped = false;
    const auto rateLimited = [&](const InstallError &error) {
        if (error.kind != InstallError::Kind::rateLimited)
            return false;
        stopped = true;
        preview.rateLimited = true;
        return true;
    };

    for (const ScanRoot &root : roots) {
        if (stopped)
            break;
        const Fetched<QList<DirEntry>> listing = co_await reader.listDirectory(ref, root.path);
        if (!listing.ok()) {
            if (rateLimited(*listing.error))
                break;
            continue;
        }
        QList<Candidate> candidates;
        QMap<QString, QList<PluginSupportFile>> supportFiles;
        for (const DirEntry &entry : listing.value) {
            if (!entry.isDir) {
                candidates.append({entry.path, entry.size, std::nullopt});
                continue;
            }
            if (!root.descend)
                continue;
            const Fetched<QList<DirEntry>> inner = co_await reader.listDirectory(ref, entry.path);
            if (!inner.ok()) {
                if (rateLimited(*inner.error))
                    break;
                continue;
            }
            if (const auto prompt = PluginClassifier::pickPromptFile(inner.value))
                candidates.append({prompt->path, prompt->size, PluginClassifier::lastComponent(entry.path)});
            if (root.kind == PluginItemKind::skill)
                supportFiles.insert(entry.path, PluginClassifier::collectSupportFiles(entry.path, tree));
        }
        for (const Candidate &candidate : candidates) {
            if (stopped)
                break;
            if (preview.items.size() >= MaxItems) {
                preview.truncated = true;
                stopped = true;
                break;
            }
            if (candidate.size > MaxCandidateSize)
                continue;
            const Fetched<QString> text = co_await reader.fetchText(ref, candidate.path);
            if (!text.ok()) {
                if (rateLimited(*text.error))
                    break;
                continue;
            }
            PluginItem item = PluginClassifier::classify(candidate.path, text.value, root.kind, candidate.folderName);
            if (root.descriptionRequired && item.description.isEmpty())
                continue;
            if (item.kind == PluginItemKind::skill)
                item.supportFiles = supportFiles.value(parentOf(item.path));
            preview.items.append(item);
        }
    }
    if (preview.rateLimited && preview.items.isEmpty())
        co_return Result::failed(InstallError::rateLimited());

    preview.items = PluginClassifier::markOverwrites(preview.items, existing);
    const auto agents = std::count_if(preview.items.cbegin(), preview.items.cend(),
                                      [](const PluginItem &item) { return item.kind == PluginItemKind::agent; });
    if (agents > MaxTickedAgents) {
        for (PluginItem &item : preview.items) {
            if (item.kind == PluginItemKind::agent)
                item.selected = false;
        }
    }
    co_return Result{preview, std::nullopt};
}
