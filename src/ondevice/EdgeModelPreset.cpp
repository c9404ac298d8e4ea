/*
 * Converts model presets between JSON and EdgeModelPreset, one object or a whole list file at a
 * time. Decoding is all or nothing: a value that fails its check drops the preset, and one dropped
 * preset drops the list. Optional keys that are absent leave the struct's defaults in place, which
 * is why the helpers report failure separately from the value. The id is checked while decoding,
 * because it later becomes a file name.
 */
#include "ondevice/EdgeModelPreset.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

constexpr auto LlamaCpp = "llamacpp";
constexpr auto LiteRTLM = "liteRTLM";

std::optional<QUrl> presetUrlValue(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return url;
}

// A whole number within the range of T; JSON numbers arrive as doubles.
template<typename T>
std::optional<T> presetInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // A value with a fraction differs from its floor and is refused: 1.5 fails, 2.0 passes.
    const double number = value.toDouble();
    if (std::floor(number) != number || number < double(std::numeric_limits<T>::min())
        || number > double(std::numeric_limits<T>::max()))
        return std::nullopt;
    return T(number);
}

// Reads an optional key into `field`; false when it is present with the wrong type.
bool optionalPresetText(const QJsonObject &object, const char *key, QString &field)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Undefined means the key is absent. An explicit null is a different value, fails the string
    // test and so rejects the preset.
    if (value.isUndefined())
        return true;
    if (!value.isString())
        return false;
    field = value.toString();
    return true;
}

// Unlike approxBytes, which is read as signed and may be negative, these sizes are unsigned, so -1
// fails the preset.
bool optionalPresetSize(const QJsonObject &object, const char *key, quint64 &field)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return true;
    const std::optional<quint64> number = presetInteger<quint64>(value);
    if (!number)
        return false;
    field = *number;
    return true;
}

} // namespace

bool EdgeModelPreset::isSafeId(const QString &id)
{
    // Without a separator an id cannot climb out of a folder, so only the exact names "." and ".."
    // need refusing; "a..b" passes.
    return !id.isEmpty() && id != u"." && id != u".." && !id.contains(u'/') && !id.contains(u'\\')
           && !id.contains(QChar(0));
}

std::optional<EdgeModelPreset> EdgeModelPreset::fromJson(const QJsonObject &object)
{
    EdgeModelPreset preset;
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue name = object.value(QLatin1String("displayName"));
    const std::optional<QUrl> url = presetUrlValue(object.value(QLatin1String("url")));
    const std::optional<qint64> bytes = presetInteger<qint64>(object.value(QLatin1String("approxBytes")));
    // The required keys are settled before any field is assigned. The id's type is tested ahead of
    // isSafeId, though a non-string would also fail there as an empty text.
    if (!id.isString() || !name.isString() || !url || !bytes || !isSafeId(id.toString()))
        return std::nullopt;
    preset.id = id.toString();
    preset.displayName = name.toString();
    preset.url = *url;
    preset.approxBytes = *bytes;

    // Evaluation stops at the first wrong type. Fields already filled by then do not matter, since
    // the half-read preset is dropped.
    if (!optionalPresetText(object, "blurb", preset.blurb)
        || !optionalPresetText(object, "fileExtension", preset.fileExtension)
        || !optionalPresetText(object, "badge", preset.badge)
        || !optionalPresetText(object, "badgeIcon", preset.badgeIcon)
        || !optionalPresetSize(object, "minRAMBytes", preset.minRAMBytes)
        || !optionalPresetSize(object, "recommendedRAMBytes", preset.recommendedRAMBytes))
        return std::nullopt;
    if (const QJsonValue token = object.value(QLatin1String("requiresHFToken")); !token.isUndefined()) {
        if (!token.isBool())
            return std::nullopt;
        preset.requiresHFToken = token.toBool();
    }
    // Null counts as no link here, while for the other optional keys it is a wrong type. A link
    // that is present must still parse.
    if (const QJsonValue more = object.value(QLatin1String("learnMoreURL")); !more.isUndefined() && !more.isNull()) {
        preset.learnMoreURL = presetUrlValue(more);
        if (!preset.learnMoreURL)
            return std::nullopt;
    }
    // The match is exact, including case. An absent key keeps the default llamacpp, but an unknown
    // name fails instead of falling back to it.
    if (const QJsonValue runtime = object.value(QLatin1String("runtime")); !runtime.isUndefined()) {
        if (runtime == QLatin1String(LlamaCpp))
            preset.runtime = Runtime::llamacpp;
        else if (runtime == QLatin1String(LiteRTLM))
            preset.runtime = Runtime::liteRTLM;
        else
            return std::nullopt;
    }
    return preset;
}

// Writes the same keys fromJson reads, defaults included, and leaves out learnMoreURL when there
// is none. Sizes go through double, which is exact for whole numbers up to 2^53.
QJsonObject EdgeModelPreset::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("url"), url.toString()},
        {QStringLiteral("approxBytes"), double(approxBytes)},
        {QStringLiteral("blurb"), blurb},
        {QStringLiteral("fileExtension"), fileExtension},
        {QStringLiteral("requiresHFToken"), requiresHFToken},
        {QStringLiteral("runtime"), QLatin1String(runtime == Runtime::liteRTLM ? LiteRTLM : LlamaCpp)},
        {QStringLiteral("badge"), badge},
        {QStringLiteral("badgeIcon"), badgeIcon},
        {QStringLiteral("minRAMBytes"), double(minRAMBytes)},
        {QStringLiteral("recommendedRAMBytes"), double(recommendedRAMBytes)},
    };
    if (learnMoreURL)
        object.insert(QStringLiteral("learnMoreURL"), learnMoreURL->toString());
    return object;
}

std::optional<QList<EdgeModelPreset>> decodeEdgeModelPresetList(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject file = document.object();
    // The version is only checked for being a whole number and chooses nothing. Missing or null is
    // accepted; a text such as "1" rejects the file.
    if (const QJsonValue version = file.value(QLatin1String("version"));
        !version.isUndefined() && !version.isNull() && !presetInteger<qint64>(version))
        return std::nullopt;
    const QJsonValue models = file.value(QLatin1String("models"));
    if (!models.isArray())
        return std::nullopt;
    QList<EdgeModelPreset> presets;
    // An empty array yields an empty list, not none, so callers that need at least one model must
    // test for that themselves.
    for (const QJsonValue &model : models.toArray()) {
        if (!model.isObject())
            return std::nullopt;
        std::optional<EdgeModelPreset> preset = EdgeModelPreset::fromJson(model.toObject());
        if (!preset)
            return std::nullopt;
        presets.append(std::move(*preset));
    }
    return presets;
}
