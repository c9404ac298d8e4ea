#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One template of the agent runtime's catalogue. "xcode" in `needs` makes it
// an Apple template, "android" an Android one.
struct ProjectTemplate
{
    QString id;
    QString name;
    QString summary;
    QString needs;
    QString needs_label;
    QString run; // may hold "__NAME__" and "__PKG__"

    bool operator==(const ProjectTemplate &) const = default;
    // Every key present and a string; none otherwise.
    static std::optional<ProjectTemplate> fromJson(const QJsonValue &json);
};

// One titled group of the catalogue, its templates in catalogue order.
struct TemplateGroup
{
    QString group;
    QList<ProjectTemplate> items;

    bool operator==(const TemplateGroup &) const = default;
    static std::optional<TemplateGroup> fromJson(const QJsonValue &json);

    // The catalogue printed by the runtime: the last line that begins with
    // "[" decoded as an array of groups. None when there is no such line or
    // it does not decode in full (one bad entry spoils the whole).
    static std::optional<QList<TemplateGroup>> parseCatalog(const QString &printed);
};
