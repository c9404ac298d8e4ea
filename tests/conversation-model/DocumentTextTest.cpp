/*
 * Attaches PDF, RTF and office files to a composer and checks the text that comes out, or the
 * error line shown instead. Each fixture test calls makeReader() first, as it builds the model the
 * helpers use. Files are written into a temporary folder, then attachAndWait() hands them over one
 * at a time and waits until none is pending. PDF pages are drawn here with or without a text
 * layer, to tell kept text from recognised text. Office files go through the Python bridge, where
 * the fake runtime answers from a script. A last test feeds bridge output straight to the check
 * that accepts or refuses it.
 */
#include "AgentTurnSupport.h"

#include "conversation-model/AttachmentExtraction.h"
#include "conversation-model/PdfText.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

using namespace vantle::test;

namespace {

const QString SkippedByExtraction
    = QStringLiteral(" — skipped. Supported: text/code, PDF, Word, Excel, PowerPoint, OpenDocument.");

// A page of a scan: dark words on white, no text layer.
QImage scannedPage(const QString &words)
{
    QImage image(1200, 1600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(90);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(80, 200, 1040, 400), Qt::AlignLeft | Qt::AlignTop, words);
    return image;
}

// Writes a PDF: each page a text layer of `layer` (may be empty) drawn above a
// picture of `scanWords` (none when empty).
void writePdf(const QString &path, int pages, const QString &layer, const std::function<QString(int)> &scanWords)
{
    QPdfWriter writer(path);
    writer.setResolution(150);
    // Declared after the writer, so it is destroyed first and completes the document before the
    // function returns.
    QPainter painter(&writer);
    for (int page = 1; page <= pages; ++page) {
        // The writer starts with its first page open, so three pages need only two calls.
        if (page > 1)
            writer.newPage();
        const QString words = scanWords ? scanWords(page) : QString();
        if (!words.isEmpty())
            painter.drawImage(QRect(0, 0, painter.device()->width(), painter.device()->height()), scannedPage(words));
        if (!layer.isEmpty()) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPointSize(28);
            painter.setFont(font);
            painter.drawText(QPoint(100, 200), layer);
        }
    }
}

// Documents read through the agent runtime: a project and a bridge of its
// own on the fake runtime, whose extractor answers from the test's script.
class DocumentTextTest : public AgentTurnFixture
{
protected:
    TerminalViewModel &makeReader()
    {
        ConversationServices services = log.services();
        PythonBridge *shared = bridge.get();
        // The callback holds a bare pointer, so the bridge must live as long as the model can run
        // Python.
        services.runPython
            = [shared](QString code) -> QCoro::Task<QString> { return runPythonAsync(*shared, std::move(code)); };
        model = std::make_unique<TerminalViewModel>([] { return std::unique_ptr<ConversationDispatcher>(); }, services);
        return *model;
    }
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(picked.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    bool attachAndWait(const QString &path, int timeoutMs = 60000)
    {
        model->composer().attachFile(QUrl::fromLocalFile(path));
        // A file that failed also leaves the pending list, so true means finished, not attached;
        // callers check the attachments themselves.
        return waitUntil([this] { return model->composer().pendingAttachments().isEmpty(); }, timeoutMs);
    }

    QTemporaryDir picked;
};

} // namespace

TEST_F(DocumentTextTest, a_pdf_text_layer_of_20_characters_is_kept_and_one_of_19_is_recognised)
{
    makeReader();
    const QString kept = picked.filePath(QStringLiteral("layer20.pdf"));
    const QString scanned = picked.filePath(QStringLiteral("layer19.pdf"));
    writePdf(kept, 1, QStringLiteral("Quarterly numbers 20"), {});
    writePdf(scanned, 1, QStringLiteral("Quarterly number 19"), [](int) { return QStringLiteral("RECOGNISED WORDS"); });
    // Measures the layers as they are read back: 9 + 1 + 7 + 1 + 2 gives 20 characters, and
    // dropping the s gives 19. This shows that the two files really lie on either side of the
    // limit.
    ASSERT_EQ(PdfText::textLayer(kept, 200000)->trimmed(), QStringLiteral("Quarterly numbers 20"));
    ASSERT_EQ(PdfText::textLayer(scanned, 200000)->trimmed(), QStringLiteral("Quarterly number 19"));

    ASSERT_TRUE(attachAndWait(kept));
    ASSERT_TRUE(attachAndWait(scanned));

    const QList<PromptAttachment> attached = model->composer().attachments();
    ASSERT_EQ(attached.size(), 2);
    EXPECT_EQ(attached[0].content.trimmed(), QStringLiteral("Quarterly numbers 20"));
    EXPECT_TRUE(attached[1].content.startsWith(QStringLiteral("--- page 1 ---\n")))
        << attached[1].content.toStdString();
    EXPECT_TRUE(attached[1].content.contains(QStringLiteral("RECOGNISED"))) << attached[1].content.toStdString();
    EXPECT_TRUE(model->transcript().lines().isEmpty());
}

