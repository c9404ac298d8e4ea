#pragma once

#include "extensions/HookEvent.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// A prompt the user saved once that the console sends to the agent by
// itself at a lifecycle point.
struct Hook
{
    QString id;
    QString name;
    HookEvent event = HookEvent::afterAgentReply;
    QString prompt;
    bool enabled = true;

    friend bool operator==(const Hook &, const Hook &) = default;

    // A new hook: a fresh id, empty texts, after each reply, enabled.
    static Hook made();
    QJsonObject toJson() const;
    // Missing or null keys take their defaults (a missing id a fresh one); a
    // key of the wrong type or an unknown event gives none.
    static std::optional<Hook> fromJson(const QJsonObject &object);
    // The enabled hooks of `event` in `hooks`, in list order.
    static QList<Hook> enabledOf(const QList<Hook> &hooks, HookEvent event);
};
