/*
 * Decides what the files of a scanned plugin become. A folder listing is reduced to its prompt
 * file and its support files, a file's text is split into front matter and body, and classify
 * builds the item from that or marks it as excluded. markOverwrites then goes over the finished
 * items and unticks those that would hit something already there. Nothing here reads or writes
 * files; all input comes in as arguments.
 */
#include "extensions/PluginClassifier.h"

#include "core/TextTrim.h"
#include "extensions/AgentRoleFile.h"
#include "extensions/SkillFile.h"

#include <QStringList>

namespace {

bool isPromptName(const QString &path)
{
    const QString name = PluginClassifier::lastComponent(path).toLower();
    return name == u"skill.md" || name == u"agent.md";
}

} // namespace

QString PluginClassifier::lastComponent(const QString &path)
{
    return path.section(u'/', -1);
}

QString PluginClassifier::extension(const QString &path)
{
    const QString name = lastComponent(path);
    // The last dot counts: "a.tar.gz" gives "gz", ".gitignore" gives "gitignore", and "notes."
    // gives "".
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

std::optional<DirEntry> PluginClassifier::pickPromptFile(const QList<DirEntry> &listing)
{
    QList<DirEntry> files;
    for (const DirEntry &entry : listing) {
        if (!entry.isDir)
            files.append(entry);
    }
    // A full pass for the prompt names comes first, so a README.md listed earlier does not win
    // over SKILL.md.
    for (const DirEntry &file : files) {
        if (isPromptName(file.path))
            return file;
    }
    for (const DirEntry &file : files) {
        if (extension(file.path) == u"md")
            return file;
    }
    return std::nullopt;
}

QList<PluginSupportFile> PluginClassifier::collectSupportFiles(const QString &folder, const QList<DirEntry> &tree)
{
    // The slash keeps sibling folders out: "skills/foo" must not match "skills/foobar/x.py".
    const QString prefix = folder + u'/';
    QList<PluginSupportFile> taken;
    qint64 total = 0;
    for (const DirEntry &entry : tree) {
        if (!entry.path.startsWith(prefix))
            continue;
        const QString relative = entry.path.mid(prefix.size());
        // Prompt names are left out at any depth, but the dot test sees only the start of the
        // relative path. A file too big for the remaining total is skipped, not the end: with
        // 24,000,000 bytes taken, one of 1,500,000 is passed over and a later one of 900,000 still
        // fits.
        if (isPromptName(relative) || relative.startsWith(u'.') || entry.size > MaxSupportFileSize
            || total + entry.size > MaxSupportTotal)
            continue;
        if (taken.size() >= MaxSupportFiles)
            break;
        taken.append({entry.path, relative, entry.size});
        total += entry.size;
    }
    return taken;
}

PluginClassifier::FrontMatter PluginClassifier::parseFrontMatter(const QString &text, const QString &fallbackName)
{
    // These defaults stand when there is no front matter or its closing line is missing: the whole
    // text is then the body.
    FrontMatter read{fallbackName, {}, text};
    if (text.startsWith(u"---")) {
        // For "---\nname: x\n---\nBody" the close is found at 11, the front part is "\nname: x"
        // and the body, after its leading line breaks are removed, is "Body".
        if (const qsizetype close = text.indexOf(u"\n---", 3); close >= 0) {
            const QString front = text.mid(3, close - 3);
            QString body = text.mid(close + 4);
            while (body.startsWith(u'\n'))
                body.remove(0, 1);
            read.body = body;
            for (const QString &line : front.split(u'\n', Qt::SkipEmptyParts)) {
                // Only the first colon splits, so "description: use: this" keeps "use: this" as
                // its value.
                const qsizetype colon = line.indexOf(u':');
                if (colon < 0)
                    continue;
                const QString key = line.left(colon).trimmed().toLower();
                const QString value = TextTrim::trimmedOf(line.mid(colon + 1), u" \t\"'");
                // An empty value must not wipe the fallback name.
                if (value.isEmpty())
                    continue;
                if (key == u"name")
                    read.name = value;
                else if (key == u"description" || key == u"desc")
                    read.description = value;
            }
        }
    }
    // Takes the body's first non-empty line as it stands, heading marks included, cut to
    // FallbackDescriptionLength.
    if (read.description.isEmpty()) {
        const QStringList lines = read.body.split(u'\n', Qt::SkipEmptyParts);
        if (!lines.isEmpty())
            read.description = lines.first().left(FallbackDescriptionLength);
    }
    return read;
}

PluginItem PluginClassifier::classify(const QString &path, const QString &text, PluginItemKind kind,
                                      const std::optional<QString> &folderName)
{
    const QString ext = extension(path);
    // A file without an extension counts as executable too, and "#!" at the start does so even for
    // a ".md" file.
    const bool looksExecutable = text.startsWith(u"#!") || (ext != u"md" && ext != u"txt");
    // A given folder name is used whole; otherwise "tools/review.md" gives "review".
    QString baseName = folderName.value_or(lastComponent(path));
    if (!folderName && !ext.isEmpty())
        baseName.remove(u'.' + ext, Qt::CaseSensitive);
    const FrontMatter read = parseFrontMatter(text, baseName);

    PluginItem item;
    item.path = path;
    item.description = read.description;
    // An excluded item keeps its raw text and file-based name, so front matter cannot rename it.
    // The root's kind then lives on only in the reason.
    if (looksExecutable) {
        item.kind = PluginItemKind::hookExcluded;
        item.name = baseName;
        item.content = text;
        item.excludeReason = kind == PluginItemKind::hookPrompt
                                 ? QStringLiteral("Executable script, not a prompt — never auto-imported.")
                                 : QStringLiteral("Looks like executable code, not markdown — skipped.");
    } else {
        item.kind = kind;
        item.name = read.name;
        item.content = read.body;
    }
    return item;
}

QString PluginClassifier::targetFileName(const PluginItem &item)
{
    if (item.kind == PluginItemKind::skill)
        return SkillFile::fileNameForName(item.name);
    if (item.kind == PluginItemKind::agent)
        return AgentRoleFile::fileNameForName(item.name);
    return {};
}

QList<PluginItem> PluginClassifier::markOverwrites(QList<PluginItem> items, const Existing &existing)
{
    // Working copies that grow with each item, so later items are also checked against earlier
    // ones.
    QSet<QString> skillFiles = existing.skillFiles;
    QSet<QString> roleFiles = existing.roleFiles;
    for (PluginItem &item : items) {
        const bool isSkill = item.kind == PluginItemKind::skill;
        if (!isSkill && item.kind != PluginItemKind::agent)
            continue;
        QSet<QString> &files = isSkill ? skillFiles : roleFiles;
        const QString file = targetFileName(item);
        const bool nameTaken = (isSkill ? existing.skillNames : existing.roleNames).contains(item.name.toLower());
        if (nameTaken || files.contains(file)) {
            item.wouldOverwrite = true;
            item.selected = false;
        }
        // Added even for an unticked item, so a third item with the same file is marked as well.
        files.insert(file);
    }
    return items;
}