TEST_F(DocumentTextTest, a_scan_is_read_up_to_its_twentieth_page_and_shows_its_progress)
{
    makeReader();
    const QString path = picked.filePath(QStringLiteral("scan.pdf"));
    writePdf(path, 30, QString(), [](int page) { return QStringLiteral("SHEET %1").arg(page); });

    QStringList progress;
    // Declared after the progress list, so it is destroyed first and ends the connection before
    // the list that the lambda writes to is gone.
    QObject watching; // the fixture's model outlives the test body
    QObject::connect(&model->composer(), &ComposerModel::pendingAttachmentsChanged, &watching, [&] {
        const auto pending = model->composer().pendingAttachments();
        if (!pending.isEmpty() && !pending.first().progress.isEmpty() && !progress.contains(pending.first().progress))
            progress.append(pending.first().progress);
    });
    ASSERT_TRUE(attachAndWait(path, 240000));

    ASSERT_EQ(model->composer().attachments().size(), 1);
    const QString text = model->composer().attachments().first().content;
    for (int page = 1; page <= 20; ++page)
        EXPECT_TRUE(text.contains(QStringLiteral("--- page %1 ---\n").arg(page))) << page;
    EXPECT_FALSE(text.contains(QStringLiteral("--- page 21 ---")));
    EXPECT_TRUE(text.contains(QStringLiteral("SHEET 20")));
    // The first of the 20 headings opens the text with no blank line before it, which leaves 19
    // joints.
    EXPECT_EQ(text.count(QStringLiteral("\n\n--- page ")), 19);
    // Progress reaches the window's thread as the pages go by.
    ASSERT_FALSE(progress.isEmpty());
    // The total is the 20 pages to be read, not the 30 in the file.
    EXPECT_TRUE(progress.last().endsWith(QStringLiteral(" of 20"))) << progress.join(u',').toStdString();
}

TEST_F(DocumentTextTest, rtf_goes_as_its_source_unless_only_the_reader_can_take_it)
{
    makeReader();
    const QByteArray plain = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\f0 Hello {\\b bold} world\\par}";
    // Binary picture data makes the file no text; the reader skips it.
    QByteArray withData = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Times;}}{\\colortbl;\\red0\\green0\\blue0;}"
                          "\\f0 Caf\\'e9 cr\\u232?me\\par Line two\\tab end{\\*\\generator Writer;}"
                          "{\\pict\\pngblip\\bin6 ";
    // \bin6 announces six raw bytes and the twelve hex digits supply exactly six; with another
    // count the reader would lose its place in the source after them.
    withData += QByteArray::fromHex("00ff7b7d5c01") + "}\\uc2\\u8364 EU done\\par}";

    ASSERT_TRUE(attachAndWait(write(QStringLiteral("plain.rtf"), plain)));
    ASSERT_TRUE(attachAndWait(write(QStringLiteral("data.RTF"), withData)));

    const QList<PromptAttachment> attached = model->composer().attachments();
    ASSERT_EQ(attached.size(), 2);
    EXPECT_EQ(attached[0].content, QString::fromLatin1(plain));
    EXPECT_EQ(attached[1].content, QStringLiteral("Café crème\nLine two\tend€ done\n"));
}

TEST_F(DocumentTextTest, office_files_are_read_by_the_runtime_and_its_failures_are_error_lines)
{
    makeReader();
    const QJsonArray answers{
        QJsonObject{{QStringLiteral("return"), QStringLiteral("Minutes of the meeting\nAll agreed.")}},
        QJsonObject{
            {QStringLiteral("steps"), QJsonArray{QJsonObject{{QStringLiteral("raise"), QStringLiteral("bad zip")}}}}},
        QJsonObject{{QStringLiteral("return"), QStringLiteral("\n \n\t\n")}},
    };
    // The answers are used up in call order: text, a raised error, then only blanks. Each file is
    // therefore attached and awaited before the next.
    runtime.setAnswer(QStringLiteral("doc_text.extract"), answers);
    // A name a quote or a line break could not break out of.
    const QString tricky = QStringLiteral("it's \"odd\"\nname.docx");
    const QString first = write(tricky, QByteArray("PK\x03\x04\xff not really a zip", 25));
    ASSERT_TRUE(attachAndWait(first));
    ASSERT_TRUE(attachAndWait(write(QStringLiteral("broken.xlsx"), QByteArray("PK\x03\x04\xff\xfe", 6))));
    ASSERT_TRUE(attachAndWait(write(QStringLiteral("blank.odt"), QByteArray("PK\x03\x04\xff\xfe", 6))));

    ASSERT_EQ(model->composer().attachments().size(), 1);
    EXPECT_EQ(model->composer().attachments().first().name, tricky);
    EXPECT_EQ(model->composer().attachments().first().content, QStringLiteral("Minutes of the meeting\nAll agreed.\n"));
    const QList<QJsonObject> calls = runtime.calls(QStringLiteral("doc_text"), QStringLiteral("extract"));
    ASSERT_EQ(calls.size(), 3);
    // The path reaches the extractor unchanged, quotes and line break included.
    EXPECT_EQ(calls[0].value(QStringLiteral("args")).toArray().first().toString(), first);

    const QList<TerminalLine> lines = model->transcript().lines();
    ASSERT_EQ(lines.size(), 2);
    // The raised message "bad zip" stays out of the transcript, and an answer of blanks ends in
    // the same wording as a failure.
    EXPECT_EQ(lines[0].text, QStringLiteral("⚠️ Couldn't extract text from broken.xlsx") + SkippedByExtraction);
    EXPECT_EQ(lines[1].text, QStringLiteral("⚠️ Couldn't extract text from blank.odt") + SkippedByExtraction);
}

// The bridge returns its failures as plain output, so they are told from document text by how the
// output begins. The third row has the same prefix on its second line and stays text.
TEST(AttachmentExtractionTest, the_bridge_failure_line_is_never_document_text)
{
    const struct
    {
        const char *output;
        bool isText;
    } rows[] = {
        {"python3: the agent runtime is not running", false},
        {"Traceback (most recent call last):\n  ...", false},
        {"Report\npython3: quoted inside", true},
    };
    for (const auto &row : rows)
        EXPECT_EQ(AttachmentExtraction::extractorText(QString::fromUtf8(row.output)).has_value(), row.isText)
            << row.output;
}
