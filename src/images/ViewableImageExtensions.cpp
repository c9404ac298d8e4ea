/*
 * Answers from one lower-case set whether a path's extension is shown as a picture.
 */
#include "images/ViewableImageExtensions.h"

#include <QFileInfo>

const QSet<QString> &viewableImageExtensions()
{
    // A function-local static is initialised once, thread-safely.
    static const QSet<QString> extensions{
        QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
        QStringLiteral("gif"), QStringLiteral("bmp"),  QStringLiteral("tiff"),
        QStringLiteral("tif"), QStringLiteral("heic"), QStringLiteral("webp"),
    };
    return extensions;
}

bool isViewableImagePath(const QString &path)
{
    // suffix() is what follows the last dot, so "a.tar.PNG" tests "png" and matches.
    return viewableImageExtensions().contains(QFileInfo(path).suffix().toLower());
}
