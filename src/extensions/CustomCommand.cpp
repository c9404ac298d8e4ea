#include "extensions/CustomCommand.h"
#include "core/StoredJsonFields.h"
#include "core/TextBlanks.h"
#include "core/TextTrim.h"

#include <QJsonValue>
#include <QUuid>

namespace {

const QString ArgsPlaceholder = u"%ARGS%"_qs;

} // namespace

CustomCommand CustomCommand::made()
{
    return CustomCommand{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), {}, {}, {}, true};
}

QJsonObject CustomCommand::toJson() const
{
    return QJsonObject{{u"id"_qs, id},
                       {u"name"_qs, name},
                       {u"prompt"_qs, prompt},
                       {u"description"_qs, description},
                       {u"enabled"_qs, enabled}};
}

std::optional<CustomCommand> CustomCommand::fromJson(const QJsonObject &object)
{
    const auto id
        = StoredJsonFields::textOr(object, u"id"_qs, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const auto name = StoredJsonFields::textOr(object, u"name"_qs, {});
    const auto prompt = StoredJsonFields::textOr(object, u"prompt"_qs, {});
    const auto description = StoredJsonFields::textOr(object, u"description"_qs, {});
    const QJsonValue enabled = object.value(u"enabled"_qs);
    const bool enabledValid = enabled.isUndefined() || enabled.isNull() || enabled.isBool();
    if (!id || !name || !prompt || !description || !enabledValid)
        return std::nullopt;
    return CustomCommand{*id, *name, *prompt, *description, enabled.isBool() ? enabled.toBool() : true};
}

QString CustomCommand::normalizeName(const QString &name)
{
    const QString lower = name.toLower();
    QString kept;
    for (const QChar c : TextTrim::trimmedView(QStringView(lower), TextBlanks::isBlank)) {
        if (c.isLetterOrNumber() || c.isMark() || c == u'-')
            kept.append(c);
    }
    return kept;
}

QString CustomCommand::expanded(const QString &args) const
{
    if (prompt.contains(ArgsPlaceholder)) {
        QString text = prompt;
        return text.replace(ArgsPlaceholder, args);
    }
    return args.isEmpty() ? prompt : prompt + u' ' + args;
}

std::optional<CustomCommand> CustomCommand::findEnabled(const QList<CustomCommand> &commands, const QString &typedName)
{
    const QString wanted = normalizeName(typedName);
    for (const CustomCommand &command : commands) {
        if (command.enabled && normalizeName(command.name) == wanted)
            return command;
    }
    return std::nullopt;
}
