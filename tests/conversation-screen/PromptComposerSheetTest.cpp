/*
 * Tests the prompt composer sheet as a second view on the model's composer, next to the input row
 * of the screen. Text typed and files picked in the sheet go into the model, and the chips of both
 * views are filled from there. Closing the sheet keeps the draft, while sending hands it to the
 * script as one agent command with the attached text and clears the attachments. The helpers make
 * real files in a temporary folder and work the file panel, and much is waited for because panel,
 * chips and deletion come in later turns of the event loop.
 */
#include "ScreenFixture.h"

#include "chrome/SheetChrome.h"
#include "chrome/WindowControls.h"
#include "config/AccountScope.h"
#include "conversation-screen/AttachmentChips.h"
#include "conversation-screen/Composer.h"
#include "conversation-screen/FilePicker.h"
#include "conversation-screen/PromptComposerView.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "theme/ThemeStore.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace vantle::test;

namespace {

class PromptComposerSheetTest : public ScreenFixture
{
protected:
    // Gives back the full path of the new file. A failed open is recorded as a test failure but
    // does not stop the test.
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(picked.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // Picks the files in the open "Attach" panel and confirms it, as the user does.
    void pickInPanel(QWidget *presenter, const QStringList &paths)
    {
        QFileDialog *panel = nullptr;
        // The assignment inside the condition is meant: it keeps the panel found last, and the
        // wait ends once there is one and it is visible.
        ASSERT_TRUE(waitUntil([&] { return (panel = presenter->findChild<QFileDialog *>()) && panel->isVisible(); }));
        EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
        EXPECT_EQ(panel->labelText(QFileDialog::Accept), QStringLiteral("Attach"));
        // Set first, because the names selected below carry no folder.
        panel->setDirectory(picked.path());
        QStringList quoted;
        // QFileDialog takes several files as quoted names with spaces between them, such as
        // "notes.txt" "photo.png".
        for (const QString &path : paths)
            quoted.append(u'"' + QFileInfo(path).fileName() + u'"');
        panel->selectFile(quoted.join(u' '));
        // Called by name because accept is protected in QFileDialog.
        QMetaObject::invokeMethod(panel, "accept"); // the panel's confirm button
    }
    // Chips replaced by a redraw are hidden until they are deleted.
    template<typename Part>
    static QList<Part *> shown(AttachmentChips *chips, const QString &name)
    {
        QList<Part *> parts = chips->findChildren<Part *>(name);
        // Asked relative to the chips, so parts count even while the strip's own window or parent
        // is hidden.
        parts.removeIf([chips](Part *part) { return !part->isVisibleTo(chips); });
        return parts;
    }
    static QStringList chipNames(AttachmentChips *chips)
    {
        QStringList names;
        for (QLabel *label : shown<QLabel>(chips, QStringLiteral("chipName")))
            names.append(label->text());
        return names;
    }
    // A properly encoded picture, so the picked photo.png has real image data behind its name.
    static QByteArray png()
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkMagenta);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "png");
        return bytes;
    }

    // A new folder for each test, removed together with the fixture.
    QTemporaryDir picked;
};

} // namespace

TEST_F(PromptComposerSheetTest, send_follows_the_model_and_the_placeholder_has_two_lines)
{
    PromptComposerView sheet(*model, themeStore);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));

    EXPECT_EQ(sheet.findChild<SheetChrome *>()->titleLabel()->text(), QStringLiteral("Compose prompt"));
    EXPECT_GE(sheet.minimumWidth(), 560);
    EXPECT_GE(sheet.minimumHeight(), 420);
    // Focus arrives only after the window system has activated the sheet.
    EXPECT_TRUE(waitUntil([&] { return sheet.editor()->hasFocus(); }));
    EXPECT_EQ(sheet.editor()->placeholderText().split(u'\n').size(), 2);
    EXPECT_TRUE(sheet.sendButton()->font().bold());
    EXPECT_FALSE(sheet.sendButton()->isEnabled());
    EXPECT_TRUE(sheet.chips()->isHidden());

    // Blank text alone does not enable sending, yet it is kept: the model later holds it untrimmed
    // in front of the word.
    QTest::keyClicks(sheet.editor(), QStringLiteral(" \t "));
    EXPECT_FALSE(sheet.sendButton()->isEnabled());
    QTest::keyClicks(sheet.editor(), QStringLiteral("go"));
    EXPECT_EQ(model->composer().inputText(), QStringLiteral(" \t go"));
    EXPECT_TRUE(sheet.sendButton()->isEnabled());

    // Closing keeps the text for the screen's input.
    const QList<WindowControls::Button> buttons = sheet.findChild<WindowControls *>()->buttons();
    EXPECT_EQ(buttons, QList<WindowControls::Button>{WindowControls::Button::close});
    // Closes the sheet without sending; the model owns the text, so it stays.
    sheet.reject();
    EXPECT_EQ(model->composer().inputText(), QStringLiteral(" \t go"));
}

