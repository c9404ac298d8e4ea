/*
 * Recognises pictures by their leading bytes and turns attachment bytes into text or a small JPEG.
 * Text runs through a chain of decoders, strict UTF-8 first and Latin-1 last, and the order
 * matters because the later steps accept nearly anything. Two checks in between end the chain
 * without text: a PDF or Office extension, and control characters that text does not hold. An
 * encoding announced by a byte order mark is final, whether or not it decodes.
 */
#include "conversation-model/AttachmentContent.h"

#include "images/HeifPicture.h"
#include "images/ImageThumbnail.h"

#include <QImage>
#include <QStringDecoder>

#include <algorithm>
#include <memory>
#include <type_traits>

#include <uchardet/uchardet.h>

namespace {

std::optional<QString> decodeStrictly(QStringDecoder decoder, const QByteArray &data)
{
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(data);
    // The decoder replaces invalid input and carries on, so the error flag can only be asked after
    // decoding.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Control characters a text file never holds; tab, line and page breaks and
// the escape of terminal colours are text.
bool holdsBinaryControls(const QByteArray &data)
{
    return std::any_of(data.begin(), data.end(), [](char c) {
        // Plain char may be signed: 0xE9 would then be negative and pass for a control character.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && !(byte >= 0x09 && byte <= 0x0D) && byte != 0x1B;
    });
}

// The bytes read in the encoding uchardet takes them to be; none when it
// cannot tell, names one Qt has no codec for, or the bytes break it.
std::optional<QString> decodeAsDetected(const QByteArray &data)
{
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(uchardet_new(),
                                                                                                  &uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), data.constData(), size_t(data.size())) != 0)
        return std::nullopt;
    // Detection settles only once the end of the data is announced, so this comes before asking
    // for the charset.
    uchardet_data_end(detector.get());
    const QByteArray charset(uchardet_get_charset(detector.get()));
    if (charset.isEmpty())
        return std::nullopt;
    return decodeStrictly(QStringDecoder(charset.constData()), data);
}

} // namespace

const QSet<QString> &AttachmentContent::imageFileExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("png"),  QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("tiff"),
        QStringLiteral("tif"),  QStringLiteral("bmp"),
    };
    return extensions;
}

const QSet<QString> &AttachmentContent::officeDocumentExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("docx"), QStringLiteral("docm"), QStringLiteral("dotx"), QStringLiteral("dotm"),
        QStringLiteral("doc"),  QStringLiteral("xlsx"), QStringLiteral("xlsm"), QStringLiteral("xltx"),
        QStringLiteral("xltm"), QStringLiteral("pptx"), QStringLiteral("pptm"), QStringLiteral("potx"),
        QStringLiteral("potm"), QStringLiteral("ppsx"), QStringLiteral("ppsm"), QStringLiteral("odt"),
        QStringLiteral("ods"),  QStringLiteral("odp"),
    };
    return extensions;
}

std::optional<QByteArray> AttachmentContent::jpegThumbnail(const QByteArray &data, int maxPixelSize)
{
    return ImageThumbnail::jpeg(data, maxPixelSize, 85);
}

QImage AttachmentContent::decodeHeif(const QByteArray &data)
{
    return HeifPicture::decode(data, MaxDecodedPixels);
}

std::optional<AttachmentContent::PictureKind> AttachmentContent::pictureKind(const QByteArray &data)
{
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return PictureKind{QStringLiteral("image/png"), QStringLiteral("png")};
    if (data.startsWith("\xff\xd8\xff"))
        return PictureKind{QStringLiteral("image/jpeg"), QStringLiteral("jpg")};
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return PictureKind{QStringLiteral("image/gif"), QStringLiteral("gif")};
    // Other formats share the RIFF container, so bytes 8 to 11, after the four-byte size, must
    // name WEBP too.
    if (data.size() >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return PictureKind{QStringLiteral("image/webp"), QStringLiteral("webp")};
    return std::nullopt;
}

std::optional<QString> AttachmentContent::plainText(const QByteArray &data, const QString &extension)
{
    // Empty data ends here as an empty string, not as no value.
    if (auto text = decodeStrictly(QStringDecoder(QStringDecoder::Utf8), data))
        return text;
    // The sets hold lower-case extensions without a dot, so the caller must pass them that way.
    if (extension == u"pdf" || officeDocumentExtensions().contains(extension))
        return std::nullopt;
    // Must come before the control check: UTF-16 text such as FF FE 41 00 ("A") contains a zero
    // byte and would be refused as binary.
    if (const auto announced = QStringConverter::encodingForData(data)) {
        // A UTF-8 mark falls through, since strict UTF-8 has already failed on these bytes.
        if (*announced != QStringConverter::Utf8)
            return decodeStrictly(QStringDecoder(*announced), data);
    }
    if (holdsBinaryControls(data))
        return std::nullopt;
    if (auto text = decodeAsDetected(data))
        return text;
    // Older text files are mostly Windows-1252; without that codec, Latin-1
    // still reads every byte.
    if (auto text = decodeStrictly(QStringDecoder("windows-1252"), data))
        return text;
    return QString::fromLatin1(data);
}
