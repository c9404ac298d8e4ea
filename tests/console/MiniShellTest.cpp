#include "console/MiniShell.h"
#include "support/BoundByFileModes.h"
#include "support/HostileProject.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

using vantle::test::BoundByFileModes;
using vantle::test::TempProject;
using namespace MiniShell;

namespace {

class MiniShellTest : public ::testing::Test
{
protected:
    QString sh(const QString &line)
    {
        QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        const QString command = words.takeFirst();
        return MiniShell::run(command, words, context());
    }
    ConsolePathContext context() const { return {project.path(), project.path() + currentSub}; }
    static QString strerrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

    TempProject project;
    QString currentSub;
};

struct ShellCase
{
    QString line;
    QString output;
};

} // namespace

TEST_F(MiniShellTest, options_are_parsed_the_same_way_everywhere)
{
    project.write(u".hidden"_qs, "");
    project.write(u"shown.txt"_qs, "");
    const ShellCase cases[] = {
        {u"ls -x"_qs, u"ls: unknown option -x"_qs},
        {u"ls --size"_qs, u"ls: unknown option --size"_qs},
        {u"ls -- -a"_qs, u".hidden\nshown.txt"_qs},
        {u"ls --all"_qs, u".hidden\nshown.txt"_qs},
        {u"ls -ar"_qs, u"shown.txt\n.hidden"_qs},
        {u"rm -- -f"_qs, QString()},
        {u"cat -z x"_qs, u"cat: unknown option -z"_qs},
        {u"touch --no-create --bogus"_qs, u"touch: unknown option --bogus"_qs},
    };
    for (const ShellCase &c : cases)
        EXPECT_EQ(sh(c.line), c.output) << c.line.toStdString();
}

TEST_F(MiniShellTest, ls_lists_keeps_to_the_project_and_sorts)
{
    project.mkdir(u"src"_qs);
    project.write(u"B.txt"_qs, "");
    project.write(u"a.txt"_qs, "");
    project.write(u"notes.txt"_qs, "x");
    project.mkdir(u"dots"_qs);
    project.write(u"dots/.only"_qs, "");
    currentSub = QString();
    const ShellCase cases[] = {
        {u"ls"_qs, u"B.txt\na.txt\ndots/\nnotes.txt\nsrc/"_qs},
        {u"ls -r"_qs, u"src/\nnotes.txt\ndots/\na.txt\nB.txt"_qs},
        {u"ls dots"_qs, u"(empty)"_qs},
        {u"ls -a dots"_qs, u".only"_qs},
        {u"ls .."_qs, u"ls: ..: outside the project — the project folder is the top level"_qs},
        {u"ls /etc"_qs, u"ls: /etc: outside the project — the project folder is the top level"_qs},
        {u"ls ~"_qs, u"ls: "_qs + project.path() + u"/~: "_qs + strerrorText(ENOENT)},
        {u"ls notes.txt"_qs, u"ls: "_qs + project.path() + u"/notes.txt: "_qs + strerrorText(ENOTDIR)},
        {u"ls ~/"_qs, u"B.txt\na.txt\ndots/\nnotes.txt\nsrc/"_qs},
    };
    for (const ShellCase &c : cases)
        EXPECT_EQ(sh(c.line), c.output) << c.line.toStdString();
}

