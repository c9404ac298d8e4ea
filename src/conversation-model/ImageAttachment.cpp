#include "conversation-model/ImageAttachment.h"

ImageAttachment ImageAttachment::make(const QString &name, const QString &mediaType, const QByteArray &bytes)
{
    return ImageAttachment{QUuid::createUuid(), name, mediaType, QString::fromLatin1(bytes.toBase64())};
}

QJsonObject ImageAttachment::toJson() const
{
    return {{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
            {QStringLiteral("name"), name},
            {QStringLiteral("mediaType"), mediaType},
            {QStringLiteral("base64"), base64}};
}
