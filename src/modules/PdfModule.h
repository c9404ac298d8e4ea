#pragma once

#include <QString>

#include <functional>

// The functions of the PDF module (vantle_pdf.so), as PdfText calls them.
namespace PdfModule {
constexpr const char *FileName = "vantle_pdf.so";

// The text layer, pages joined by line breaks, read only until it holds more
// than `maxChars` characters as `countCharacters` counts them; false when
// the file is not a PDF that opens.
using TextLayer = bool(const QString &path, qsizetype maxChars, qsizetype (*countCharacters)(const QString &),
                       QString &text);
constexpr const char *TextLayerSymbol = "vantlePdfTextLayer";

// The text recognised in the first `maxPages` pages rendered with their
// longer side `pixels` long; false when the file does not open or nothing
// was recognised.
using RecognisedText = bool(const QString &path, int maxPages, int pixels,
                            const std::function<void(int page, int pages)> &progress, QString &text);
constexpr const char *RecognisedTextSymbol = "vantlePdfRecognisedText";
} // namespace PdfModule
