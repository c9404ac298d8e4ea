#include "notebooks/OutputPreview.h"

#include <QLocale>

namespace {

// The end of the shown part: after ShownLines line feeds or ShownChars
// characters, whichever comes first; -1 when the whole text fits.
qsizetype cutPosition(const QString &text)
{
    const qsizetype limit = std::min(text.size(), OutputPreview::ShownChars);
    int lines = 0;
    for (qsizetype i = 0; i < limit; ++i) {
        if (text.at(i) == u'\n' && ++lines == OutputPreview::ShownLines)
            return i + 1 < text.size() ? i + 1 : -1;
    }
    return text.size() > limit ? limit : -1;
}

} // namespace

OutputPreview OutputPreview::of(const Notebook::Cell &cell)
{
    // One character past what is shown, so that a cut shows as one.
    qsizetype total = 0;
    OutputPreview preview = of(cell.outputText(ShownChars + 1, total));
    preview.m_totalChars = total;
    preview.m_cut = preview.m_cut || total > preview.m_text.size();
    return preview;
}

OutputPreview OutputPreview::of(const QString &text)
{
    OutputPreview preview;
    preview.m_totalChars = text.size();
    const qsizetype cut = cutPosition(text);
    preview.m_cut = cut >= 0;
    preview.m_text = preview.m_cut ? text.left(cut) : text;
    return preview;
}

QString OutputPreview::shown() const
{
    if (!m_cut)
        return m_text;
    // Characters counted as bytes: output is mostly plain ASCII, and the
    // note only gives an idea of the size.
    const QString size = QLocale(QLocale::English).formattedDataSize(m_totalChars, 1, QLocale::DataSizeSIFormat);
    QString shown = m_text;
    if (!shown.endsWith(u'\n'))
        shown += u'\n';
    return shown + QString::fromUtf8(CutNote).arg(size);
}
