#pragma once

#include "runtime/AskItem.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One question, or a form of several (`items` not empty), from the agent.
struct AskRequest
{
    QString id;
    QString question;
    QStringList options;
    QList<AskItem> items;

    friend bool operator==(const AskRequest &, const AskRequest &) = default;
    QJsonObject toJson() const;
};

Q_DECLARE_METATYPE(AskRequest)
