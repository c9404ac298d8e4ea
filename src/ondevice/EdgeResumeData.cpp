/*
 * Turns resume data into compact JSON and back, refusing a blob that fails isUsable() or whose
 * link is neither http nor https.
 */
#include "ondevice/EdgeResumeData.h"

#include <QJsonDocument>
#include <QJsonObject>

QByteArray EdgeResumeData::toBytes() const
{
    const QJsonObject object{{QStringLiteral("url"), url.toString()},
                             {QStringLiteral("bytes"), double(bytes)},
                             {QStringLiteral("validator"), validator}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<EdgeResumeData> EdgeResumeData::fromBytes(const QByteArray &blob)
{
    const QJsonDocument document = QJsonDocument::fromJson(blob);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    EdgeResumeData data;
    data.url = QUrl(object.value(QLatin1String("url")).toString(), QUrl::StrictMode);
    // A missing or non-numeric count becomes -1, which isUsable() refuses. JSON numbers are
    // doubles, exact for whole numbers up to 2^53.
    data.bytes = qint64(object.value(QLatin1String("bytes")).toDouble(-1));
    data.validator = object.value(QLatin1String("validator")).toString();
    if (!data.isUsable() || (data.url.scheme() != u"https" && data.url.scheme() != u"http"))
        return std::nullopt;
    return data;
}
