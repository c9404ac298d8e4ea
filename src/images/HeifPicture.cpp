#include "images/HeifPicture.h"

#include "core/AppLog.h"
#include "modules/HeifModule.h"
#include "platform/DeferredModule.h"
#include "project/ProjectFileReader.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

namespace {

// libheif loads with the module, the first time a picture needs it.
DeferredModule &heifModule()
{
    static DeferredModule module(HeifModule::FileName);
    return module;
}

} // namespace

QImage HeifPicture::decode(const QByteArray &data, qint64 maxPixels)
{
    // Only an ISO media file ("ftyp" box first) can be HEIF: other pictures
    // never load the module.
    if (data.size() < 12 || data.mid(4, 4) != "ftyp")
        return {};
    auto *decode = heifModule().function<HeifModule::Decode>(HeifModule::DecodeSymbol);
    QImage image;
    if (!decode) {
        appLog(QStringLiteral("🔴 HeifPicture: ") + heifModule().errorString());
        return image;
    }
    if (!decode(data, maxPixels, image))
        return {};
    return image;
}

QImage HeifPicture::readFile(const QString &path)
{
    // Read as any project file: regular files within the picture cap, links
    // inside the project only; the decoders then work on the bytes.
    const ProjectFileReader::Result read
        = ProjectFileReader::forOpening(ProjectFileReader::Kind::Picture, path).read(path);
    if (!read.ok())
        return {};
    QBuffer buffer;
    buffer.setData(read.bytes);
    buffer.open(QIODevice::ReadOnly);
    // The name's extension first, as a reader of the file would; the content decides otherwise.
    QImageReader reader(&buffer, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoTransform(true);
    const QImage decoded = reader.read();
    if (!decoded.isNull())
        return decoded;
    return decode(read.bytes);
}
