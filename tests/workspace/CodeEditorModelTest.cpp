/*
 * Tests the text editor's model without a window, on real files in a temporary folder. A model
 * reads its file asynchronously, so loadNow() comes before the edits; after that setText() changes
 * the text, and a save by hand, by the autosave pause or by leaving the app writes it, unless the
 * file is unreadable or has changed on disk. The later tests follow a save on to the laptop,
 * through a writer that talks to a local HTTP server, and check when nothing may be sent. Where a
 * test expects no write or request, it runs the event loop once so that a queued one would show.
 */
#include "core/AppLog.h"
#include "platform/SerialQueue.h"
#include "support/LocalHttpServer.h"
#include "support/TempProject.h"
#include "support/Wait.h"
#include "workspace/CodeEditorModel.h"
#include "workspace/DirectLaptopWriter.h"
#include "workspace/TextFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

using vantle::test::LocalHttpServer;
using vantle::test::TempProject;
using vantle::test::waitUntil;

namespace {

// Starts the read and waits until it is in.
void loadNow(CodeEditorModel &model)
{
    model.loadOnce();
    ASSERT_TRUE(waitUntil([&] { return model.loaded(); }));
}

// Moves the file's modification time, as a write by someone else would.
void touchLater(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    // A full minute ahead, so the time differs from the one seen at loading even on file systems
    // with coarse time stamps.
    file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime);
}

TEST(TextFileTest, reads_are_strict_utf8_and_keep_a_byte_order_mark)
{
    TempProject project;
    // In UTF-8 the byte e9 opens a sequence of three, and here the text ends after it, so a strict
    // reader has to refuse the file.
    project.write(QStringLiteral("latin1.txt"), "caf\xe9");
    project.write(QStringLiteral("bom.txt"), "\xef\xbb\xbfhi");
    project.write(QStringLiteral("empty.txt"), "");
    const TextFile::Read latin1 = TextFile::read(project.filePath(QStringLiteral("latin1.txt")));
    EXPECT_FALSE(latin1.text);
    EXPECT_FALSE(latin1.error.isEmpty());
    EXPECT_FALSE(TextFile::read(project.filePath(QStringLiteral("missing.txt"))).text);
    // An empty file is a successful read: text holds an empty string. A missing file, on the line
    // above, gives no text at all.
    EXPECT_EQ(TextFile::read(project.filePath(QStringLiteral("empty.txt"))).text, QString());

    const QString bom = project.filePath(QStringLiteral("bom.txt"));
    const TextFile::Read read = TextFile::read(bom);
    ASSERT_TRUE(read.text);
    // The mark has to pass through read() and write() as part of the text; if read() dropped it,
    // the saved file would be two bytes long and not five.
    ASSERT_TRUE(TextFile::write(bom, *read.text).ok);
    EXPECT_EQ(project.read(QStringLiteral("bom.txt")), QByteArray("\xef\xbb\xbfhi")) << "saved back unchanged";
}

TEST(CodeEditorModelTest, saves_the_text_and_becomes_clean)
{
    TempProject project;
    project.write(QStringLiteral("a.py"), "x = 1\r\n");
    CodeEditorModel model(project.filePath(QStringLiteral("a.py")));
    QSignalSpy saved(&model, &CodeEditorModel::saved);
    loadNow(model);
    ASSERT_TRUE(model.readable());
    EXPECT_EQ(model.text(), QStringLiteral("x = 1\r\n")) << "line endings are kept";
    EXPECT_FALSE(model.dirty());

    model.setText(QStringLiteral("x = 2\r\n"));
    EXPECT_TRUE(model.dirty());
    // Dirty means different from the saved text, not touched since: going from 2 back to 1 makes
    // the model clean again without a save.
    model.setText(QStringLiteral("x = 1\r\n"));
    EXPECT_FALSE(model.dirty()) << "typing back to the saved text is clean";

    model.setText(QStringLiteral("x = 3\r\n"));
    EXPECT_TRUE(model.saveCurrent());
    EXPECT_EQ(project.read(QStringLiteral("a.py")), QByteArray("x = 3\r\n"));
    EXPECT_FALSE(model.dirty());
    // One save gives one signal; the edits before it give none.
    EXPECT_EQ(saved.size(), 1);
}

TEST(CodeEditorModelTest, a_file_that_is_not_utf8_is_never_written)
{
    TempProject project;
    project.write(QStringLiteral("l.txt"), "caf\xe9");
    CodeEditorModel model(project.filePath(QStringLiteral("l.txt")));
    // Autosave is on so that both ways of writing are tried, the save by hand and the one on
    // leaving the app. Writing text back would replace bytes the editor could not show.
    model.setAutoSave(true);
    loadNow(model);
    EXPECT_FALSE(model.readable());
    EXPECT_TRUE(model.text().isEmpty());
    model.setText(QStringLiteral("x"));
    EXPECT_FALSE(model.saveCurrent());
    model.applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(project.read(QStringLiteral("l.txt")), QByteArray("caf\xe9"));
}

