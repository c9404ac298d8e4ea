#include "workspace/FileIconName.h"

#include "images/ViewableImageExtensions.h"

#include <QFileInfo>

QString fileIconName(const QString &path, bool isDirectory)
{
    if (isDirectory)
        return QStringLiteral("folder.fill");
    const QString extension = QFileInfo(path).suffix().toLower();
    if (viewableImageExtensions().contains(extension))
        return QStringLiteral("photo");
    if (extension == QLatin1String("html") || extension == QLatin1String("htm"))
        return QStringLiteral("globe");
    if (extension == QLatin1String("md"))
        return QStringLiteral("doc.richtext");
    if (extension == QLatin1String("py"))
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    if (extension == QLatin1String("ipynb"))
        return QStringLiteral("book.closed");
    if (extension == QLatin1String("json"))
        return QStringLiteral("curlybraces");
    return QStringLiteral("doc");
}
