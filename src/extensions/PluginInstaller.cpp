/*
 * Installs the ticked items of a scanned plugin. Skills and agents become markdown files written
 * through ContainedWriter, hook prompts become entries of the HookStore, and a JSON install record
 * ends the run. The work is one coroutine that handles the items in order and suspends for support
 * file downloads; a failed write becomes a note in the returned list and does not stop the rest.
 * The helpers before it build names, footers and the record from their arguments.
 */
#include "extensions/PluginInstaller.h"

#include "extensions/AgentRoleFile.h"
#include "extensions/AgentRoleStore.h"
#include "extensions/ContainedWriter.h"
#include "extensions/HookStore.h"
#include "extensions/SkillFile.h"
#include "extensions/SkillsStore.h"

#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>

namespace {

// Lower-cases the text and joins its runs of letters and digits with single dashes:
// "plugins/My_Tool" gives "plugins-my-tool", and text with neither letters nor digits gives "".
QString slug(const QString &text)
{
    QStringList pieces;
    QString piece;
    for (const QChar c : text.toLower()) {
        if (c.isLetterOrNumber()) {
            piece += c;
        } else if (!piece.isEmpty()) {
            pieces.append(piece);
            piece.clear();
        }
    }
    // The last run has no separator after it to close it, so it is added here.
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces.join(u'-');
}

// Both hook kinds are recorded as "hook"; the status written beside the type tells an excluded one
// apart.
QString recordType(PluginItemKind kind)
{
    switch (kind) {
    case PluginItemKind::skill:
        return QStringLiteral("skill");
    case PluginItemKind::agent:
        return QStringLiteral("agent");
    case PluginItemKind::hookPrompt:
    case PluginItemKind::hookExcluded:
        return QStringLiteral("hook");
    case PluginItemKind::other:
        break;
    }
    return QStringLiteral("other");
}

QString notWrittenNote(const QString &name)
{
    return name + QStringLiteral(": could not be written");
}

} // namespace