TEST_F(PromptComposerSheetTest, the_paperclip_attaches_picked_files_as_chips_and_send_submits_them)
{
    const QString notes = write(QStringLiteral("notes.txt"), "remember the milk");
    const QString report = write(QStringLiteral("REPORT.PDF"), "%PDF-1.4 but really text");
    const QString photo = write(QStringLiteral("photo.png"), png());

    QWidget screen;
    // Declared after its parent and so destroyed before it. The other way round, the parent would
    // try to delete a child that lives on the stack.
    Composer row(*model, themeStore, &screen);
    screen.resize(700, 200);
    screen.show();
    auto *sheet = new PromptComposerView(*model, themeStore, &screen);
    // The sheet deletes itself on closing, so it must be on the heap, and the QPointer beside it
    // tells when it has gone.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<PromptComposerView> alive(sheet);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));

    QTest::mouseClick(sheet->attachButton(), Qt::LeftButton);
    pickInPanel(sheet, {notes, report, photo});
    // Three files were picked, but only two end up here: the photo is counted among the image
    // attachments.
    ASSERT_TRUE(waitUntil([&] {
        return model->composer().pendingAttachments().isEmpty() && model->composer().attachments().size() == 2;
    }));

    EXPECT_EQ(model->composer().imageAttachments().size(), 1);
    EXPECT_TRUE(row.imageStrip()->isVisibleTo(&screen));
    EXPECT_EQ(row.imageStrip()->findChild<QLabel *>(QStringLiteral("imageChipName"))->text(),
              QStringLiteral("photo.png"));
    // New chips show once the layout has run.
    const QStringList both{QStringLiteral("notes.txt"), QStringLiteral("REPORT.PDF")};
    EXPECT_TRUE(waitUntil([&] { return chipNames(sheet->chips()) == both; }))
        << chipNames(sheet->chips()).join(u',').toStdString();
    // The row was not touched; its chips come from the same model.
    EXPECT_TRUE(waitUntil([&] { return chipNames(row.fileChips()) == both; }))
        << chipNames(row.fileChips()).join(u',').toStdString();
    EXPECT_GT(sheet->chips()->height(), 10);
    EXPECT_GT(row.fileChips()->height(), 10);
    // The extension is matched whatever its case.
    EXPECT_EQ(AttachmentChips::symbolFor(QStringLiteral("REPORT.PDF")), QStringLiteral("doc.richtext"));
    EXPECT_EQ(AttachmentChips::symbolFor(QStringLiteral("notes.txt")), QStringLiteral("doc.text"));

    // Removing a chip leaves the rest.
    QToolButton *removeFirst = shown<QToolButton>(sheet->chips(), QStringLiteral("chipRemove")).first();
    removeFirst->click(); // the new row may not be laid out yet for a click by position
    ASSERT_TRUE(waitUntil([&] { return chipNames(sheet->chips()) == QStringList{QStringLiteral("REPORT.PDF")}; }))
        << chipNames(sheet->chips()).join(u',').toStdString() << " / " << model->composer().attachments().size();
    // Removing the chip took the file out of the model, not just out of the sheet, and left the
    // image alone.
    EXPECT_EQ(model->composer().attachments().size(), 1);
    EXPECT_EQ(model->composer().imageAttachments().size(), 1);

    for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        themeStore.setTheme(theme);
        EXPECT_TRUE(saveScreenshot(*sheet, QStringLiteral("composer-sheet-") + rawValue(theme)));
    }

    QTest::keyClicks(sheet->editor(), QStringLiteral("summarise these"));
    ASSERT_TRUE(sheet->sendButton()->isEnabled());
    QTest::mouseClick(sheet->sendButton(), Qt::LeftButton);
    // Sending closes the sheet, and its deletion follows in a later turn.
    EXPECT_TRUE(waitUntil([&] { return alive.isNull(); }));
    ASSERT_TRUE(waitUntil([&] { return !script.ran.isEmpty(); }));
    // The typed text is sent with "agent" in front of it.
    EXPECT_EQ(script.ran.first(), QStringLiteral("agent summarise these"));
    // The report comes first now that the notes are removed. The image is not included as text but
    // named by the path it was saved under.
    const QString attached = script.requests.first().attachedText;
    EXPECT_TRUE(attached.startsWith(QStringLiteral("----- attached file: REPORT.PDF -----\n"))) << attached.toStdString();
    EXPECT_TRUE(attached.contains(QStringLiteral("[Uploaded image(s) saved in the project at: uploads/upload-")));
    EXPECT_FALSE(attached.contains(QStringLiteral("notes.txt")));
    EXPECT_TRUE(model->composer().attachments().isEmpty());
}
