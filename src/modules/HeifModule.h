#pragma once

#include <QByteArray>
#include <QImage>

// The function of the HEIF module (vantle_heif.so), as HeifPicture calls it.
namespace HeifModule {
constexpr const char *FileName = "vantle_heif.so";

// The primary image of `data`, upright, into `image`; false when libheif
// does not read it or it holds more than `maxPixels`.
using Decode = bool(const QByteArray &data, qint64 maxPixels, QImage &image);
constexpr const char *DecodeSymbol = "vantleHeifDecode";
} // namespace HeifModule
