/*
 * These tests drive a TerminalViewModel's composer with real files from a temporary folder and
 * check what each pick turns into: an image attachment, a text attachment, or an error line in the
 * transcript. attachFile() only queues a file, so a test reads the results after landed() has seen
 * the pending list run empty. Most cases go through attach(), which writes, picks and waits in one
 * step. The tests on order, special files and huge files call attachFile() directly, so that
 * several picks are pending together.
 */
#include "ModelTestSupport.h"

#include "support/HostileProject.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>

using namespace vantle::test;

namespace {

// Tail of the transcript line for a file that yields no text; the tests put the fixed opening and
// the file name in front and compare the whole line.
const QString NoText = QStringLiteral(" — skipped. Supported: text/code, PDF, Word, Excel, PowerPoint, OpenDocument.");

// Fixture that owns the picked-files folder and one fresh model per test. Attachments and
// transcript lines build up within a test, so checks look at the last entry or at totals.
class AttachFileTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the model is built with log.services(). The
        // dispatcher factory returns null, so no test here has a real conversation behind the
        // composer.
        ProjectFixture::SetUp();
        model = std::make_unique<TerminalViewModel>([] { return std::unique_ptr<ConversationDispatcher>(); },
                                                    log.services());
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp(): the model goes while the services it was
        // given still belong to a live fixture.
        model.reset();
        ProjectFixture::TearDown();
    }
    // Writes a file into the picked-files folder.
    QUrl write(const QString &name, const QByteArray &bytes)
    {
        // Opening with WriteOnly truncates, so writing the same name twice replaces the contents
        // and returns the same URL.
        QFile file(picked.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        return QUrl::fromLocalFile(file.fileName());
    }
    // Writes a file, attaches it and waits until it has been read.
    void attach(const QString &name, const QByteArray &bytes)
    {
        model->composer().attachFile(write(name, bytes));
        // A failed ASSERT leaves only this helper, not the calling test, which then carries on
        // with whatever has landed.
        ASSERT_TRUE(landed());
    }
    bool landed() const
    {
        // An empty pending list means every pick was settled, whether attached or skipped, so it
        // says nothing about success. The long limit leaves room for decoding big pictures.
        return waitUntil([this] { return model->composer().pendingAttachments().isEmpty(); }, 30000);
    }
    // A HEIC photo made by libheif's own encoder from a PNG.
    QByteArray heicPhoto(int width, int height)
    {
        const QString png = picked.filePath(QStringLiteral("heic-source.png"));
        const QString heic = picked.filePath(QStringLiteral("heic-source.heic"));
        // The checks in this helper are EXPECTs because gtest's ASSERT macros need a function that
        // returns void.
        EXPECT_TRUE(picture(width, height, "png").size() > 0);
        QFile source(png);
        EXPECT_TRUE(source.open(QIODevice::WriteOnly));
        source.write(picture(width, height, "png"));
        source.close();
        QProcess encoder;
        // Needs heif-enc on the PATH. Without it waitForFinished() returns false and the test
        // fails rather than being skipped.
        encoder.start(QStringLiteral("heif-enc"), {QStringLiteral("-o"), heic, png});
        EXPECT_TRUE(encoder.waitForFinished(60000));
        EXPECT_EQ(encoder.exitCode(), 0) << encoder.readAllStandardError().toStdString();
        QFile made(heic);
        EXPECT_TRUE(made.open(QIODevice::ReadOnly));
        return made.readAll();
    }
    static QByteArray picture(int width, int height, const char *format)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(QImageWriter(&buffer, format).write(image));
        return bytes;
    }
    // A JPEG as a camera held upright stores it: sideways, with an Exif
    // orientation of 6 (turn 90 degrees clockwise to show).
    static QByteArray portraitPhoto()
    {
        const QByteArray exif = QByteArray::fromHex("ffe10022"
                                                    "457869660000" // APP1, "Exif"
                                                    "4d4d002a00000008"
                                                    "0001" // big-endian TIFF, one entry
                                                    "011200030000000100060000"
                                                    "00000000");
        // Offset 2 is right behind the JPEG start marker, where an Exif segment belongs. The
        // stored pixels stay 300x200; only the tag says the picture is to be shown as 200x300.
        return picture(300, 200, "jpeg").insert(2, exif);
    }
    static QImage decoded(const ImageAttachment &attachment, QByteArray *format = nullptr)
    {
        // QBuffer works on this array through a pointer, so it has to outlive the reader.
        QByteArray bytes = QByteArray::fromBase64(attachment.base64.toLatin1());
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        if (format)
            *format = reader.format();
        // Auto transform is not switched on here, so a JPEG comes back with its stored dimensions.
        // An attachment that merely kept the orientation tag would show up as 300x200.
        return reader.read();
    }

    QTemporaryDir picked;
    std::unique_ptr<TerminalViewModel> model;
};

} // namespace

