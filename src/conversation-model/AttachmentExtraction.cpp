/*
 * Decides what one picked file becomes: a picture, text, a job for the agent runtime, or a
 * failure. run() tries its readings in a fixed order, picture, plain text, RTF, then the PDF's
 * text layer with recognition behind it, and the first that yields something ends the search. Size
 * limits are checked before the reads they guard. runSettled() turns whatever run() throws into a
 * failed outcome. The two extractor functions serve the runtime's part: one builds the program,
 * the other judges its printed output.
 */
#include "conversation-model/AttachmentExtraction.h"

#include "conversation-model/AttachmentContent.h"
#include "conversation-model/RtfReader.h"
#include "core/Graphemes.h"
#include "project/ProjectFileReader.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <exception>
#include <new>

namespace {

// A UTF-8 sequence the read limit cut in two would make the whole read
// invalid: the cut stops before it.
QByteArray withoutPartialUtf8(QByteArray bytes)
{
    // Walks back from the end to the last byte that starts a character. After a cut behind E2 82,
    // two of the three bytes of a euro sign, 82 is passed as a continuation byte; E2 needs 3 but
    // back is 2, so both bytes go. A character that is complete has needed equal to back and
    // stays.
    qsizetype lead = bytes.size();
    for (int back = 1; back <= 3 && lead > 0; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[lead - 1]);
        if ((byte & 0xC0) != 0x80) {
            const int needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            if (needed > back)
                bytes.truncate(lead - 1);
            return bytes;
        }
        --lead;
    }
    // Three continuation bytes in a row end a complete four-byte character, so nothing has to be
    // removed.
    return bytes;
}

AttachmentExtraction textOutcome(const QString &text, bool cut)
{
    AttachmentExtraction outcome;
    outcome.kind = AttachmentExtraction::Kind::Text;
    outcome.text = text;
    outcome.cut = cut;
    return outcome;
}

std::optional<AttachmentExtraction> pictureOutcome(const QByteArray &bytes)
{
    AttachmentExtraction outcome;
    outcome.kind = AttachmentExtraction::Kind::Image;
    if (const auto thumbnail = AttachmentContent::jpegThumbnail(bytes, AttachmentContent::MaxImagePixelSize)) {
        // The type follows the bytes sent, not the file: a PNG that was re-encoded goes as JPEG.
        outcome.mediaType = QStringLiteral("image/jpeg");
        outcome.bytes = *thumbnail;
        return outcome;
    }
    // Kept as they are only when they are a picture the agent can take.
    if (const auto kind = AttachmentContent::pictureKind(bytes)) {
        outcome.mediaType = kind->mediaType;
        outcome.bytes = bytes;
        return outcome;
    }
    return std::nullopt;
}

QString tooLarge(qint64 size, qint64 cap)
{
    // SI units count in thousands, so the 256 MiB document limit is shown as about 268.4 MB.
    const QLocale locale;
    return QStringLiteral("it is too large to attach (%1; the limit is %2).")
        .arg(locale.formattedDataSize(size, 1, QLocale::DataSizeSIFormat),
             locale.formattedDataSize(cap, 1, QLocale::DataSizeSIFormat));
}

} // namespace

AttachmentExtraction AttachmentExtraction::run(const QString &path, qsizetype maxChars,
                                               const PdfText::Progress &progress)
{
    const QFileInfo info(path);
    const QString extension = info.suffix().toLower();
    // Regular files only: opening a FIFO waits for a writer that may never
    // come, and a device never ends.
    if (!info.isFile())
        return {};
    const bool pdf = extension == u"pdf";
    const bool office = AttachmentContent::officeDocumentExtensions().contains(extension);
    const bool picture = AttachmentContent::imageFileExtensions().contains(extension);
    const qint64 pictureCap = ProjectFileReader::capFor(ProjectFileReader::Kind::Picture);
    if ((pdf || office) && info.size() > MaxDocumentBytes)
        return failed(tooLarge(info.size(), MaxDocumentBytes));
    QFile file(path);
    // A file that cannot be opened does not end the run here: the PDF reader is given the path
    // itself, and an office file still goes on to the runtime.
    const bool readable = file.open(QIODevice::ReadOnly);

    if (readable && picture && file.size() <= pictureCap) {
        if (auto shown = pictureOutcome(file.readAll()))
            return *shown;
        // The picture attempt read to the end; without going back to the start, the text attempt
        // below would get no bytes.
        file.seek(0);
    }
    // A picture too large to take is not read as text either.
    if (picture && file.size() > pictureCap)
        return failed(tooLarge(file.size(), pictureCap));
    // PDF and office files are read whole by their readers; one short enough
    // is first tried as text (a text file named so), never cut.
    if (readable && (!(pdf || office) || file.size() <= MaxTextBytes)) {
        // MaxTextBytes is 3,200,016, so a text file of 5,000,000 bytes is cut there and marked as
        // such.
        const bool cut = !(pdf || office) && file.size() > MaxTextBytes;
        const QByteArray bytes = cut ? withoutPartialUtf8(file.read(MaxTextBytes)) : file.readAll();
        if (const auto text = AttachmentContent::plainText(bytes, extension))
            return textOutcome(*text, cut);
        if (extension == u"rtf") {
            if (const auto text = RtfReader::plainText(bytes))
                return textOutcome(*text, cut);
        }
    }
    if (extension == u"pdf") {
        if (const auto layer = PdfText::textLayer(path, maxChars)) {
            // Fewer than 20 visible characters, such as a lone page number, count as a scan, and
            // recognition is tried. A PDF that gives no layer at all skips recognition and fails.
            if (graphemeCount(layer->trimmed()) >= 20)
                return textOutcome(*layer, false);
            if (const auto recognised = PdfText::recognisedText(path, progress))
                return textOutcome(*recognised, false);
        }
        // A default outcome is a failure without a reason, which leaves the wording to the caller.
        return {};
    }
    if (AttachmentContent::officeDocumentExtensions().contains(extension)) {
        AttachmentExtraction outcome;
        outcome.kind = Kind::NeedsRuntime;
        return outcome;
    }
    return {};
}

AttachmentExtraction AttachmentExtraction::failed(const QString &reason)
{
    AttachmentExtraction outcome;
    outcome.reason = reason;
    return outcome;
}

AttachmentExtraction AttachmentExtraction::runSettled(const QString &path, qsizetype maxChars,
                                                      const PdfText::Progress &progress)
{
    try {
        // bad_alloc derives from std::exception, so its handler has to stay first or its own
        // message would not be reached.
        return run(path, maxChars, progress);
    } catch (const std::bad_alloc &) {
        return failed(QStringLiteral("there is not enough memory to read it."));
    } catch (const std::exception &error) {
        return failed(QStringLiteral("it could not be read (%1).").arg(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        return failed(QStringLiteral("it could not be read."));
    }
}

QString AttachmentExtraction::extractorProgram(const QString &path)
{
    // The path is encoded as UTF-8, which is also what decode() assumes in Python, so names
    // outside ASCII arrive unchanged.
    const QString encoded = QString::fromLatin1(path.toUtf8().toBase64());
    return QStringLiteral("import base64, doc_text\nprint(doc_text.extract(base64.b64decode(\"") + encoded
           + QStringLiteral("\").decode()))");
}

std::optional<QString> AttachmentExtraction::extractorText(const QString &output)
{
    // Only the start of the output is tested, so a document that mentions a traceback further on
    // still counts as text.
    if (output.startsWith(QLatin1String("Traceback")) || output.startsWith(QLatin1String("python3: ")))
        return std::nullopt;
    return output;
}
