#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// One question of a multi-question form; `id` is its position in the form.
struct AskItem
{
    int id = 0;
    QString question;
    QStringList options;

    friend bool operator==(const AskItem &, const AskItem &) = default;
    QJsonObject toJson() const;
};