// Covers scaling, rotation, conversion to JPEG and the fallback for undecodable bytes. The longer
// side sets the scale: 4000x3000 becomes 1568 wide and 3000 * 1568 / 4000 = 1176 high, while
// 800x600 keeps its size.
TEST_F(AttachFileTest, pictures_become_image_attachments_of_at_most_1568_pixels)
{
    struct Row
    {
        const char *name;
        QByteArray bytes;
        const char *mediaType;
        QSize size; // of the attached picture; empty: the file's own bytes
    };
    // The checks below pick the portrait and HEIC rows by index 2 and 3, so keep those in place
    // when adding rows. The broken rows pass explicit lengths because their bytes contain NULs,
    // which would otherwise end the array early.
    const Row rows[] = {
        {"photo.png", picture(4000, 3000, "png"), "image/jpeg", QSize(1568, 1176)},
        {"small.JPG", picture(800, 600, "jpeg"), "image/jpeg", QSize(800, 600)},
        {"portrait.jpg", portraitPhoto(), "image/jpeg", QSize(200, 300)},
        {"camera.HEIC", heicPhoto(1200, 900), "image/jpeg", QSize(1200, 900)},
        // Bytes no decoder takes travel as they are only under the kind their first bytes name.
        {"broken.gif", QByteArray("GIF89a\x01\x00 truncated", 18), "image/gif", QSize()},
        {"broken.webp", QByteArray("RIFF\x10\x00\x00\x00WEBPVP8 cut", 19), "image/webp", QSize()},
    };
    // The portrait photo is stored sideways with an orientation tag.
    QByteArray portrait = rows[2].bytes;
    QBuffer stored(&portrait);
    QImageReader raw(&stored);
    raw.setAutoTransform(false);
    EXPECT_EQ(raw.transformation(), QImageIOHandler::TransformationRotate90);
    ASSERT_EQ(raw.read().size(), QSize(300, 200));
    // Bytes 4 to 11 hold the container's box name and brand, which proves the encoder really
    // produced HEIC before the conversion is judged.
    ASSERT_EQ(rows[3].bytes.mid(4, 8), QByteArray("ftypheic"));
    for (const Row &row : rows) {
        attach(QString::fromLatin1(row.name), row.bytes);

        const ImageAttachment attached = model->composer().imageAttachments().last();
        EXPECT_EQ(attached.name, QString::fromLatin1(row.name));
        EXPECT_EQ(attached.mediaType, QString::fromLatin1(row.mediaType)) << row.name;
        // An empty size marks the rows sent undecoded: their base64 must give back the file byte
        // for byte, and there is no picture to measure.
        if (row.size.isEmpty()) {
            EXPECT_EQ(QByteArray::fromBase64(attached.base64.toLatin1()), row.bytes) << row.name;
            continue;
        }
        QByteArray format;
        const QImage image = decoded(attached, &format);
        EXPECT_EQ(format, QByteArray("jpeg")) << row.name;
        EXPECT_EQ(image.size(), row.size) << row.name;
    }
    EXPECT_EQ(model->composer().imageAttachments().size(), 6);
    EXPECT_TRUE(model->composer().attachments().isEmpty());
    EXPECT_TRUE(model->transcript().lines().isEmpty());
}

// A picture suffix alone does not make an image attachment. Content that fails as a picture gets a
// second chance as text, and only when that fails too does the transcript receive a line.
TEST_F(AttachFileTest, a_picture_file_that_is_no_picture_is_read_as_text_or_skipped)
{
    attach(QStringLiteral("notes.png"), "not a picture at all");
    attach(QStringLiteral("noise.bmp"), QByteArray::fromHex("424dff01020000fefd0000"));

    EXPECT_TRUE(model->composer().imageAttachments().isEmpty());
    ASSERT_EQ(model->composer().attachments().size(), 1);
    EXPECT_EQ(model->composer().attachments().first().content, QStringLiteral("not a picture at all"));
    ASSERT_EQ(model->transcript().lines().size(), 1);
    EXPECT_EQ(model->transcript().lines().first().text,
              QStringLiteral("⚠️ Couldn't extract text from noise.bmp") + NoText);
}

// Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero never reaches
// an end, so reading either one would keep the pick pending until landed() gives up.
TEST_F(AttachFileTest, a_fifo_or_a_device_is_skipped_without_waiting)
{
    HostileProject hostile(picked.path());
    ASSERT_TRUE(hostile.fifo(QStringLiteral("notes.txt")));
    ASSERT_TRUE(hostile.link(QStringLiteral("zero.png"), QStringLiteral("/dev/zero")));
    for (const QString &name : {QStringLiteral("notes.txt"), QStringLiteral("zero.png")})
        model->composer().attachFile(QUrl::fromLocalFile(picked.filePath(name)));
    ASSERT_TRUE(landed());

    EXPECT_TRUE(model->composer().attachments().isEmpty());
    EXPECT_TRUE(model->composer().imageAttachments().isEmpty());
    ASSERT_EQ(model->transcript().lines().size(), 2);
    EXPECT_EQ(model->transcript().lines().at(0).text,
              QStringLiteral("⚠️ Couldn't extract text from notes.txt") + NoText);
    EXPECT_EQ(model->transcript().lines().at(1).text,
              QStringLiteral("⚠️ Couldn't extract text from zero.png") + NoText);
}

// Four picks go in at once and a send is requested while they are pending. The send has to wait
// for the files, then take the picture and both texts with it.
TEST_F(AttachFileTest, picks_land_in_pick_order_and_send_waits_for_them)
{
    // A large picture takes longest to read, yet stays first.
    const QList<QUrl> urls{write(QStringLiteral("big.png"), picture(4000, 3000, "png")),
                           write(QStringLiteral("a.txt"), "alpha"), write(QStringLiteral("b.txt"), "beta"),
                           write(QStringLiteral("a.txt"), "alpha")};
    model->composer().setInputText(QStringLiteral("/look"));
    for (const QUrl &url : urls)
        model->composer().attachFile(url);

    // The second a.txt counts the first while it is still being read.
    EXPECT_EQ(model->composer().pendingAttachments().size(), 3);
    EXPECT_FALSE(model->composer().canSend());
    // Records how many images were present at each attachmentsChanged. It is declared before the
    // watching object, so the connection ends before the list it writes to is destroyed.
    QList<qsizetype> imagesWhenTextLanded;
    QObject watching; // the fixture's model outlives the test body
    QObject::connect(&model->composer(), &ComposerModel::attachmentsChanged, &watching,
                     [&] { imagesWhenTextLanded.append(model->composer().imageAttachments().size()); });
    model->composer().submit();
    EXPECT_EQ(model->composer().inputText(), QStringLiteral("/look")); // waiting, not sent
    ASSERT_TRUE(landed());

    // Both texts must find the picture already there; a text overtaking it would record 0. Only
    // the first two entries are compared, as later changes to the attachments may add more.
    EXPECT_EQ(imagesWhenTextLanded.mid(0, 2), (QList<qsizetype>{1, 1}));
    // The waiting send went once the files were read: the input and the attachments are consumed.
    EXPECT_TRUE(waitUntil([this] { return model->composer().inputText().isEmpty(); }));
    EXPECT_TRUE(model->composer().attachments().isEmpty());
    ASSERT_FALSE(model->transcript().lines().isEmpty());
    EXPECT_EQ(model->transcript().lines().first().text, QStringLiteral("$ /look  📎 a.txt, b.txt  🖼 1 image"));
}

// Text files are told apart by name: the second notes.md is dropped silently, and the first
// content stays although the file on disk now says "second".
TEST_F(AttachFileTest, the_same_picture_can_go_twice_but_a_text_file_of_the_same_name_only_once)
{
    attach(QStringLiteral("shot.png"), picture(10, 10, "png"));
    attach(QStringLiteral("shot.png"), picture(10, 10, "png"));
    attach(QStringLiteral("notes.md"), "first");
    attach(QStringLiteral("notes.md"), "second");

    EXPECT_EQ(model->composer().imageAttachments().size(), 2);
    ASSERT_EQ(model->composer().attachments().size(), 1);
    EXPECT_EQ(model->composer().attachments().first().content, QStringLiteral("first"));
    EXPECT_TRUE(model->transcript().lines().isEmpty());
}

TEST_F(AttachFileTest, text_is_capped_at_200000_characters)
{
    struct Row
    {
        const char *name;
        QString text;
        // Counted in QString units, as left() does below.
        qsizetype keptCharacters;
        bool truncated;
    };
    // The first row is cut from 250,000 to 200,000 and flagged; the second sits exactly on the
    // limit and must not be flagged.
    const Row rows[] = {
        {"long.log", QString(250000, u'x'), 200000, true},
        {"exact.txt", QString(200000, u'y'), 200000, false},
        // Characters, not bytes: 400,000 bytes of UTF-8.
        {"accents.txt", QString(200000, QChar(0xE9)), 200000, false},
    };
    for (const Row &row : rows) {
        attach(QString::fromLatin1(row.name), row.text.toUtf8());

        const PromptAttachment attached = model->composer().attachments().last();
        EXPECT_EQ(attached.name, QString::fromLatin1(row.name));
        EXPECT_EQ(attached.content, row.text.left(row.keptCharacters)) << row.name;
        EXPECT_EQ(attached.truncated, row.truncated) << row.name;
    }
    EXPECT_TRUE(model->transcript().lines().isEmpty());
}