TEST_F(MiniShellTest, ls_long_and_by_time)
{
    project.write(u"big.bin"_qs, QByteArray(1536, 'x'));
    project.write(u"small.txt"_qs, QByteArray(100, 'x'));
    project.mkdir(u"sub"_qs);
    QFile::setPermissions(project.filePath(u"big.bin"_qs), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Dates set apart so the order by time is certain: small is the newest.
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto &[name, age] : {std::pair{u"big.bin"_qs, 300}, {u"sub"_qs, 200}, {u"small.txt"_qs, 0}}) {
        const QString path = project.filePath(name);
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = now.addSecs(-age).toSecsSinceEpoch();
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    const QStringList lines = sh(u"ls -lh"_qs).split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(u"-      1.5K  "_qs)) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(u"  big.bin"_qs));
    EXPECT_TRUE(lines[1].startsWith(u"-      100B  "_qs)) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(u"d  "_qs));
    EXPECT_TRUE(lines[2].endsWith(u"  sub/"_qs));
    const QString date = QLocale::system().toString(now.addSecs(-300), u"dd MMM HH:mm"_qs);
    EXPECT_EQ(lines[0].mid(13, date.size()), date);
    EXPECT_EQ(sh(u"ls -l big.bin"_qs).left(3), u"ls:"_qs);
    EXPECT_TRUE(sh(u"ls -l"_qs).split(u'\n')[0].startsWith(u"-      1536  "_qs));
    EXPECT_EQ(sh(u"ls -t"_qs), u"small.txt\nsub/\nbig.bin"_qs);
    EXPECT_EQ(sh(u"ls -tr"_qs), u"big.bin\nsub/\nsmall.txt"_qs);
}

