#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// Copies a picture of the user's into the current project as a small JPEG
// under design/assets/, named by a fresh upper-case UUID so that an import
// never replaces a file. Safe on a worker thread: it touches no widget and
// reads the project root only for the moment of copying it.
class DesignImageImport
{
public:
    static constexpr int MaxPixelSize = 1200;
    static constexpr int Quality = 85;
    static constexpr auto AssetsFolder = "design/assets";

    // <root>/design/assets, made with its parents when missing (a failure is
    // left to the write that follows).
    static QUrl designAssetsFolder(const QUrl &projectRoot);

    // The project-relative path ("design/assets/<UUID>.jpg") of the written
    // JPEG, or none when the bytes are no picture or the file cannot be
    // written. Nothing is created before the picture is encoded.
    static std::optional<QString> importDesignImage(const QByteArray &data, int maxPixelSize = MaxPixelSize);
    // The same into a project root the caller copied.
    static std::optional<QString> importDesignImage(const QByteArray &data, int maxPixelSize, const QUrl &projectRoot);

private:
    static std::optional<QString> write(const QByteArray &jpeg, const QUrl &projectRoot);
};
