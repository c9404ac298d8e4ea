#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// One action of an "@@ACTIONS@@" payload, as the agent wrote it. `description`
// is read only for the steps card; the free-form `argument` object is not part
// of the record (the chip builder reads it from the raw payload by position).
struct ActionRecord
{
    QString id;
    QString label;
    QString kind;
    std::optional<QString> description;
    std::optional<QString> instruction;
    std::optional<QString> tool;
    std::optional<QString> permission;
};

// One suggested next step the dispatcher keeps after a run and the
// conversation shows as a chip; running it sends the payload as a suggested-action turn.
struct SuggestedAction
{
    QString id;
    QString label;
    // Standard base64 of the compact JSON {id, label, kind} plus instruction,
    // tool and permission when the action has them.
    QString payload;

    bool operator==(const SuggestedAction &) const = default;
    QJsonObject toJson() const;
    static std::optional<SuggestedAction> fromJson(const QJsonObject &object);
};
Q_DECLARE_METATYPE(SuggestedAction)

// Reading and writing suggested actions; every function is pure.
class SuggestedActions
{
public:
    static constexpr auto ActionsMarker = "@@ACTIONS@@";
    static constexpr auto ActionCommand = "__action";

    // Which reader decodes a payload: the chips never show a description, so
    // they do not read it, and a bad one cannot cost them their actions.
    enum class PayloadReader { SuggestedActions, StepsCard };

    // {"actions": [...]}: every action needs text id, label and kind; an
    // optional key that is present must be text (or null). Anything else makes
    // the whole payload fail (nothing). `description` is read for the steps
    // card only.
    static std::optional<QList<ActionRecord>> decodePayload(const QString &payloadText, PayloadReader reader);

    // The suggested actions of the first "@@ACTIONS@@" line of a run's output
    // (lines trimmed of blanks), in payload order; empty when there is none or
    // it does not decode. Later marker lines are not tried.
    static QList<SuggestedAction> parseSuggestedActions(const QString &output);

    // The suggested action of one decoded action (permission is carried along
    // as a word the runtime checks; it grants nothing on this side).
    static std::optional<SuggestedAction> encodeActionJSON(const ActionRecord &action);

    // The JSON object a suggested-action payload carries, or nothing when the
    // payload is not standard base64 of a JSON object.
    static std::optional<QJsonObject> decodeActionPayload(const QString &payload);

    // One list item of the steps card: a button linking to vantle://act with
    // the chip payload {id, label, kind, instruction, tool, argument}.
    static QString renderActionChips(int position, const ActionRecord &action, const QString &rawPayload);

    // The `argument` object of the action at `position` of the raw payload,
    // or an empty object.
    static QJsonObject decodeActionArguments(const QString &rawPayload, int position);

    // "vantle://act?a=" + the payload, percent-encoded outside the unreserved set.
    static QString actLink(const QString &base64Payload);
};
