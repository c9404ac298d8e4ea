/*
 * Decodes the JSON answer about one model into a details struct or an error text. The reader hands
 * out one optional value per key and remembers the first type mismatch, so the decoder can read
 * the fields in a row and look at the error once at the end. A missing optional field is no
 * failure; a missing id is.
 */
#include "ondevice/HuggingFaceModelInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {

// Reads one optional key: absent and null give no value, a value of another
// type the error text.
class InfoReader
{
public:
    explicit InfoReader(const QJsonObject &object)
        : m_object(object)
    {
    }

    std::optional<QString> text(const char *key)
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return std::nullopt;
        if (!value.isString())
            return fail(key, "a string");
        return value.toString();
    }

    // JSON numbers arrive as doubles, so a whole number is recognised by its value: 12.0 gives 12,
    // while 12.5 is refused. The limit of 9.0e15 lies below 2^53, where a double still holds every
    // integer exactly, and keeps the cast in range.
    std::optional<qint64> integer(const char *key)
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return std::nullopt;
        const double number = value.toDouble();
        if (!value.isDouble() || std::floor(number) != number || std::fabs(number) > 9.0e15)
            return fail(key, "an integer");
        return qint64(number);
    }

    std::optional<QStringList> texts(const char *key)
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return std::nullopt;
        if (!value.isArray())
            return fail(key, "an array of strings");
        QStringList list;
        for (const QJsonValue &item : value.toArray()) {
            // One item of another type fails the whole list; no partial list is returned.
            if (!item.isString())
                return fail(key, "an array of strings");
            list.append(item.toString());
        }
        return list;
    }

    // Accepts both booleans and strings. True becomes `other` with the text "true", "auto" and
    // "manual" match in any letter case, and an unknown string is kept as sent. Unlike the other
    // readers it records no error: a number, array or object counts as not gated.
    std::optional<HuggingFaceGated> gated(const char *key)
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return std::nullopt;
        using Kind = HuggingFaceGated::Kind;
        if (value.isBool())
            return value.toBool() ? HuggingFaceGated{Kind::other, QStringLiteral("true")} : HuggingFaceGated{};
        if (!value.isString())
            return HuggingFaceGated{};
        const QString text = value.toString();
        const QString lower = text.toLower();
        if (lower == u"false")
            return HuggingFaceGated{};
        if (lower == u"auto")
            return HuggingFaceGated{Kind::automatic, {}};
        if (lower == u"manual")
            return HuggingFaceGated{Kind::manual, {}};
        return HuggingFaceGated{Kind::other, text};
    }

    const QString &error() const { return m_error; }

private:
    // Undefined for an absent or null key.
    QJsonValue present(const char *key) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        // Folding null into undefined lets the readers test for one case only.
        return value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
    }

    // Keeps the first error, so the message names the earliest bad key in reading order. The
    // returned nullopt converts to the optional type of whichever reader calls it.
    std::nullopt_t fail(const char *key, const char *expected)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("The data couldn't be read because \"%1\" is not %2.")
                          .arg(QLatin1String(key), QLatin1String(expected));
        return std::nullopt;
    }

    QJsonObject m_object;
    QString m_error;
};

} // namespace

std::variant<HuggingFaceModelInfo, QString> decodeHuggingFaceModelInfo(const QByteArray &json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("The data couldn't be read because it isn't in the correct format.");
    InfoReader read(document.object());
    HuggingFaceModelInfo info;
    const std::optional<QString> id = read.text("id");
    info.lastModified = read.text("lastModified");
    info.downloads = read.integer("downloads");
    info.likes = read.integer("likes");
    info.tags = read.texts("tags");
    info.pipelineTag = read.text("pipeline_tag");
    info.gated = read.gated("gated");
    info.library_name = read.text("library_name");
    info.modelType = read.text("model-type");
    info.safetensorsTotal = read.integer("safetensors_total");
    // Comes before the id test, so an id of the wrong type is reported as such and not as missing.
    if (!read.error().isEmpty())
        return read.error();
    if (!id)
        return QStringLiteral("The data couldn't be read because it is missing \"id\".");
    info.id = *id;
    return info;
}
