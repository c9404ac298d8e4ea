/*
 * Both import overloads encode the bytes through ImageThumbnail and hand the JPEG to write(),
 * which makes the folder and the file; they differ only in where the project root comes from.
 */
#include "design-screen/DesignImageImport.h"

#include "images/ImageThumbnail.h"
#include "project/ProjectRoot.h"

#include <QDir>
#include <QSaveFile>
#include <QUuid>

QUrl DesignImageImport::designAssetsFolder(const QUrl &projectRoot)
{
    const QString folder = QDir(projectRoot.toLocalFile()).filePath(QLatin1String(AssetsFolder));
    QDir().mkpath(folder);
    return QUrl::fromLocalFile(folder);
}

std::optional<QString> DesignImageImport::importDesignImage(const QByteArray &data, int maxPixelSize)
{
    const auto jpeg = ImageThumbnail::jpeg(data, maxPixelSize, Quality);
    if (!jpeg)
        return std::nullopt;
    return write(*jpeg, currentProjectRoot());
}

std::optional<QString> DesignImageImport::importDesignImage(const QByteArray &data, int maxPixelSize,
                                                            const QUrl &projectRoot)
{
    const auto jpeg = ImageThumbnail::jpeg(data, maxPixelSize, Quality);
    if (!jpeg)
        return std::nullopt;
    return write(*jpeg, projectRoot);
}

std::optional<QString> DesignImageImport::write(const QByteArray &jpeg, const QUrl &projectRoot)
{
    const QString fileName = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1String(".jpg");
    const QUrl folder = designAssetsFolder(projectRoot);
    // QSaveFile writes to a temporary file and commit() renames it into place, so a failed or
    // short write leaves no partial picture under the final name.
    QSaveFile file(QDir(folder.toLocalFile()).filePath(fileName));
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.commit())
        return std::nullopt;
    // Relative to the project root, so the stored path stays valid when the project folder moves.
    return QLatin1String(AssetsFolder) + QLatin1Char('/') + fileName;
}
