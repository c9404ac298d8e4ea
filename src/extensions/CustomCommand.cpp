#include "extensions/CustomCommand.h"
#include "core/StoredJsonFields.h"
#include "core/TextBlanks.h"
#include "core/TextTrim.h"

#include <QJsonValue>
#include <QUuid>

namespace {

const QString ArgsPlaceholder = u"%ARGS%"_qs;

const StoredJsonFields::Field<CustomCommand> customCommandFields[] = {
    {"id", &CustomCommand::id},
    {"name", &CustomCommand::name},
    {"prompt", &CustomCommand::prompt},
    {"description", &CustomCommand::description},
    {"enabled", &CustomCommand::enabled},
};

} // namespace

CustomCommand CustomCommand::made()
{
    return CustomCommand{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), {}, {}, {}, true};
}

QJsonObject CustomCommand::toJson() const
{
    return StoredJsonFields::write<CustomCommand>(*this, customCommandFields);
}

std::optional<CustomCommand> CustomCommand::fromJson(const QJsonObject &object)
{
    CustomCommand command = made();
    if (!StoredJsonFields::read<CustomCommand>(object, customCommandFields, command))
        return std::nullopt;
    return command;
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
