/*
 * Checks that reading a project file ends promptly with a definite outcome, whether the path names
 * an ordinary file, a pipe, a link, a folder or an oversized file. The tests build their files in
 * temporary folders, then compare outcome, bytes, size and message. Reads that might block run
 * inside HostileProject::returnsWithin, so a hang becomes a test failure. Pictures go through
 * HeifPicture::readFile, which takes its project root from shared state instead of an argument.
 * Names made readable for display are covered too, and the last test calls openBeneath directly to
 * look at the moment between checking a path and opening it.
 */
#include "core/DisplayName.h"
#include "images/HeifPicture.h"
#include "project/ProjectFileReader.h"
#include "project/ProjectStore.h"
#include "support/HostileProject.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <cerrno>
#include <unistd.h>

using vantle::test::HostileProject;
using vantle::test::TempProject;
using Outcome = ProjectFileReader::Outcome;

namespace {

// A file of `size` bytes that takes no disk space.
bool sparseFile(const QString &path, qint64 size)
{
    QFile file(path);
    // The && skips the resize when the open failed. The result matters to the caller, because a
    // file left short would test nothing.
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

// One planted name with the outcome expected from two readers: one confined to the project folder,
// one given a path the user chose. The two differ where a link leaves the project.
struct HostileCase
{
    const char *name;
    Outcome confined;
    Outcome chosenByUser;
};

} // namespace

// Runs one table of planted names through both readers with a small cap, then checks the contents
// and messages that the table cannot express.
TEST(ProjectFileReader, refuses_what_a_project_can_plant_at_once_and_says_why)
{
    TempProject project;
    QTemporaryDir elsewhere;
    HostileProject hostile(project.path());
    project.write(QStringLiteral("real.json"), "{}");
    // This file and the next sit on either side of the 1024-byte cap set below. Exactly 1024 bytes
    // are read and 1025 are refused, so the limit is inclusive.
    project.write(QStringLiteral("cap.txt"), QByteArray(1024, 'x'));
    project.write(QStringLiteral("over.txt"), QByteArray(1025, 'x'));
    project.mkdir(QStringLiteral("folder.json"));
    QFile secret(elsewhere.filePath(QStringLiteral("id_rsa")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly) && secret.write("key") == 3);
    // Closing flushes the buffered bytes; the user-chosen read of out.json later expects to find
    // all of "key" on disk.
    secret.close();
    ASSERT_TRUE(hostile.fifo(QStringLiteral("pipe.json")));
    // /dev/zero has no end and reports no useful size, so a size check alone would not stop this
    // read. The confined reader refuses it for lying outside, the other because it is not a
    // regular file.
    ASSERT_TRUE(hostile.link(QStringLiteral("zero.json"), QStringLiteral("/dev/zero")));
    ASSERT_TRUE(hostile.link(QStringLiteral("out.json"), secret.fileName()));
    ASSERT_TRUE(hostile.link(QStringLiteral("in.json"), QStringLiteral("real.json")));
    // A link to itself never resolves to a file, so it is expected to count as Missing, like a
    // name that does not exist.
    ASSERT_TRUE(hostile.link(QStringLiteral("loop.json"), QStringLiteral("loop.json")));
    ASSERT_TRUE(hostile.link(QStringLiteral("pipe-link.json"), QStringLiteral("pipe.json")));

    const HostileCase cases[] = {
        {"real.json", Outcome::Read, Outcome::Read},
        {"in.json", Outcome::Read, Outcome::Read},
        {"cap.txt", Outcome::Read, Outcome::Read},
        {"over.txt", Outcome::TooLarge, Outcome::TooLarge},
        {"pipe.json", Outcome::NotAFile, Outcome::NotAFile},
        {"pipe-link.json", Outcome::NotAFile, Outcome::NotAFile},
        {"zero.json", Outcome::OutsideProject, Outcome::NotAFile},
        {"out.json", Outcome::OutsideProject, Outcome::Read},
        {"folder.json", Outcome::NotAFile, Outcome::NotAFile},
        {"loop.json", Outcome::Missing, Outcome::Missing},
        {"missing.json", Outcome::Missing, Outcome::Missing},
    };
    const ProjectFileReader confined
        = ProjectFileReader(ProjectFileReader::Kind::Spec, project.path()).withCap(1024);
    const ProjectFileReader chosen = ProjectFileReader::userChosen(ProjectFileReader::Kind::Spec).withCap(1024);
    QStringList messages;
    for (const HostileCase &item : cases) {
        const QString path = project.filePath(QString::fromLatin1(item.name));
        // Fresh results for each name, so an outcome cannot carry over from the previous one.
        ProjectFileReader::Result byProgram;
        ProjectFileReader::Result byUser;
        EXPECT_TRUE(hostile.returnsWithin(20000, [&] {
            byProgram = confined.read(path);
            byUser = chosen.read(path);
        })) << item.name;
        EXPECT_EQ(byProgram.outcome, item.confined) << item.name;
        EXPECT_EQ(byUser.outcome, item.chosenByUser) << item.name;
        // A message is present exactly when the read failed; callers can rely on either one.
        EXPECT_EQ(byProgram.ok(), byProgram.message().isEmpty()) << item.name;
        if (!byProgram.ok()) {
            EXPECT_TRUE(byProgram.bytes.isEmpty()) << item.name;
            messages.append(byProgram.message());
        }
    }
    EXPECT_EQ(confined.read(project.filePath(QStringLiteral("in.json"))).bytes, QByteArray("{}"));
    EXPECT_EQ(chosen.read(project.filePath(QStringLiteral("out.json"))).bytes, QByteArray("key"));
    const ProjectFileReader::Result over = confined.read(project.filePath(QStringLiteral("over.txt")));
    // The real size is reported even though the contents were refused.
    EXPECT_EQ(over.size, 1025);
    EXPECT_TRUE(over.message().contains(QStringLiteral("too large to open here"))) << over.message().toStdString();
    messages.removeDuplicates();
    // Eight confined reads fail but share four texts, for example pipe.json, pipe-link.json and
    // folder.json. This holds only while a message does not include the file's name or size.
    EXPECT_EQ(messages.size(), 4) << messages.join(u'\n').toStdString(); // too large, not a file, outside, missing
}

TEST(ProjectFileReader, each_kind_refuses_a_huge_file_by_its_size_without_reading_it)
{
    TempProject project;
    const QString huge = project.filePath(QStringLiteral("huge.txt"));
    // 134 * 1024 * 1024 is 140,509,184 bytes, which still fits in a 32-bit int, so the plain int
    // arithmetic does not overflow.
    ASSERT_TRUE(sparseFile(huge, 134 * 1024 * 1024));
    for (const auto kind : {ProjectFileReader::Kind::EditorText, ProjectFileReader::Kind::Spec,
                            ProjectFileReader::Kind::Notebook, ProjectFileReader::Kind::Markdown,
                            ProjectFileReader::Kind::Picture, ProjectFileReader::Kind::Conversation}) {
        const ProjectFileReader reader(kind, project.path());
        // Guards the premise: if a kind's cap were raised to this size, the file would no longer
        // be too large and the checks below would mislead.
        ASSERT_LT(reader.cap(), 134 * 1024 * 1024);
        const auto result = reader.read(huge);
        EXPECT_EQ(result.outcome, Outcome::TooLarge) << int(kind);
        EXPECT_EQ(result.size, 134 * 1024 * 1024);
        // The deferred read has to apply the same cap as the direct one.
        const ProjectFileReader::Result sameLater = reader.readLater(huge).result();
        EXPECT_EQ(sameLater.outcome, Outcome::TooLarge);
    }
}

TEST(ProjectFileReader, text_is_strict_utf8_and_keeps_a_byte_order_mark_only_when_asked)
{
    TempProject project;
    project.write(QStringLiteral("bom.txt"), "\xEF\xBB\xBFhello");
    // In UTF-8 the byte E9 opens a three-byte sequence, and nothing follows it here. Strict
    // decoding must therefore report NotText instead of substituting a character.
    project.write(QStringLiteral("latin1.txt"), "caf\xE9");
    const ProjectFileReader reader(ProjectFileReader::Kind::EditorText, project.path());

    EXPECT_EQ(reader.readText(project.filePath(QStringLiteral("bom.txt"))).text, QStringLiteral("hello"));
    // Passing true keeps the mark as U+FEFF at the front of the text; the call above, without it,
    // drops the mark.
    EXPECT_EQ(reader.readTextLater(project.filePath(QStringLiteral("bom.txt")), true).result().text,
              QString(QChar(0xFEFF)) + QStringLiteral("hello"));
    const auto latin1 = reader.readText(project.filePath(QStringLiteral("latin1.txt")));
    EXPECT_EQ(latin1.outcome, Outcome::NotText);
    EXPECT_FALSE(latin1.message().isEmpty());
}

TEST(DisplayName, shows_line_breaks_controls_and_direction_overrides_as_escapes)
{
    // Accents and emoji pass unchanged. In the invoice row, U+202E would make the rest display
    // right to left, so "fdp.exe" would look like "exe.pdf"; the escape keeps the true order
    // visible.
    const struct
    {
        QString raw;
        QString shown;
    } cases[] = {
        {QStringLiteral("notes.txt"), QStringLiteral("notes.txt")},
        {QStringLiteral("résumé 😀‍🔥.md"), QStringLiteral("résumé 😀‍🔥.md")},
        {QStringLiteral("a\nb.txt"), QStringLiteral("a\\nb.txt")},
        {QStringLiteral("a\rb\t"), QStringLiteral("a\\rb\\t")},
        {QStringLiteral("invoice") + QChar(0x202E) + QStringLiteral("fdp.exe"),
         QStringLiteral("invoice\\u{202E}fdp.exe")},
        {QStringLiteral("x") + QChar(0x2066) + QChar(0x2069) + QChar(0x2028) + QChar(0x1B),
         QStringLiteral("x\\u{2066}\\u{2069}\\u{2028}\\u{001B}")},
    };
    for (const auto &item : cases) {
        EXPECT_EQ(DisplayName::shown(item.raw), item.shown);
        // needsEscaping must agree with shown: true exactly when the shown text differs from the
        // raw one.
        EXPECT_EQ(DisplayName::needsEscaping(item.raw), item.raw != item.shown);
    }
}

// The picture viewers and the picture cache read through HeifPicture::readFile.
TEST(ProjectFileReader, the_picture_reader_refuses_planted_files_at_once_and_still_reads_a_picture)
{
    TempProject project;
    QTemporaryDir elsewhere;
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(elsewhere.filePath(QStringLiteral("secret.png"))));
    ASSERT_TRUE(red.save(project.filePath(QStringLiteral("real.png"))));
    vantle::test::TestProjectStore projectStore;
    // readFile receives just a path, so the project has to be made current first for its rules to
    // apply to the planted names.
    projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    HostileProject hostile(project.path());
    const QStringList planted
        = hostile.plantUnopenable(QStringLiteral("png"), elsewhere.filePath(QStringLiteral("secret.png")));
    // Without this count an empty list would skip the loop and the test would pass without trying
    // anything.
    ASSERT_EQ(planted.size(), 5);