TEST(CodeEditorModelTest, autosave_writes_after_the_pause_and_on_leaving_the_app)
{
    TempProject project;
    project.write(QStringLiteral("a.txt"), "one");
    CodeEditorModel model(project.filePath(QStringLiteral("a.txt")));
    loadNow(model);
    // With no pause, an autosave would be due on the next turn of the event loop, so the check
    // below does not pass merely because the time was too short.
    model.setAutosavePause(0);

    model.setText(QStringLiteral("two"));
    model.applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(project.read(QStringLiteral("a.txt")), QByteArray("one")) << "autosave is off";

    // Switching autosave on has to pick up the edit already made, as no further setText() follows.
    // The spy is connected after the switch, which works because the write comes from the event
    // loop and not from the call itself.
    model.setAutoSave(true);
    QSignalSpy saved(&model, &CodeEditorModel::saved);
    ASSERT_TRUE(saved.wait(30000));
    EXPECT_EQ(project.read(QStringLiteral("a.txt")), QByteArray("two"));

    // An hour-long pause: only leaving the app writes.
    model.setAutosavePause(3600 * 1000);
    model.setText(QStringLiteral("three"));
    // Coming back to the app is no reason to write; only the change to inactive is. That write
    // happens within the call, so the file can be read right after it.
    model.applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(project.read(QStringLiteral("a.txt")), QByteArray("two"));
    model.applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(project.read(QStringLiteral("a.txt")), QByteArray("three"));
}

