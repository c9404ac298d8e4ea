#include "extensions/Hook.h"
#include "core/StoredJsonFields.h"

#include <QJsonValue>
#include <QUuid>

namespace {

QString freshHookId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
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
    const auto id = StoredJsonFields::textOr(object, u"id"_qs, freshHookId());
    const auto name = StoredJsonFields::textOr(object, u"name"_qs, {});
    const auto prompt = StoredJsonFields::textOr(object, u"prompt"_qs, {});
    const auto eventText = StoredJsonFields::textOr(object, u"event"_qs, hookEventRawValue(HookEvent::afterAgentReply));
    const auto event = eventText ? hookEventFromRawValue(*eventText) : std::nullopt;
    const QJsonValue enabled = object.value(u"enabled"_qs);
    const bool enabledValid = enabled.isUndefined() || enabled.isNull() || enabled.isBool();
    if (!id || !name || !prompt || !event || !enabledValid)
        return std::nullopt;
    return Hook{*id, *name, *event, *prompt, enabled.isBool() ? enabled.toBool() : true};
}

QList<Hook> Hook::enabledOf(const QList<Hook> &hooks, HookEvent event)
{
    QList<Hook> selected;
    for (const Hook &hook : hooks) {
        if (hook.enabled && hook.event == event)
            selected.append(hook);
    }
    return selected;
}
