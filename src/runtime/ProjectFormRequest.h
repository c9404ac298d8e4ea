#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// The agent asks for the new-project form (answered by the new-project form itself).
struct ProjectFormRequest
{
    QString id;
    QString platform;

    friend bool operator==(const ProjectFormRequest &, const ProjectFormRequest &) = default;
    QJsonObject toJson() const { return {{QStringLiteral("id"), id}, {QStringLiteral("platform"), platform}}; }
};

Q_DECLARE_METATYPE(ProjectFormRequest)
