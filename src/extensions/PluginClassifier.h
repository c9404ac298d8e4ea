#pragma once

#include "extensions/DirEntry.h"
#include "extensions/PluginItem.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The plain rules by which a scanned plugin repository becomes items: which
// file makes a folder one item, which files travel with a skill, how a file
// is read and what it is. Anything that looks like a script is only listed
// as excluded, never taken in.
class PluginClassifier
{
public:
    static constexpr qint64 MaxSupportFileSize = 2000000;
    static constexpr qint64 MaxSupportTotal = 25000000;
    static constexpr int MaxSupportFiles = 300;
    static constexpr int FallbackDescriptionLength = 150;

    struct FrontMatter
    {
        QString name;
        QString description;
        QString body;
    };

    // The folder's SKILL.md or AGENT.md, else its first markdown file.
    static std::optional<DirEntry> pickPromptFile(const QList<DirEntry> &listing);
    static QList<PluginSupportFile> collectSupportFiles(const QString &folder, const QList<DirEntry> &tree);
    static FrontMatter parseFrontMatter(const QString &text, const QString &fallbackName);
    // `kind` is the scan root's: skill, agent or hookPrompt.
    static PluginItem classify(const QString &path, const QString &text, PluginItemKind kind,
                               const std::optional<QString> &folderName);
    // What the project holds already: lower-cased names, and file names.
    struct Existing
    {
        QSet<QString> skillNames;
        QSet<QString> roleNames;
        QSet<QString> skillFiles;
        QSet<QString> roleFiles;
    };
    // Marks and unticks a skill or agent whose lower-cased name is taken,
    // whose file exists already, or whose file an earlier item of the list
    // would write.
    static QList<PluginItem> markOverwrites(QList<PluginItem> items, const Existing &existing);
    // The file a skill or agent item is written to, below its folder.
    static QString targetFileName(const PluginItem &item);

    static QString lastComponent(const QString &path);
    // The extension, lower-cased; "" when there is none.
    static QString extension(const QString &path);
};