// Seven picks, of which four land as text and three are skipped, each group in pick order.
TEST_F(AttachFileTest, text_in_other_encodings_is_read_and_files_without_text_are_skipped)
{
    QByteArray binary = QByteArray::fromHex("7f454c4602010100000000000000000003003e0001000000");
    binary += QByteArray(64, '\0') + QByteArray::fromHex("ff fe fd 89 50 4e 47");
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray wide = utf16.encode(QStringLiteral("größe = 3\n"));
    // Bytes of a single-byte code page other than Windows-1252: the detector names it.
    const QString russian = QStringLiteral("Привет, мир! Это обычный текстовый файл в старой кодировке, "
                                           "который написан по-русски и сохранён давно.\n");
    QStringEncoder cp1251("windows-1251");
    // Not every Qt build has a codec for this name, so the test stops here instead of attaching
    // wrongly encoded bytes.
    ASSERT_TRUE(cp1251.isValid());
    const QByteArray cyrillic = cp1251.encode(russian);

    attach(QStringLiteral("tool"), binary);
    attach(QStringLiteral("blank.txt"), " \n\t\n");
    attach(QStringLiteral("old.txt"), QByteArray("caf\xe9 cr\xe8me\n"));
    attach(QStringLiteral("wide.ini"), wide);
    attach(QStringLiteral("cyrillic.txt"), cyrillic);
    attach(QStringLiteral("photo.jpeg.txt"), "just text");
    // This file is never written, so the pick bypasses attach() and needs its own wait.
    model->composer().attachFile(QUrl::fromLocalFile(picked.filePath(QStringLiteral("missing.txt"))));
    ASSERT_TRUE(landed());

    const QList<PromptAttachment> attached = model->composer().attachments();
    ASSERT_EQ(attached.size(), 4);
    EXPECT_EQ(attached[0].content, QStringLiteral("café crème\n"));
    EXPECT_EQ(attached[1].content, QStringLiteral("größe = 3\n"));
    EXPECT_EQ(attached[2].content, russian);
    EXPECT_EQ(attached[3].name, QStringLiteral("photo.jpeg.txt"));
    EXPECT_TRUE(model->composer().imageAttachments().isEmpty());

    const QList<TerminalLine> lines = model->transcript().lines();
    ASSERT_EQ(lines.size(), 3);
    const QStringList skipped{QStringLiteral("tool"), QStringLiteral("blank.txt"), QStringLiteral("missing.txt")};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].text, QStringLiteral("⚠️ Couldn't extract text from ") + skipped[i] + NoText);
        EXPECT_EQ(lines[i].style, TerminalLine::Style::error);
    }
}

TEST_F(AttachFileTest, a_huge_picture_pdf_or_office_file_is_refused_with_its_reason_and_holds_no_message)
{
    // Sparse files of 20 GB: nothing is written, nothing may be read whole.
    for (const QString &name : {QStringLiteral("huge.png"), QStringLiteral("huge.pdf"), QStringLiteral("huge.docx")}) {
        QFile file(picked.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The leading qint64 keeps the product from overflowing int. 20,000,000,000 bytes is what
        // the message reports as 20.0 GB, in decimal units.
        ASSERT_TRUE(file.resize(qint64(20) * 1000 * 1000 * 1000));
    }
    model->composer().setInputText(QStringLiteral("/look"));
    for (const QString &name : {QStringLiteral("huge.png"), QStringLiteral("huge.pdf"), QStringLiteral("huge.docx")})
        model->composer().attachFile(QUrl::fromLocalFile(picked.filePath(name)));
    // Submitted while the picks are pending, to show that refused files release a waiting message
    // just as attached ones do.
    model->composer().submit();
    ASSERT_TRUE(landed());

    EXPECT_TRUE(model->composer().attachments().isEmpty());
    EXPECT_TRUE(model->composer().imageAttachments().isEmpty());
    QStringList refused;
    for (const TerminalLine &line : model->transcript().lines()) {
        // The sent message may add lines of its own, so the refusals are picked out by their
        // opening words.
        if (line.text.startsWith(QStringLiteral("⚠️ Couldn't attach ")))
            refused << line.text;
    }
    ASSERT_EQ(refused.size(), 3) << refused.join(u'\n').toStdString();
    for (int i = 0; i < 3; ++i) {
        // The text stops before the limit's figure, which this test leaves unchecked.
        EXPECT_TRUE(refused[i].contains(QStringLiteral("too large to attach (20.0 GB; the limit is ")))
            << refused[i].toStdString();
    }
    // The message waiting for them went.
    EXPECT_TRUE(waitUntil([this] { return model->composer().inputText().isEmpty(); }));
}
