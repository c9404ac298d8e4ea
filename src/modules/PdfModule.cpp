#include "modules/PdfModule.h"

#include <QImage>
#include <QStringList>

#include <poppler-qt6.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <memory>

#include <omp.h>

namespace {

std::unique_ptr<Poppler::Document> openPdf(const QString &path)
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document || document->isLocked())
        return nullptr;
    return document;
}

// The page as a grey picture whose longer side is `pixels` long.
QImage renderPage(const Poppler::Page &page, int pixels)
{
    const QSizeF points = page.pageSizeF();
    const double longer = std::max(points.width(), points.height());
    if (longer <= 0)
        return {};
    const double dpi = pixels * 72.0 / longer;
    return page.renderToImage(dpi, dpi).convertToFormat(QImage::Format_Grayscale8);
}

// The non-blank lines the engine reads in the picture.
QStringList recognisedLines(tesseract::TessBaseAPI &engine, const QImage &image)
{
    engine.SetImage(image.constBits(), image.width(), image.height(), 1, static_cast<int>(image.bytesPerLine()));
    engine.SetSourceResolution(300);
    const std::unique_ptr<char[]> utf8(engine.GetUTF8Text());
    QStringList lines;
    if (!utf8)
        return lines;
    const QStringList all = QString::fromUtf8(utf8.get()).split(u'\n');
    for (const QString &line : all) {
        if (!line.trimmed().isEmpty())
            lines.append(line);
    }
    return lines;
}

} // namespace

extern "C" Q_DECL_EXPORT bool vantlePdfTextLayer(const QString &path, qsizetype maxChars,
                                                 qsizetype (*countCharacters)(const QString &), QString &text)
{
    const std::unique_ptr<Poppler::Document> document = openPdf(path);
    if (!document)
        return false;
    QStringList pages;
    qsizetype length = 0;
    for (int i = 0; i < document->numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        if (!page)
            continue;
        pages.append(page->text(QRectF()));
        length += pages.last().size() + 1;
        // Characters never outnumber code units, so the costly count runs only near the cap.
        if (length > maxChars && countCharacters(pages.join(u'\n')) > maxChars)
            break;
    }
    text = pages.join(u'\n');
    return true;
}

extern "C" Q_DECL_EXPORT bool vantlePdfRecognisedText(const QString &path, int maxPages, int pixels,
                                                      const std::function<void(int, int)> &progress, QString &text)
{
    const std::unique_ptr<Poppler::Document> document = openPdf(path);
    if (!document)
        return false;
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);

    // One engine per call: an engine is not shared between threads. Its
    // OpenMP teams stay off: threads of their own on top of the worker pool
    // spin against each other and slow reading many times over.
    omp_set_max_active_levels(0);
    tesseract::TessBaseAPI engine;
    if (engine.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0)
        return false;
    engine.SetPageSegMode(tesseract::PSM_AUTO);

    const int pages = std::min(document->numPages(), maxPages);
    QStringList blocks;
    for (int i = 0; i < pages; ++i) {
        if (progress)
            progress(i + 1, pages);
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        if (!page)
            continue;
        const QImage image = renderPage(*page, pixels);
        if (image.isNull())
            continue;
        const QStringList lines = recognisedLines(engine, image);
        if (!lines.isEmpty())
            blocks.append(QStringLiteral("--- page %1 ---\n").arg(i + 1) + lines.join(u'\n'));
    }
    engine.End();
    if (blocks.isEmpty())
        return false;
    text = blocks.join(QStringLiteral("\n\n"));
    return true;
}
