#pragma once

#include <QString>

#include <functional>
#include <optional>

// The text of a PDF file: its own text layer, or, for scans, the text
// recognised in its page images. Both block the calling thread; run them off
// the window's thread.
class PdfText
{
public:
    // Scans are read up to this page.
    static constexpr int MaxRecognisedPages = 20;
    // Pages are rendered with their longer side this many pixels.
    static constexpr int RenderedPixelSize = 1600;

    // Called before each page is recognised: page counted from 1, of `pages`.
    using Progress = std::function<void(int page, int pages)>;

    // The text layer, pages joined by line breaks, read page by page only
    // until it holds more than `maxChars` characters. None when the file is
    // not a PDF that opens.
    static std::optional<QString> textLayer(const QString &path, qsizetype maxChars);

    // The text recognised in the first pages: "--- page N ---" and the lines
    // of each page that gave text, pages joined by a blank line. None when
    // the file does not open or nothing was recognised.
    static std::optional<QString> recognisedText(const QString &path, const Progress &progress = {});
};