TEST(CodeEditorModelTest, a_pause_that_ends_after_the_editor_is_gone_writes_nothing)
{
    TempProject project;
    project.write(QStringLiteral("a.txt"), "one");
    {
        // The inner block destroys the model while its autosave is due but has not run. A timer
        // that outlived it would fire in processEvents() and write "two", or touch freed memory.
        CodeEditorModel model(project.filePath(QStringLiteral("a.txt")));
        loadNow(model);
        model.setAutoSave(true);
        model.setAutosavePause(0);
        model.setText(QStringLiteral("two"));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(project.read(QStringLiteral("a.txt")), QByteArray("one"));
}

TEST(CodeEditorModelTest, a_file_changed_on_disk_is_not_overwritten_without_asking)
{
    TempProject project;
    project.write(QStringLiteral("a.txt"), "one");
    const QString path = project.filePath(QStringLiteral("a.txt"));
    CodeEditorModel model(path);
    loadNow(model);
    model.setAutoSave(true);
    model.setAutosavePause(0);
    QSignalSpy asked(&model, &CodeEditorModel::overwriteQuestion);
    // Changed after the load, so the file on disk is no longer the one the model read.
    touchLater(path, "agent");

    model.setText(QStringLiteral("mine"));
    ASSERT_TRUE(asked.wait(30000)) << "autosave asks too";
    EXPECT_EQ(project.read(QStringLiteral("a.txt")), QByteArray("agent"));
    // While the question is open, a further save is turned down and does not start a second
    // question.
    EXPECT_FALSE(model.saveCurrent()) << "one question at a time";
    // Cancelling gives up the write and not the edits, so the text stays dirty.
    model.cancelOverwrite();
    EXPECT_TRUE(model.dirty());

    // The cancelled answer is not kept: this save asks again, and confirmOverwrite() then answers
    // that new question and writes at once.
    EXPECT_FALSE(model.saveCurrent());
    model.confirmOverwrite();
    EXPECT_EQ(project.read(QStringLiteral("a.txt")), QByteArray("mine"));
    EXPECT_FALSE(model.dirty());

    // A deleted file is simply written again.
    QFile::remove(path);
    // Autosave is off from here on, so the file can only come back through saveCurrent(). There is
    // no newer content to lose, hence no question and a plain success.
    model.setAutoSave(false);
    model.setText(QStringLiteral("again"));
    EXPECT_TRUE(model.saveCurrent());
    EXPECT_EQ(project.read(QStringLiteral("a.txt")), QByteArray("again"));
}

TEST(CodeEditorModelTest, closing_while_dirty_asks)
{
    TempProject project;
    project.write(QStringLiteral("a.txt"), "one");
    CodeEditorModel model(project.filePath(QStringLiteral("a.txt")));
    loadNow(model);
    QSignalSpy asked(&model, &CodeEditorModel::discardQuestion);
    // A clean model closes without asking. The count of one at the end covers both calls, so a
    // question here would show up there.
    EXPECT_TRUE(model.requestClose());
    model.setText(QStringLiteral("two"));
    EXPECT_FALSE(model.requestClose());
    EXPECT_EQ(asked.size(), 1);
}

TEST(CodeEditorModelTest, save_as_switches_file_and_language)
{
    TempProject project;
    project.write(QStringLiteral("a.py"), "x");
    CodeEditorModel model(project.filePath(QStringLiteral("a.py")));
    loadNow(model);
    model.beginSaveAs();
    EXPECT_EQ(model.saveAsName(), QStringLiteral("a.py"));
    // Even the editor's own file counts as taken, so saving under the suggested name is refused.
    model.submitSaveAs(model.saveAsName());
    EXPECT_EQ(model.saveError(), QStringLiteral("a.py already exists. Pick another name."));
    model.clearSaveError();

    model.setText(QStringLiteral("y"));
    // One submit writes the file, takes over its name and picks the language from the new
    // extension, .js in place of .py.
    model.submitSaveAs(QStringLiteral("b.js"));
    EXPECT_FALSE(model.saveError());
    EXPECT_EQ(model.fileName(), QStringLiteral("b.js"));
    EXPECT_EQ(model.language(), CodeLang::javascript);
    model.setText(QStringLiteral("z"));
    EXPECT_TRUE(model.saveCurrent());
    EXPECT_EQ(project.read(QStringLiteral("b.js")), QByteArray("z"));
    // Both edits went to b.js; the first file keeps its old content.
    EXPECT_EQ(project.read(QStringLiteral("a.py")), QByteArray("x"));
}

TEST(CodeEditorModelTest, a_failed_write_keeps_the_edits_and_says_why)
{
    TempProject project;
    project.write(QStringLiteral("a.txt"), "one");
    CodeEditorModel model(project.filePath(QStringLiteral("a.txt")));
    loadNow(model);
    model.setText(QStringLiteral("two"));
    // The folder gone does not exist, so the write has to fail.
    EXPECT_FALSE(model.save(project.filePath(QStringLiteral("gone/a.txt"))));
    ASSERT_TRUE(model.saveError());
    EXPECT_FALSE(model.saveError()->isEmpty());
    EXPECT_TRUE(model.dirty());
    // The model takes over a new file only after a write that worked; otherwise the next save
    // would aim at a place that cannot be written.
    EXPECT_EQ(model.fileName(), QStringLiteral("a.txt"));
}

TEST(CodeEditorModelTest, laptop_paths_lie_below_the_project_or_nowhere)
{
    TempProject project;
    project.mkdir(QStringLiteral("real/src"));
    project.write(QStringLiteral("real/src/main.py"), "x");
    // The root is given through the link and the file through the real folder. Compared as plain
    // strings they share no root, so links have to be resolved on both sides.
    QFile::link(project.filePath(QStringLiteral("real")), project.filePath(QStringLiteral("link")));
    const QString root = project.filePath(QStringLiteral("link"));
    EXPECT_EQ(CodeEditorModel::laptopPath(project.filePath(QStringLiteral("real/src/main.py")), root),
              QStringLiteral("src/main.py"));
    EXPECT_EQ(CodeEditorModel::laptopPath(project.filePath(QStringLiteral("outside.py")), root), std::nullopt);
    // "realist.py" starts with the letters of the root "real" but lies beside it. A bare prefix
    // test would accept it and leave "ist.py", so the match has to end at a folder boundary.
    EXPECT_EQ(CodeEditorModel::laptopPath(project.filePath(QStringLiteral("realist.py")),
                                          project.filePath(QStringLiteral("real"))),
              std::nullopt);
}

TEST(CodeEditorModelTest, a_save_in_laptop_mode_reaches_the_laptop_at_the_relative_path)
{
    LocalHttpServer laptop;
    ASSERT_TRUE(laptop.listen());
    laptop.setReply({200, R"({"ok":true})"});
    TempProject project;
    project.mkdir(QStringLiteral("src"));
    project.write(QStringLiteral("src/main.py"), "x");
    auto writer = std::make_shared<DirectLaptopWriter>(laptop.url(), QStringLiteral("tok"));
    // Captured by reference and asked through the source below, so a change made between two saves
    // takes effect on the same model.
    bool laptopMode = true;

    CodeEditorModel model(project.filePath(QStringLiteral("src/main.py")));
    model.setProjectRootSource([&] { return project.path(); });
    model.setLaptopWriterSource([&]() -> std::shared_ptr<LaptopTextWriter> { return laptopMode ? writer : nullptr; });
    QSignalSpy finished(&model, &CodeEditorModel::laptopWriteFinished);
    loadNow(model);
    model.setText(QStringLiteral("print(1)"));
    ASSERT_TRUE(model.saveCurrent());
    // saveCurrent() returns once the local file is written; the laptop's answer comes later and is
    // reported by this signal, with the relative path first and the success second.
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(finished.at(0).at(0).toString(), QStringLiteral("src/main.py"));
    EXPECT_TRUE(finished.at(0).at(1).toBool());
    ASSERT_EQ(laptop.requests().size(), 1);
    const auto &request = laptop.requests().at(0);
    EXPECT_EQ(request.path, QByteArray("/write"));
    EXPECT_EQ(request.headers.value("authorization"), QByteArray("Bearer tok"));
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body.value(QStringLiteral("path")).toString(), QStringLiteral("src/main.py"));
    EXPECT_EQ(body.value(QStringLiteral("content")).toString(), QStringLiteral("print(1)"));

    // Laptop mode off: no request.
    laptopMode = false;
    // The local save still has to succeed; only the copy to the laptop is left out.
    model.setText(QStringLiteral("print(2)"));
    ASSERT_TRUE(model.saveCurrent());
    QCoreApplication::processEvents();
    EXPECT_EQ(laptop.requests().size(), 1);
}

