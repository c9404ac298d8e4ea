#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QUuid>

// A picture going with the next request: JPEG thumbnail or the file's own PNG bytes.
struct ImageAttachment
{
    QUuid id;
    QString name;
    QString mediaType; // "image/jpeg" or "image/png"
    QString base64; // standard Base64 without line breaks

    static ImageAttachment make(const QString &name, const QString &mediaType, const QByteArray &bytes);

    friend bool operator==(const ImageAttachment &, const ImageAttachment &) = default;
    QJsonObject toJson() const;
};

Q_DECLARE_METATYPE(ImageAttachment)
