#pragma once

#include "project/RepoRef.h"

#include <QList>
#include <QString>

#include <optional>

// What a scan of a plugin repository found, as the install sheet shows it.
enum class PluginItemKind { skill, agent, hookPrompt, hookExcluded, other };

// A file shipped with a skill, installed beside it.
struct PluginSupportFile
{
    QString path; // from the repository root
    QString relative; // below the skill's folder
    qint64 size = 0;

    friend bool operator==(const PluginSupportFile &, const PluginSupportFile &) = default;
};

// One file found in the repository; its identity is `path`.
struct PluginItem
{
    QString path;
    QString name;
    QString description;
    QString content; // text after the front matter; the whole text when excluded
    PluginItemKind kind = PluginItemKind::other;
    std::optional<QString> excludeReason;
    bool selected = true; // excluded items too; the install ignores them
    bool wouldOverwrite = false;
    QList<PluginSupportFile> supportFiles;

    friend bool operator==(const PluginItem &, const PluginItem &) = default;
    bool isExcluded() const { return kind == PluginItemKind::hookExcluded || kind == PluginItemKind::other; }
};

// The outcome of one scan; `truncated` and `rateLimited` are never both set.
struct PluginPreview
{
    RepoRef ref;
    QString commitSHA;
    QList<PluginItem> items;
    bool truncated = false;
    bool rateLimited = false;
};
