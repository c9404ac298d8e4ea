#include "project/ProjectStore.h"
#include "support/HostileProject.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"
#include "workspace/CodeEditorModel.h"
#include "workspace/TextFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vantle::test {
namespace {

using Outcome = ProjectFileReader::Outcome;

// A temporary project that is the current one, beside a folder outside it.
class HostileTextFileTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override
    {
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        QFile secret(elsewhere.filePath(u"bashrc"_qs));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly) && secret.write("keep me") == 7);
    }
    void TearDown() override { resetProjectRootForTesting(); }

    QString outside() const { return elsewhere.filePath(u"bashrc"_qs); }
    QByteArray outsideContent() const
    {
        QFile file(outside());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TempProject project;
    QTemporaryDir elsewhere;
    HostileProject hostile{project.path()};
};

// Every hostile file the browser can offer: the read is over at once, shows
// nothing, and says why in words the view can show.
TEST_F(HostileTextFileTest, the_editor_read_refuses_fifos_devices_outside_links_folders_and_huge_files_at_once)
{
    ASSERT_TRUE(hostile.fifo(u"pipe.txt"_qs));
    ASSERT_TRUE(hostile.link(u"zero.txt"_qs, u"/dev/zero"_qs));
    ASSERT_TRUE(hostile.link(u"bashrc"_qs, outside()));
    project.mkdir(u"folder.txt"_qs);
    QFile huge(project.filePath(u"huge.log"_qs));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(134 * 1024 * 1024));
    huge.close();
    project.write(u"line.min.js"_qs, QByteArray(TextFile::MaxLineLength + 1, 'x'));
    project.write(u"lines.txt"_qs, QByteArray(TextFile::MaxLineLength, 'x') + "\n" + QByteArray(10, 'y'));

    const struct
    {
        const char *name;
        Outcome outcome;
        const char *says;
    } cases[] = {
        {"pipe.txt", Outcome::NotAFile, "not a regular file"},
        {"zero.txt", Outcome::OutsideProject, "outside the project"},
        {"bashrc", Outcome::OutsideProject, "outside the project"},
        {"folder.txt", Outcome::NotAFile, "not a regular file"},
        {"huge.log", Outcome::TooLarge, "too large to open here"},
        {"line.min.js", Outcome::TooLarge, "too long to open here"},
    };
    for (const auto &item : cases) {
        TextFile::Read read;
        read.text = u"not read"_qs;
        EXPECT_TRUE(hostile.returnsWithin(20000, [&] { read = TextFile::read(project.filePath(QString::fromLatin1(item.name))); }))
            << item.name;
        EXPECT_FALSE(read.text) << item.name;
        EXPECT_EQ(read.outcome, item.outcome) << item.name;
        EXPECT_TRUE(read.error.contains(QString::fromLatin1(item.says))) << item.name << ": " << read.error.toStdString();
    }
    const TextFile::Read lines = TextFile::read(project.filePath(u"lines.txt"_qs));
    ASSERT_TRUE(lines.text);
    EXPECT_EQ(lines.text->size(), TextFile::MaxLineLength + 11) << "a line at the limit still opens";
}

// The read for a file too large to edit hands its bytes on in pieces and
// refuses what the editor's read refuses, at once and before any byte.
TEST_F(HostileTextFileTest, the_read_in_pieces_refuses_what_the_editor_read_refuses_and_hands_on_the_rest)
{
    ASSERT_TRUE(hostile.fifo(u"pipe.log"_qs));
    ASSERT_TRUE(hostile.link(u"zero.log"_qs, u"/dev/zero"_qs));
    ASSERT_TRUE(hostile.link(u"bashrc"_qs, outside()));
    project.mkdir(u"folder.log"_qs);
    QFile huge(project.filePath(u"huge.log"_qs));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(TextFile::MaxViewBytes + 1));
    huge.close();
    const HostileProject::Rescue rescue(hostile);

    const struct
    {
        const char *name;
        Outcome outcome;
        const char *says;
    } cases[] = {
        {"pipe.log", Outcome::NotAFile, "not a regular file"},
        {"zero.log", Outcome::OutsideProject, "outside the project"},
        {"bashrc", Outcome::OutsideProject, "outside the project"},
        {"folder.log", Outcome::NotAFile, "not a regular file"},
        {"huge.log", Outcome::TooLarge, "too large to open here"},
    };
    for (const auto &item : cases) {
        qint64 handed = 0;
        TextFile::Read read;
        EXPECT_TRUE(hostile.returnsWithin(20000, [&] {
            read = TextFile::readPieces(project.filePath(QString::fromLatin1(item.name)), TextFile::MaxViewBytes,
                                        [&](QByteArrayView piece) {
                                            handed += piece.size();
                                            return true;
                                        });
        })) << item.name;
        EXPECT_EQ(read.outcome, item.outcome) << item.name;
        EXPECT_TRUE(read.error.contains(QString::fromLatin1(item.says)))
            << item.name << ": " << read.error.toStdString();
        EXPECT_EQ(handed, 0) << item.name;
    }

    // A byte order mark is left out; the rest comes whole, in order.
    QByteArray log;
    for (int i = 0; i < 100000; ++i)
        log += "line " + QByteArray::number(i) + " \xc3\xa9t\xc3\xa9\n";
    project.write(u"big.log"_qs, "\xEF\xBB\xBF" + log);
    QByteArray handed;
    const TextFile::Read read
        = TextFile::readPieces(project.filePath(u"big.log"_qs), TextFile::MaxViewBytes, [&](QByteArrayView piece) {
              handed += piece;
              return true;
          });
    EXPECT_EQ(read.outcome, Outcome::Read) << read.error.toStdString();
    EXPECT_FALSE(read.text) << "nothing is held";
    EXPECT_EQ(handed, log);
}