TEST_F(MiniShellTest, human_readable_sizes)
{
    const std::pair<qint64, const char *> cases[] = {
        {0, "0B"},
        {512, "512B"},
        {1023, "1023B"},
        {1024, "1.0K"},
        {1536, "1.5K"},
        {2 * 1024 * 1024, "2.0M"},
        {qint64(3) << 30, "3.0G"},
        {qint64(5000) << 30, "5000.0G"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(humanReadableSize(bytes), QString::fromLatin1(text)) << bytes;
}

TEST_F(MiniShellTest, cat_numbers_marks_and_squeezes)
{
    project.write(u"ab.txt"_qs, "a\nb\n");
    project.write(u"gap.txt"_qs, "a\n\nb");
    project.write(u"a.txt"_qs, "a\n");
    project.write(u"squeeze.txt"_qs, "x\n\n\n\ny");
    project.write(u"bad.txt"_qs, "\xff\xfe");
    project.mkdir(u"folder"_qs);
    const ShellCase cases[] = {
        {u"cat ab.txt"_qs, u"a\nb\n"_qs},
        {u"cat -n ab.txt"_qs, u"     1\ta\n     2\tb\n     3\t"_qs},
        {u"cat -b gap.txt"_qs, u"     1\ta\n      \t\n     2\tb"_qs},
        {u"cat -E ab.txt"_qs, u"a$\nb$\n$"_qs},
        {u"cat -E a.txt"_qs, u"a$\n$"_qs},
        {u"cat -s squeeze.txt"_qs, u"x\n\ny"_qs},
        {u"cat -Eb gap.txt"_qs, u"     1\ta$\n     2\t$\n     3\tb$"_qs},
        {u"cat missing.txt a.txt"_qs, u"cat: missing.txt: "_qs + strerrorText(ENOENT) + u"\na\n"_qs},
        {u"cat folder"_qs, u"cat: folder: "_qs + strerrorText(EISDIR)},
        {u"cat bad.txt"_qs, u"cat: bad.txt: "_qs + strerrorText(EILSEQ)},
        {u"cat -n"_qs, u"cat: missing filename"_qs},
    };
    for (const ShellCase &c : cases)
        EXPECT_EQ(sh(c.line), c.output) << c.line.toStdString();
}

TEST_F(MiniShellTest, cat_never_waits_on_a_fifo_or_reads_a_device_or_a_huge_file)
{
    vantle::test::HostileProject hostile(project.path());
    project.write(u"outside-stand-in.txt"_qs, "x");
    const QStringList planted = hostile.plantUnopenable(u"txt"_qs, project.path() + u"/outside-stand-in.txt"_qs);
    ASSERT_FALSE(planted.isEmpty());
    QStringList outputs;
    ASSERT_TRUE(hostile.returnsWithin(20000, [&] {
        for (const QString &name : {u"pipe.txt"_qs, u"zero.txt"_qs, u"huge.txt"_qs})
            outputs.append(sh(u"cat "_qs + name));
    }));
    EXPECT_EQ(outputs.value(0), u"cat: pipe.txt: Not a regular file"_qs);
    EXPECT_EQ(outputs.value(1), u"cat: zero.txt: Not a regular file"_qs);
    EXPECT_EQ(outputs.value(2), u"cat: huge.txt: Too large to show here (over 8.0M)"_qs);
}

TEST_F(MiniShellTest, mkdir_rm_and_touch)
{
    project.write(u"x"_qs, "file");
    project.mkdir(u"existing"_qs);
    const ShellCase cases[] = {
        {u"mkdir a/b"_qs, u"mkdir: a/b: No such file or directory"_qs},
        {u"mkdir -p a/b"_qs, QString()},
        {u"mkdir -pv existing"_qs, u"mkdir: created directory 'existing'"_qs},
        {u"mkdir existing"_qs, u"mkdir: existing: File exists"_qs},
        {u"mkdir x"_qs, u"mkdir: x: File exists"_qs},
        {u"mkdir -p x/y"_qs, u"mkdir: x/y: "_qs + strerrorText(EEXIST)},
        {u"mkdir"_qs, u"mkdir: missing operand"_qs},
        {u"mkdir -v one two"_qs, u"mkdir: created directory 'one'\nmkdir: created directory 'two'"_qs},
        {u"rm a"_qs, u"rm: a: is a directory"_qs},
        {u"rm -r a"_qs, QString()},
        {u"rm -rv one"_qs, u"removed 'one'"_qs},
        {u"rm -f nothing"_qs, QString()},
        {u"rm nothing x"_qs, u"rm: nothing: No such file or directory"_qs},
        {u"rm"_qs, u"rm: missing operand"_qs},
        {u"rm -f"_qs, QString()},
        {u"touch new.txt"_qs, QString()},
        {u"touch -c never.txt"_qs, QString()},
        {u"touch"_qs, u"touch: missing operand"_qs},
        {u"touch no/such/place.txt"_qs, u"touch: no/such/place.txt: cannot create"_qs},
    };
    for (const ShellCase &c : cases)
        EXPECT_EQ(sh(c.line), c.output) << c.line.toStdString();
    EXPECT_TRUE(project.exists(u"existing"_qs));
    EXPECT_FALSE(project.exists(u"a"_qs));
    EXPECT_FALSE(project.exists(u"x"_qs));
    EXPECT_TRUE(project.exists(u"two"_qs));
    EXPECT_TRUE(project.exists(u"new.txt"_qs));
    EXPECT_FALSE(project.exists(u"never.txt"_qs));
}

TEST_F(MiniShellTest, touch_moves_the_date_of_an_existing_file_only)
{
    project.write(u"old.txt"_qs, "keep");
    const QString path = project.filePath(u"old.txt"_qs);
    struct timespec times[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    EXPECT_EQ(sh(u"touch old.txt"_qs), QString());
    EXPECT_GT(QFileInfo(path).lastModified().toSecsSinceEpoch(), 100000);
    EXPECT_EQ(project.read(u"old.txt"_qs), "keep");
}

TEST_F(MiniShellTest, rm_r_of_a_link_removes_the_link_not_what_it_points_to)
{
    TempProject outside;
    outside.write(u"precious.txt"_qs, "keep me");
    ASSERT_TRUE(QFile::link(outside.path(), project.filePath(u"link"_qs)));
    EXPECT_EQ(sh(u"rm -r link"_qs), QString());
    EXPECT_FALSE(QFileInfo(project.filePath(u"link"_qs)).isSymLink());
    EXPECT_EQ(outside.read(u"precious.txt"_qs), "keep me");
}

TEST_F(MiniShellTest, mv_and_cp)
{
    project.write(u"a.txt"_qs, "A");
    project.write(u"b.txt"_qs, "B");
    project.mkdir(u"docs"_qs);
    project.write(u"src/one.c"_qs, "1");
    project.write(u"src/deep/two.c"_qs, "2");
    const ShellCase cases[] = {
        {u"mv a.txt b.txt"_qs, u"mv: b.txt: already exists (use -f to replace)"_qs},
        {u"mv -n a.txt b.txt"_qs, QString()},
        {u"mv -v a.txt docs"_qs, u"a.txt -> docs"_qs},
        {u"cp src dst"_qs, u"cp: src: is a directory (use -r)"_qs},
        {u"cp -r src dst"_qs, QString()},
        {u"cp -r src src/inner"_qs, u"cp: cannot copy a folder into itself"_qs},
        {u"cp a.txt"_qs, u"cp: usage: cp <src> <dst>"_qs},
        {u"mv a b c"_qs, u"mv: usage: mv <src> <dst>"_qs},
        {u"mv missing.txt z.txt"_qs, u"mv: "_qs + strerrorText(ENOENT)},
        {u"cp -f docs/a.txt b.txt"_qs, QString()},
        {u"cp -v b.txt c.txt"_qs, u"b.txt -> c.txt"_qs},
    };
    for (const ShellCase &c : cases)
        EXPECT_EQ(sh(c.line), c.output) << c.line.toStdString();
    EXPECT_EQ(project.read(u"docs/a.txt"_qs), "A");
    EXPECT_EQ(project.read(u"b.txt"_qs), "A");
    EXPECT_EQ(project.read(u"c.txt"_qs), "A");
    EXPECT_EQ(project.read(u"dst/deep/two.c"_qs), "2");
    EXPECT_FALSE(project.exists(u"src/inner"_qs));
    EXPECT_EQ(QDir(project.path()).entryList(QDir::Hidden | QDir::Files).filter(u".~"_qs), QStringList());
}

TEST_F(MiniShellTest, mv_f_and_cp_f_keep_the_destination_when_the_transfer_fails)
{
    project.write(u"keep.txt"_qs, "old");
    project.write(u"locked.txt"_qs, "new");
    project.mkdir(u"folder"_qs);
    project.write(u"folder/inside.txt"_qs, "old inside");
    // Unreadable source: the copy fails before anything is replaced.
    ::chmod(QFile::encodeName(project.filePath(u"locked.txt"_qs)).constData(), 0);
    {
        const BoundByFileModes boundByModes;
        EXPECT_TRUE(sh(u"cp -f locked.txt keep.txt"_qs).startsWith(u"cp: "_qs));
    }
    EXPECT_EQ(project.read(u"keep.txt"_qs), "old");
    // A missing source: the destination stays.
    EXPECT_EQ(sh(u"mv -f nothing.txt keep.txt"_qs), u"mv: "_qs + strerrorText(ENOENT));
    EXPECT_EQ(sh(u"cp -rf nothing folder/inside.txt"_qs), u"cp: "_qs + strerrorText(ENOENT));
    EXPECT_EQ(project.read(u"keep.txt"_qs), "old");
    EXPECT_EQ(project.read(u"folder/inside.txt"_qs), "old inside");
    // A folder replaces a folder of the same name whole.
    project.write(u"fresh/inside.txt"_qs, "new inside");
    project.mkdir(u"target"_qs);
    project.write(u"target/fresh/stale.txt"_qs, "stale");
    EXPECT_EQ(sh(u"cp -rf fresh target"_qs), QString());
    EXPECT_EQ(project.read(u"target/fresh/inside.txt"_qs), "new inside");
    EXPECT_FALSE(project.exists(u"target/fresh/stale.txt"_qs));
    EXPECT_EQ(sh(u"mv -f keep.txt locked.txt"_qs), QString());
    EXPECT_EQ(project.read(u"locked.txt"_qs), "old");
    EXPECT_EQ(QDir(project.path()).entryList(QDir::Hidden | QDir::AllEntries).filter(u".~"_qs), QStringList());
}