    for (const QString &name : planted) {
        // Starts as a valid picture, so a null image afterwards proves that readFile returned one.
        QImage image = red;
        EXPECT_TRUE(hostile.returnsWithin(20000, [&] { image = HeifPicture::readFile(project.filePath(name)); }))
            << name.toStdString();
        EXPECT_TRUE(image.isNull()) << name.toStdString();
    }
    EXPECT_EQ(HeifPicture::readFile(project.filePath(QStringLiteral("real.png"))).size(), QSize(4, 3));
    EXPECT_EQ(HeifPicture::readFile(elsewhere.filePath(QStringLiteral("secret.png"))).size(), QSize(4, 3))
        << "a picture outside the project, opened by its own path";
    // Clears the root set above so that later tests in the same process do not inherit it.
    resetProjectRootForTesting();
}

TEST(ProjectFileReader, a_folder_swapped_for_a_link_after_the_check_is_not_followed)
{
    // What the reader opens once it has resolved a path: a folder of the
    // path that became a link meanwhile leads nowhere.
    TempProject project;
    QTemporaryDir outside;
    project.write(QStringLiteral("docs/notes.txt"), "inside");
    QFile secret(outside.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("outside");
    secret.close();
    // The temporary folder may itself be reached through a link. Resolving it first means that a
    // refusal below comes from the swapped folder and not from the root.
    const QString root = QFileInfo(project.path()).canonicalFilePath();

    const int inside = ProjectFileReader::openBeneath(root, root + QStringLiteral("/docs/notes.txt"));
    // On success the caller owns the descriptor and must close it.
    ASSERT_GE(inside, 0);
    ::close(inside);

    // The swap: docs becomes a link to a folder outside.
    ASSERT_TRUE(QDir(project.filePath(QStringLiteral("docs"))).removeRecursively());
    // The folder had to be removed first, since QFile::link does not replace an existing name. The
    // same path now leads to a real notes.txt outside, so a reader that followed it would succeed.
    ASSERT_TRUE(QFile::link(outside.path(), project.filePath(QStringLiteral("docs"))));
    // Cleared so that the value checked below cannot be left over from an earlier call.
    errno = 0;
    EXPECT_EQ(ProjectFileReader::openBeneath(root, root + QStringLiteral("/docs/notes.txt")), -1);
    // Refusing to follow a link can surface as either code, depending on whether the open fails on
    // the link or on its not being a directory.
    EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << errno;
    // This path is not under the root at all, which is told apart from a link on the way by EXDEV.
    EXPECT_EQ(ProjectFileReader::openBeneath(root, outside.filePath(QStringLiteral("notes.txt"))), -1);
    EXPECT_EQ(errno, EXDEV);
}