// The model reads on a worker: asking it to load never waits, and the view
// learns why the file is not shown.
TEST_F(HostileTextFileTest, the_editor_model_never_waits_on_a_fifo_and_names_a_huge_file)
{
    ASSERT_TRUE(hostile.fifo(u"pipe.py"_qs));
    QFile huge(project.filePath(u"dump.sql"_qs));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(134 * 1024 * 1024));
    huge.close();

    const HostileProject::Rescue rescue(hostile);
    for (const char *name : {"pipe.py", "dump.sql"}) {
        CodeEditorModel model(project.filePath(QString::fromLatin1(name)));
        QElapsedTimer clock;
        clock.start();
        model.loadOnce();
        EXPECT_FALSE(model.loaded() && model.readable()) << name;
        ASSERT_TRUE(waitUntil([&] { return model.loaded(); }, 20000)) << name;
        EXPECT_FALSE(model.readable()) << name;
        EXPECT_FALSE(model.unreadableReason().isEmpty()) << name;
        model.setText(u"typed"_qs);
        EXPECT_FALSE(model.saveCurrent()) << name << ": nothing is written over what was never read";
    }
    CodeEditorModel model(project.filePath(u"dump.sql"_qs));
    model.loadOnce();
    ASSERT_TRUE(waitUntil([&] { return model.loaded(); }, 20000));
    EXPECT_TRUE(model.unreadableReason().contains(u"too large to open here"_qs)) << model.unreadableReason().toStdString();
    EXPECT_EQ(QFileInfo(project.filePath(u"dump.sql"_qs)).size(), 134 * 1024 * 1024);
}

// A save never carries an edit through a link to a file outside the project;
// a link inside it saves to the file it names.
TEST_F(HostileTextFileTest, a_save_through_a_link_out_of_the_project_is_refused_and_one_inside_goes_through)
{
    ASSERT_TRUE(hostile.link(u".bashrc"_qs, outside()));
    QTemporaryDir outsideFolder;
    ASSERT_TRUE(hostile.link(u"docs"_qs, outsideFolder.path()));
    project.write(u"real.txt"_qs, "one");
    ASSERT_TRUE(hostile.link(u"alias.txt"_qs, u"real.txt"_qs));
    ASSERT_TRUE(hostile.link(u"dangling.txt"_qs, elsewhere.filePath(u"new-file"_qs)));

    for (const char *name : {".bashrc", "docs/new.txt", "dangling.txt"}) {
        const TextFile::Written written = TextFile::write(project.filePath(QString::fromLatin1(name)), u"rm -rf ~"_qs);
        EXPECT_FALSE(written.ok) << name;
        EXPECT_TRUE(written.error.contains(u"outside the project"_qs)) << name << ": " << written.error.toStdString();
    }
    EXPECT_EQ(outsideContent(), QByteArray("keep me"));
    EXPECT_FALSE(QFile::exists(outsideFolder.filePath(u"new.txt"_qs)));
    EXPECT_FALSE(QFile::exists(elsewhere.filePath(u"new-file"_qs)));

    EXPECT_TRUE(TextFile::write(project.filePath(u"alias.txt"_qs), u"two"_qs).ok);
    EXPECT_EQ(project.read(u"real.txt"_qs), QByteArray("two"));
    EXPECT_TRUE(QFileInfo(project.filePath(u"alias.txt"_qs)).isSymLink());
}

// A link out of the project is not opened by the editor either.
TEST_F(HostileTextFileTest, the_model_does_not_open_a_link_out_of_the_project)
{
    ASSERT_TRUE(hostile.link(u"notes.txt"_qs, outside()));
    CodeEditorModel model(project.filePath(u"notes.txt"_qs));
    model.loadOnce();
    ASSERT_TRUE(waitUntil([&] { return model.loaded(); }, 20000));
    EXPECT_FALSE(model.readable()) << "a link out of the project is not opened either";
    EXPECT_TRUE(model.unreadableReason().contains(u"outside the project"_qs));
    EXPECT_EQ(outsideContent(), QByteArray("keep me"));
}

} // namespace
} // namespace vantle::test
