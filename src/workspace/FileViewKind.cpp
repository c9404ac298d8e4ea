#include "workspace/FileViewKind.h"

#include "images/ViewableImageExtensions.h"

#include <QFileInfo>

FileViewKind fileViewKind(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("ipynb"))
        return FileViewKind::notebook;
    if (extension == QLatin1String("md"))
        return FileViewKind::markdown;
    if (viewableImageExtensions().contains(extension))
        return FileViewKind::image;
    return FileViewKind::code;
}

QString fileTabIcon(const QString &path)
{
    switch (fileViewKind(path)) {
    case FileViewKind::notebook:
        return QStringLiteral("book.closed");
    case FileViewKind::markdown:
        return QStringLiteral("doc.richtext");
    case FileViewKind::image:
        return QStringLiteral("photo");
    case FileViewKind::code:
        break;
    }
    return QStringLiteral("doc.text");
}
