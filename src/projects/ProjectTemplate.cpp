/*
 * Turns the catalogue's printed JSON into groups of templates. parseCatalog finds the line and
 * decodes each group, which in turn decodes its items; a missing value at any level is passed up,
 * so callers get the full catalogue or none.
 */
#include "projects/ProjectTemplate.h"

#include "core/StoredJsonFields.h"

#include <QJsonArray>
#include <QJsonDocument>

std::optional<ProjectTemplate> ProjectTemplate::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const auto id = StoredJsonFields::requiredText(object, "id");
    const auto name = StoredJsonFields::requiredText(object, "name");
    const auto summary = StoredJsonFields::requiredText(object, "summary");
    const auto needs = StoredJsonFields::requiredText(object, "needs");
    const auto needsLabel = StoredJsonFields::requiredText(object, "needs_label");
    const auto run = StoredJsonFields::requiredText(object, "run");
    if (!id || !name || !summary || !needs || !needsLabel || !run)
        return std::nullopt;
    // All six members are strings, so the compiler would not notice a swap: this order must follow
    // the declaration.
    return ProjectTemplate{*id, *name, *summary, *needs, *needsLabel, *run};
}

std::optional<TemplateGroup> TemplateGroup::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const auto title = StoredJsonFields::requiredText(object, "group");
    const QJsonValue items = object.value(QLatin1String("items"));
    if (!title || !items.isArray())
        return std::nullopt;
    TemplateGroup group{*title, {}};
    for (const QJsonValue &item : items.toArray()) {
        auto entry = ProjectTemplate::fromJson(item);
        if (!entry)
            return std::nullopt;
        group.items.append(*entry);
    }
    return group;
}

std::optional<QList<TemplateGroup>> TemplateGroup::parseCatalog(const QString &printed)
{
    const QStringList lines = printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The search runs backwards and stops at the first match, so the whole array has to be printed
    // on one line, as json.dumps does by default.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->startsWith(QLatin1Char('[')))
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line->toUtf8());
        if (!document.isArray())
            return std::nullopt;
        QList<TemplateGroup> groups;
        for (const QJsonValue &value : document.array()) {
            auto group = fromJson(value);
            if (!group)
                return std::nullopt;
            groups.append(*group);
        }
        // A printed "[]" arrives here as an empty list, which is a valid catalogue and distinct
        // from none.
        return groups;
    }
    return std::nullopt;
}
