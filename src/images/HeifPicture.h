#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// HEIC/HEIF pictures, which Qt reads only with a plugin Debian does not ship.
namespace HeifPicture {
// Pictures larger than this are refused: the format has no reduced decoding.
constexpr qint64 MaxPixels = 64'000'000;

// The primary image, upright; null when the bytes are not a picture libheif
// reads or it holds more than `maxPixels`.
QImage decode(const QByteArray &data, qint64 maxPixels = MaxPixels);

// A picture file read as the viewers show it: its bytes through the project
// file reader (regular files within the picture cap, links inside the project
// for a file of it), then Qt's reader (upright, within Qt's allocation
// limit), then libheif for what Qt cannot read. Null when any step fails.
QImage readFile(const QString &path);
} // namespace HeifPicture
