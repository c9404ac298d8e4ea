#include "extensions/Hook.h"
#include "core/StoredJsonFields.h"

#include <QJsonValue>
#include <QUuid>

namespace {

QString freshHookId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The event is kept by its raw value, beside these.
const StoredJsonFields::Field<Hook> hookFields[] = {
    {"id", &Hook::id},
    {"name", &Hook::name},
    {"prompt", &Hook::prompt},
    {"enabled", &Hook::enabled},
};

} // namespace

Hook Hook::made()
{
    return Hook{freshHookId(), {}, HookEvent::afterAgentReply, {}, true};
}

QJsonObject Hook::toJson() const
{
    QJsonObject object = StoredJsonFields::write<Hook>(*this, hookFields);
    object.insert(u"event"_qs, hookEventRawValue(event));
    return object;
}

std::optional<Hook> Hook::fromJson(const QJsonObject &object)
{
    Hook hook = made();
    QString eventText = hookEventRawValue(hook.event);
    if (!StoredJsonFields::read<Hook>(object, hookFields, hook)
        || !StoredJsonFields::readText(object, "event", eventText))
        return std::nullopt;
    const std::optional<HookEvent> event = hookEventFromRawValue(eventText);
    if (!event)
        return std::nullopt;
    hook.event = *event;
    return hook;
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
