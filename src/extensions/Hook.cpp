#include "extensions/Hook.h"

#include <QJsonValue>
#include <QUuid>

namespace {

QString freshHookId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The text under `key`, the fallback when it is missing or null, none when it is no text.
std::optional<QString> hookText(const QJsonObject &object, const QString &key, const QString &fallback)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

Hook Hook::made()
{
    return Hook{freshHookId(), {}, HookEvent::afterAgentReply, {}, true};
}

QJsonObject Hook::toJson() const
{
    return QJsonObject{{u"id"_qs, id},
                       {u"name"_qs, name},
                       {u"event"_qs, hookEventRawValue(event)},
                       {u"prompt"_qs, prompt},
                       {u"enabled"_qs, enabled}};
}

std::optional<Hook> Hook::fromJson(const QJsonObject &object)
{
    const auto id = hookText(object, u"id"_qs, freshHookId());
    const auto name = hookText(object, u"name"_qs, {});
    const auto prompt = hookText(object, u"prompt"_qs, {});
    const auto eventText = hookText(object, u"event"_qs, hookEventRawValue(HookEvent::afterAgentReply));
    const auto event = eventText ? hookEventFromRawValue(*eventText) : std::nullopt;
    const QJsonValue enabled = object.value(u"enabled"_qs);
    const bool enabledValid = enabled.isUndefined() || enabled.isNull() || enabled.isBool();
    if (!id || !name || !prompt || !event || !enabledValid)
        return std::nullopt;
    return Hook{*id, *name, *event, *prompt, enabled.isBool() ? enabled.toBool() : true};
}
