/*
 * Reads the agent's list of suggested actions and turns its entries into payloads that travel as
 * base64 JSON. One path runs from a run's output through parseSuggestedActions, decodePayload and
 * encodeActionJSON to SuggestedAction values, whose payload decodeActionPayload can open again.
 * The other, renderActionChips, builds an HTML list item from a decoded record and goes back to
 * the raw payload text for the argument, which the record does not hold. The functions share no
 * state.
 */
#include "runtime/SuggestedAction.h"

#include "runtime/CardPage.h"
#include "runtime/MarkerLines.h"
#include "runtime/PythonLiteral.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {

// Reads an optional text key: absent or null is fine, any other type fails.
bool readOptional(const QJsonObject &object, const char *key, std::optional<QString> *into)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Absent and null leave *into as it was, so a fresh record keeps nullopt, which callers can
    // tell from an empty text.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    *into = value.toString();
    return true;
}

bool readRequired(const QJsonObject &object, const char *key, QString *into)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return false;
    *into = value.toString();
    return true;
}

QString base64Json(const QJsonObject &object)
{
    return QString::fromLatin1(QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64());
}

} // namespace

QJsonObject SuggestedAction::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id}, {QStringLiteral("label"), label}, {QStringLiteral("payload"), payload}};
}

std::optional<SuggestedAction> SuggestedAction::fromJson(const QJsonObject &object)
{
    SuggestedAction action;
    // Empty texts pass; only a missing key or another type fails, and the partly filled action is
    // then dropped.
    if (!readRequired(object, "id", &action.id) || !readRequired(object, "label", &action.label)
        || !readRequired(object, "payload", &action.payload))
        return std::nullopt;
    return action;
}

std::optional<QList<ActionRecord>> SuggestedActions::decodePayload(const QString &payloadText, PayloadReader reader)
{
    const bool readsDescription = reader == PayloadReader::StepsCard;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payloadText.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue actions = document.object().value(QStringLiteral("actions"));
    if (!actions.isArray())
        return std::nullopt;
    QList<ActionRecord> records;
    for (const QJsonValue &entry : actions.toArray()) {
        if (!entry.isObject())
            return std::nullopt;
        const QJsonObject object = entry.toObject();
        ActionRecord record;
        // The reads stop at the first failure. The && leaves description unread for the chips, so
        // a description of 5 fails the payload for StepsCard and goes unnoticed for
        // SuggestedActions.
        if (!readRequired(object, "id", &record.id) || !readRequired(object, "label", &record.label)
            || !readRequired(object, "kind", &record.kind)
            || (readsDescription && !readOptional(object, "description", &record.description))
            || !readOptional(object, "instruction", &record.instruction) || !readOptional(object, "tool", &record.tool)
            || !readOptional(object, "permission", &record.permission))
            return std::nullopt;
        // No entry is ever skipped, so a record's index equals its index in the raw array, which
        // is the position decodeActionArguments expects.
        records.append(record);
    }
    // An empty actions array ends here with an empty list, which is a success and differs from
    // nothing.
    return records;
}

QList<SuggestedAction> SuggestedActions::parseSuggestedActions(const QString &output)
{
    const QString marker = QString::fromLatin1(ActionsMarker);
    for (const QString &line : output.split(u'\n')) {
        const QString trimmed = MarkerLines::trimBlanks(line);
        if (!trimmed.startsWith(marker))
            continue;
        const auto records = decodePayload(trimmed.mid(marker.size()), PayloadReader::SuggestedActions);
        QList<SuggestedAction> result;
        if (!records)
            return result;
        for (const ActionRecord &record : *records) {
            if (const auto action = encodeActionJSON(record))
                result.append(*action);
        }
        return result;
    }
    return {};
}

std::optional<SuggestedAction> SuggestedActions::encodeActionJSON(const ActionRecord &action)
{
    // Absent optional keys are left out of this object, whereas renderActionChips writes them as
    // empty texts. The description is dropped even if the record has one.
    QJsonObject object{{QStringLiteral("id"), action.id},
                       {QStringLiteral("label"), action.label},
                       {QStringLiteral("kind"), action.kind}};
    if (action.instruction)
        object.insert(QStringLiteral("instruction"), *action.instruction);
    if (action.tool)
        object.insert(QStringLiteral("tool"), *action.tool);
    if (action.permission)
        object.insert(QStringLiteral("permission"), *action.permission);
    return SuggestedAction{action.id, action.label, base64Json(object)};
}

std::optional<QJsonObject> SuggestedActions::decodeActionPayload(const QString &payload)
{
    // Must come before toLatin1, which replaces characters outside Latin-1 instead of failing.
    if (!PythonLiteral::isBase64Payload(payload))
        return std::nullopt;
    // Without AbortOnBase64DecodingErrors, Qt would skip invalid characters and decode the rest.
    const auto decoded = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QJsonObject SuggestedActions::decodeActionArguments(const QString &rawPayload, int position)
{
    // Malformed text gives a null document, for which isObject is false, so no parse error needs
    // to be looked at.
    const QJsonDocument document = QJsonDocument::fromJson(rawPayload.toUtf8());
    if (!document.isObject())
        return {};
    const QJsonValue actions = document.object().value(QStringLiteral("actions"));
    if (!actions.isArray())
        return {};
    const QJsonArray list = actions.toArray();
    if (position < 0 || position >= list.size() || !list.at(position).isObject())
        return {};
    const QJsonValue argument = list.at(position).toObject().value(QStringLiteral("argument"));
    return argument.isObject() ? argument.toObject() : QJsonObject{};
}

QString SuggestedActions::actLink(const QString &base64Payload)
{
    // Base64 uses +, / and =, which have meanings of their own in a query, so ab+/ is written as
    // ab%2B%2F.
    return QStringLiteral("vantle://act?a=") + QString::fromLatin1(QUrl::toPercentEncoding(base64Payload));
}

QString SuggestedActions::renderActionChips(int position, const ActionRecord &action, const QString &rawPayload)
{
    // All six keys are written, with an empty text or an empty object for what the action lacks;
    // permission is not carried into the chip.
    const QJsonObject chip{{QStringLiteral("id"), action.id},
                           {QStringLiteral("label"), action.label},
                           {QStringLiteral("kind"), action.kind},
                           {QStringLiteral("instruction"), action.instruction.value_or(QString())},
                           {QStringLiteral("tool"), action.tool.value_or(QString())},
                           {QStringLiteral("argument"), decodeActionArguments(rawPayload, position)}};
    const QString link = actLink(base64Json(chip));

    QString sub;
    if (action.description && !action.description->isEmpty())
        sub = QStringLiteral("<div class='act-sub'>") + escapeHTML(*action.description) + QStringLiteral("</div>");
    QString keyword;
    // Only the kind "tool" gets a keyword. The tool is dereferenced only when its text is not
    // empty, so an unset one shows the word "tool".
    if (action.kind == QLatin1String("tool"))
        keyword = QStringLiteral("<span class='act-kw'>")
                  + escapeHTML(action.tool.value_or(QString()).isEmpty() ? QStringLiteral("tool") : *action.tool)
                  + QStringLiteral("</span>");
    // The link and label are escaped here, while sub and keyword already hold markup around
    // escaped text; escaping them again would show their tags to the reader.
    return QStringLiteral("<li class='tap'><a class='step-btn' href='") + escapeHTML(link) + QStringLiteral("'>")
           + QStringLiteral("<span class='act-main'>") + escapeHTML(action.label) + sub + QStringLiteral("</span>")
           + keyword + QStringLiteral("</a></li>");
}
