#include "conversation-model/PdfText.h"

#include "core/AppLog.h"
#include "core/Graphemes.h"
#include "modules/PdfModule.h"
#include "platform/DeferredModule.h"

namespace {

// poppler and tesseract load with the module, the first time a PDF is read.
DeferredModule &pdfModule()
{
    static DeferredModule module(PdfModule::FileName);
    return module;
}

template<typename Function>
Function *pdfFunction(const char *symbol)
{
    Function *function = pdfModule().function<Function>(symbol);
    if (!function)
        appLog(QStringLiteral("🔴 PdfText: ") + pdfModule().errorString());
    return function;
}

} // namespace

std::optional<QString> PdfText::textLayer(const QString &path, qsizetype maxChars)
{
    auto *textLayer = pdfFunction<PdfModule::TextLayer>(PdfModule::TextLayerSymbol);
    QString text;
    if (!textLayer || !textLayer(path, maxChars, &graphemeCount, text))
        return std::nullopt;
    return text;
}

std::optional<QString> PdfText::recognisedText(const QString &path, const Progress &progress)
{
    auto *recognisedText = pdfFunction<PdfModule::RecognisedText>(PdfModule::RecognisedTextSymbol);
    QString text;
    if (!recognisedText || !recognisedText(path, MaxRecognisedPages, RenderedPixelSize, progress, text))
        return std::nullopt;
    return text;
}
