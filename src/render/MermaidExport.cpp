/*
 * Turns a message posted by the diagram page into file bytes, or into nothing when a field is
 * missing, mistyped or names another format.
 */
#include "render/MermaidExport.h"

#include <QJsonObject>

std::optional<MermaidExport> MermaidExport::fromMessage(const QJsonValue &body)
{
    if (!body.isObject())
        return std::nullopt;
    const QJsonObject message = body.toObject();
    const QJsonValue format = message.value(QLatin1String("format"));
    const QJsonValue data = message.value(QLatin1String("data"));
    if (!format.isString() || !data.isString())
        return std::nullopt;
    const QString text = data.toString();
    if (format.toString() == u"svg")
        return MermaidExport{text.toUtf8(), QStringLiteral("svg")};
    if (format.toString() != u"png")
        return std::nullopt;
    // Cuts off the data URL's header: "data:image/png;base64,iVBO" leaves "iVBO". Without a comma
    // lastIndexOf gives -1 and the whole text is decoded.
    const QByteArray encoded = text.mid(text.lastIndexOf(QLatin1Char(',')) + 1).toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return MermaidExport{decoded.decoded, QStringLiteral("png")};
}