TEST(CodeEditorModelTest, a_file_outside_the_project_is_not_mirrored)
{
    LocalHttpServer laptop;
    ASSERT_TRUE(laptop.listen());
    TempProject project;
    TempProject elsewhere;
    elsewhere.write(QStringLiteral("notes.txt"), "x");
    auto writer = std::make_shared<DirectLaptopWriter>(laptop.url(), QStringLiteral("tok"));
    // The writer is there and laptop mode is on, so the file's place outside the project root is
    // the one reason for sending nothing.
    CodeEditorModel model(elsewhere.filePath(QStringLiteral("notes.txt")));
    model.setProjectRootSource([&] { return project.path(); });
    model.setLaptopWriterSource([&]() -> std::shared_ptr<LaptopTextWriter> { return writer; });
    loadNow(model);
    model.setText(QStringLiteral("y"));
    ASSERT_TRUE(model.saveCurrent());
    QCoreApplication::processEvents();
    EXPECT_TRUE(laptop.requests().isEmpty());
}

TEST(DirectLaptopWriterTest, an_endless_answer_is_cut_off_at_its_cap_and_fails_the_write)
{
    LocalHttpServer laptop;
    ASSERT_TRUE(laptop.listen());
    // The answer starts like a success but does not end, so a writer that judged by the first
    // bytes would wrongly report one.
    laptop.setReply({.body = R"({"ok": true)", .endless = true});
    DirectLaptopWriter writer(laptop.url(), QStringLiteral("tok"));
    // Empty until the callback has run, which keeps "no answer yet" apart from "failed".
    std::optional<bool> written;
    writer.writeText(QStringLiteral("a.txt"), QStringLiteral("x"), [&](bool ok) { written = ok; });
    ASSERT_TRUE(waitUntil([&] { return written.has_value(); }, 60000));
    EXPECT_FALSE(*written);
    // The client stopped reading by itself: an uncapped one reads on until
    // the server gives up. (How far the server got before it heard of the
    // stop depends on the machine's load, so that is all this says.)
    EXPECT_LT(laptop.endlessBytesSent(), vantle::test::LocalHttpServer::EndlessBound);
    // Log lines are written on a serial queue; an empty job that is waited for comes after those
    // queued earlier, so the line is there when the log is read.
    appLogQueue().sync([] {});
    EXPECT_TRUE(appLogToday().contains(
        QStringLiteral("The laptop's answer to a write is larger than 64 KB; it was not read.")));
}

TEST(DirectLaptopWriterTest, the_token_is_not_sent_where_it_may_not_travel)
{
    LocalHttpServer laptop;
    ASSERT_TRUE(laptop.listen());
    QUrl notWeb = laptop.url();
    // Only the scheme changes: host and port still point at the running server, so a request sent
    // regardless could arrive and be counted.
    notWeb.setScheme(QStringLiteral("ftp"));
    DirectLaptopWriter writer(notWeb, QStringLiteral("tok"));
    std::optional<bool> written;
    writer.writeText(QStringLiteral("a.txt"), QStringLiteral("x"), [&](bool ok) { written = ok; });
    // Checked without a wait: the refusal has to come before writeText() returns, as no network is
    // involved.
    ASSERT_TRUE(written.has_value());
    EXPECT_FALSE(*written);
    QCoreApplication::processEvents();
    EXPECT_TRUE(laptop.requests().isEmpty());
}

} // namespace