QString PluginInstaller::dateText(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

QString PluginInstaller::recordFileName(const RepoRef &ref)
{
    // Owner "octo", repo "tools" and subpath "plugins/lint" give "octo-tools-plugins-lint.json".
    // The git ref is not part of the name, so another ref of the same place uses the same record
    // file.
    QString name = ref.owner + u'-' + ref.repo;
    if (!ref.subpath.isEmpty())
        name += u'-' + slug(ref.subpath);
    return name + QStringLiteral(".json");
}

QString PluginInstaller::attributionFooter(const QString &webHost, const RepoRef &ref, const QString &commit,
                                           const QDate &date)
{
    // The blank line before the dashes matters: directly under a line of text, markdown would read
    // them as a heading underline.
    return QStringLiteral("\n\n---\n_Installed from ") + webHost + u'/' + ref.owner + u'/' + ref.repo
           + QStringLiteral(" @ ") + commit.left(7) + QStringLiteral(" on ") + dateText(date) + QStringLiteral("._");
}

QString PluginInstaller::supportFilesFooter(const QString &name)
{
    return QStringLiteral("\n\n---\n_This skill's files (scripts, data, references) are installed in `skills/") + name
           + QStringLiteral("/`. Paths above are relative to that folder, and any `${CLAUDE_PLUGIN_ROOT}/…/skills/")
           + name + QStringLiteral("/` prefix means the same folder — e.g. run `python skills/") + name
           + QStringLiteral("/scripts/<script>.py <args>` from the project root._");
}

QString PluginInstaller::supportFolderName(const QString &name)
{
    // A name that is no single path component falls back to the skill's file name less its last
    // three characters. Other names stay unchanged, as supportFilesFooter tells the reader to look
    // in `skills/` under that very name.
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\'))
        return SkillFile::fileNameForName(name).chopped(3);
    return name;
}

QByteArray PluginInstaller::installRecord(const PluginPreview &preview, const QSet<QString> &chosenPaths,
                                          const QString &webHost, const QDate &date)
{
    QJsonArray items;
    for (const PluginItem &item : preview.items) {
        QJsonObject entry{{QStringLiteral("type"), recordType(item.kind)},
                          {QStringLiteral("name"), item.name},
                          {QStringLiteral("sourcePath"), item.path}};
        // Exclusion is tested first, so an excluded item is never recorded as installed, even when
        // its path is among the chosen ones.
        entry.insert(QStringLiteral("status"), item.isExcluded()                 ? QStringLiteral("excluded")
                                               : chosenPaths.contains(item.path) ? QStringLiteral("installed")
                                                                                 : QStringLiteral("skipped"));
        if (item.excludeReason)
            entry.insert(QStringLiteral("reason"), *item.excludeReason);
        items.append(entry);
    }
    // QJsonObject keeps its keys sorted, as the record wants them.
    const QJsonObject record{{QStringLiteral("version"), 1},
                             {QStringLiteral("source"), webHost + u'/' + preview.ref.owner + u'/' + preview.ref.repo},
                             {QStringLiteral("commit"), preview.commitSHA},
                             {QStringLiteral("installedAt"), dateText(date)},
                             {QStringLiteral("items"), items}};
    return QJsonDocument(record).toJson(QJsonDocument::Indented);
}

bool PluginInstaller::writeInstallRecord(const PluginPreview &preview, const QSet<QString> &chosenPaths,
                                         const QString &projectRoot, const QString &webHost)
{
    // The date is passed in, which leaves installRecord dependent on its arguments alone.
    return ContainedWriter(projectRoot)
        .write(QLatin1String(RecordFolder) + u'/' + recordFileName(preview.ref),
               installRecord(preview, chosenPaths, webHost, QDate::currentDate()));
}

// The preview, items and targets are taken by value so that they live in the coroutine across its
// suspensions. `reader` is held by reference and must outlive the task.
QCoro::Task<QStringList> PluginInstaller::install(const GitHubReader &reader, PluginPreview preview,
                                                  QList<PluginItem> items, Targets targets,
                                                  SupportFileProgress progress)
{
    // The record walks preview.items while the ticks are in `items`, so the choice is carried over
    // by source path.
    QSet<QString> chosenPaths;
    for (const PluginItem &item : items) {
        if (item.selected)
            chosenPaths.insert(item.path);
    }
    const QString webHost = reader.hosts().webHost;
    // Made once, so all items of one install carry the same date even if the downloads run past
    // midnight.
    const QString footer = attributionFooter(webHost, preview.ref, preview.commitSHA, QDate::currentDate());
    const ContainedWriter project(targets.projectRoot);
    // The stores may go while a download is in flight.
    const QPointer<SkillsStore> skills = targets.skills;
    // Each store pointer is tested again right before use, since it may have become null during a
    // co_await.
    const QPointer<AgentRoleStore> roles = targets.roles;
    const QPointer<HookStore> hooks = targets.hooks;
    QStringList notes;
    int supportTotal = 0;
    // Summed up before any download so that the first progress call already has the final total.
    for (const PluginItem &item : items) {
        if (item.selected && item.kind == PluginItemKind::skill)
            supportTotal += int(item.supportFiles.size());
    }
    int supportDone = 0;
    // Holds only the names given out in this run; files already in the project are not looked at
    // here.
    QSet<QString> skillFiles;

    for (const PluginItem &item : items) {
        if (!item.selected || item.isExcluded())
            continue;
        if (item.kind == PluginItemKind::skill) {
            QString text = item.content;
            if (!item.supportFiles.isEmpty()) {
                const QString folder = QLatin1String(SkillsStore::Folder) + u'/' + supportFolderName(item.name);
                int written = 0;
                for (const PluginSupportFile &file : item.supportFiles) {
                    // Fetched at the previewed commit, the one named in the footer and the record,
                    // not at whatever the ref points to by now.
                    const Fetched<QByteArray> bytes
                        = co_await reader.fetchData(preview.ref, file.path, preview.commitSHA);
                    // A failed download or write only lowers the count: with one failure among
                    // four files the note reads "3/4", and the skill itself is still written.
                    if (bytes.ok() && project.write(folder + u'/' + file.relative, bytes.value))
                        ++written;
                    // Counts files dealt with, failed ones included, so the progress does not
                    // stall on an error.
                    if (progress)
                        progress(++supportDone, supportTotal);
                }
                text += supportFilesFooter(item.name);
                notes.append(item.name
                             + QStringLiteral(": %1/%2 support files").arg(written).arg(item.supportFiles.size()));
            }
            text += footer;
            // Two skills whose names make one file name are two files: the
            // second would replace the first and the summary count one too many.
            QString fileName = SkillFile::fileNameForName(item.name);
            // For two skills named "lint" the second file name is made from "lint-2", then
            // "lint-3" if that is taken as well. Only the file name changes; the skill keeps its
            // own name inside the file.
            for (int number = 2; skillFiles.contains(fileName); ++number)
                fileName = SkillFile::fileNameForName(item.name + u'-' + QString::number(number));
            skillFiles.insert(fileName);
            const SkillFile skill{fileName, item.name, item.description, text};
            if (!project.write(QLatin1String(SkillsStore::Folder) + u'/' + fileName, skill.serialized().toUtf8()))
                notes.append(notWrittenNote(item.name));
            // The file was written past the store, which therefore has to read its folder again.
            if (skills)
                skills->reload();
        } else if (item.kind == PluginItemKind::agent) {
            const QString fileName = AgentRoleFile::fileNameForName(item.name);
            const AgentRoleFile role{fileName, item.name, item.description, item.content + footer};
            if (!project.write(QLatin1String(AgentRoleStore::Folder) + u'/' + fileName, role.render().toUtf8()))
                notes.append(notWrittenNote(item.name));
            if (roles)
                roles->reload();
        } else if (item.kind == PluginItemKind::hookPrompt && hooks) {
            // The prompt is stored without the attribution footer, so a later install can compare
            // it with the plugin's text unchanged.
            Hook hook = Hook::made();
            hook.name = item.name;
            hook.event = HookEvent::afterAgentReply;
            hook.prompt = item.content;
            hook.enabled = true;
            // A hook of that name is the user's to keep: the same prompt is
            // this plugin's hook installed before (left as the user set it,
            // not a second one firing beside it); another prompt is the
            // user's own, never replaced.
            const QList<Hook> existing = hooks->hooks();
            // Name and event must both match; a hook of the same name on another event does not
            // stand in the way.
            const auto earlier = std::find_if(existing.cbegin(), existing.cend(), [&](const Hook &h) {
                return h.name == hook.name && h.event == hook.event;
            });
            if (earlier == existing.cend())
                hooks->upsert(hook);
            else if (earlier->prompt != hook.prompt)
                notes.append(item.name
                             + QStringLiteral(": you already have a hook of this name; yours was kept and the "
                                              "plugin's hook was not added."));
        }
    }
    // Written last and even when nothing was ticked, since the record lists skipped and excluded
    // items too.
    if (!writeInstallRecord(preview, chosenPaths, targets.projectRoot, webHost))
        notes.append(QStringLiteral("The install record could not be written."));
    co_return notes;
}
