#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "workspace/FileTree.h"
#include "workspace/FileTreeItemModel.h"

#include <QAbstractItemModelTester>
#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantle::test;

namespace {

QStringList names(const QList<FileNode> &nodes)
{
    QStringList found;
    for (const FileNode &node : nodes)
        found << node.name() + (node.isDirectory ? QStringLiteral("/") : QString());
    return found;
}

const FileNode *child(const QList<FileNode> &nodes, const QString &name)
{
    for (const FileNode &node : nodes)
        if (node.name() == name)
            return &node;
    return nullptr;
}

void link(const TempProject &project, const QString &target, const QString &linkName)
{
    ASSERT_TRUE(QFile::link(target, project.filePath(linkName)));
}

} // namespace

TEST(FileTree, hidden_entries_are_listed_only_when_asked_and_skipped_folders_stay_closed)
{
    TempProject project;
    project.write(QStringLiteral(".env"), "X=1");
    project.write(QStringLiteral(".git/HEAD"), "ref");
    project.write(QStringLiteral(".venv/bin/python"), "");
    project.write(QStringLiteral("node_modules/pkg/index.js"), "");
    project.write(QStringLiteral("src/build/out.o"), "");
    project.write(QStringLiteral("Build/keep.txt"), "");
    project.write(QStringLiteral("main.py"), "");

    const QList<FileNode> plain = FileTree::loadFileTree(project.path(), false);
    const QList<FileNode> all = FileTree::loadFileTree(project.path(), true);

    EXPECT_EQ(names(plain), (QStringList{"Build/", "node_modules/", "src/", "main.py"}));
    EXPECT_EQ(names(all), (QStringList{".git/", ".venv/", "Build/", "node_modules/", "src/", ".env", "main.py"}));
    struct Case
    {
        QString folder;
        bool opened;
    } cases[] = {{".git", false}, {".venv", false}, {"node_modules", false}, {"Build", true}, {"src", true}};
    for (const Case &c : cases) {
        const FileNode *node = child(all, c.folder);
        ASSERT_NE(node, nullptr) << c.folder.toStdString();
        EXPECT_TRUE(node->isDirectory) << c.folder.toStdString();
        EXPECT_EQ(node->children.has_value(), c.opened) << c.folder.toStdString();
    }
    const FileNode *inner = child(*child(all, QStringLiteral("src"))->children, QStringLiteral("build"));
    ASSERT_NE(inner, nullptr);
    EXPECT_FALSE(inner->children.has_value()) << "\"build\" stays closed at any level";
}

TEST(FileTree, folders_on_level_twelve_are_opened_and_on_level_thirteen_are_not)
{
    TempProject project;
    QString chain;
    for (int level = 1; level <= 14; ++level)
        chain += QStringLiteral("l%1/").arg(level);
    project.mkdir(chain);

    const QList<FileNode> tree = FileTree::loadFileTree(project.path(), false);

    const QList<FileNode> *level = &tree;
    for (int depth = 1; depth <= 12; ++depth) {
        ASSERT_EQ(level->size(), 1);
        ASSERT_TRUE(level->first().children.has_value()) << "level " << depth;
        level = &*level->first().children;
    }
    ASSERT_EQ(names(*level), QStringList{"l13/"});
    EXPECT_FALSE(level->first().children.has_value());
}

TEST(FileTree, order_is_folders_first_then_natural_and_case_insensitive)
{
    TempProject project;
    for (const char *file : {"file10.txt", "B.txt", "file2.txt", "a.txt", "file9.txt", "Zeta.md"})
        project.write(QString::fromLatin1(file), "");
    for (const char *folder : {"zz-last", "docs", "App"})
        project.mkdir(QString::fromLatin1(folder));

    const QList<FileNode> tree = FileTree::loadFileTree(project.path(), false);

    EXPECT_EQ(names(tree), (QStringList{"App/", "docs/", "zz-last/", "a.txt", "B.txt", "file2.txt", "file9.txt",
                                        "file10.txt", "Zeta.md"}));
    // The sort is stable: equal names keep the order given.
    QList<FileNode> equal{{QStringLiteral("/x/one/same"), false, {}},
                          {QStringLiteral("/x/two/SAME"), false, {}},
                          {QStringLiteral("/x/three/same"), false, {}}};
    FileTree::sortFileNodes(equal);
    QStringList order;
    for (const FileNode &node : equal)
        order << node.path;
    EXPECT_EQ(order, (QStringList{"/x/one/same", "/x/two/SAME", "/x/three/same"}));
}

TEST(FileTree, names_sort_exactly_as_the_users_collator_orders_them)
{
    // Marks of every kind, digit runs with leading zeros and of many
    // lengths, case, and one folder with names outside ASCII.
    const QLocale user;
    QCollator collator{user.language() == QLocale::C ? QLocale(QLocale::English) : user};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const QString alphabet = QStringLiteral(" !#$%&'()+,-.;=@[]^_`{}~0123456789aAbBzZ");
    quint32 seed = 12345;
    const auto next = [&seed](quint32 below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    for (const bool withUnicode : {false, true}) {
        QList<FileNode> nodes;
        for (int i = 0; i < 3000; ++i) {
            QString name;
            const int length = 1 + int(next(9));
            for (int c = 0; c < length; ++c)
                name += alphabet.at(next(quint32(alphabet.size())));
            if (next(5) == 0)
                name += QString::number(next(100000)).rightJustified(int(next(8)), QLatin1Char('0'));
            if (next(3) == 0)
                name.prepend(QStringLiteral("module-resources-")); // past the keys' first sixteen bytes
            if (withUnicode && next(10) == 0)
                name += QStringLiteral("\u00E9");
            nodes.append(FileNode{QStringLiteral("/p/") + name, next(4) == 0, std::nullopt, {}});
        }
        QList<FileNode> expected = nodes;
        std::stable_sort(expected.begin(), expected.end(), [&collator](const FileNode &a, const FileNode &b) {
            if (a.isDirectory != b.isDirectory)
                return a.isDirectory;
            return collator.compare(a.name(), b.name()) < 0;
        });

        FileTree::sortFileNodes(nodes);

        QStringList got;
        QStringList want;
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            got << nodes.at(i).path;
            want << expected.at(i).path;
        }
        EXPECT_EQ(got, want) << (withUnicode ? "with names outside ASCII" : "ASCII names");
    }
}

TEST(FileTree, a_fifo_is_listed_as_a_file_and_a_name_that_is_no_text_is_left_out)
{
    TempProject project;
    project.write(QStringLiteral("plain.txt"), "");
    const QString replacement = QStringLiteral("real\uFFFDmark.txt"); // a name of valid text
    project.write(replacement, "");
    ASSERT_EQ(::mkfifo(QFile::encodeName(project.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
    const QByteArray undecodable = QFile::encodeName(project.path()) + "/bad\xff\xfename";
    const int fd = ::open(undecodable.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);

    const QList<FileNode> tree = FileTree::loadFileTree(project.path(), false);

    EXPECT_EQ(names(tree), (QStringList{"pipe", "plain.txt", replacement}))
        << "the path of a name that is no UTF-8 would name another file";
    const FileNode *pipe = child(tree, QStringLiteral("pipe"));
    ASSERT_NE(pipe, nullptr);
    EXPECT_FALSE(pipe->isDirectory);
    EXPECT_FALSE(pipe->isLink());
}

TEST(FileTree, links_are_leaves_and_no_destinations_so_a_loop_ends)
{
    TempProject project;
    project.write(QStringLiteral("src/app/main.py"), "");
    link(project, project.path(), QStringLiteral("src/loop"));
    link(project, project.filePath(QStringLiteral("src/app")), QStringLiteral("shortcut"));
    link(project, project.filePath(QStringLiteral("missing")), QStringLiteral("dangling"));

    const QList<FileNode> tree = FileTree::loadFileTree(project.path(), false);

    for (const QString &name : {QStringLiteral("shortcut"), QStringLiteral("dangling")}) {
        const FileNode *node = child(tree, name);
        ASSERT_NE(node, nullptr) << name.toStdString();
        EXPECT_FALSE(node->isDirectory) << name.toStdString();
        EXPECT_FALSE(node->children.has_value()) << name.toStdString();
    }
    const FileNode *loop = child(*child(tree, QStringLiteral("src"))->children, QStringLiteral("loop"));
    ASSERT_NE(loop, nullptr);
    EXPECT_FALSE(loop->children.has_value());
    const QStringList destinations
        = FileTree::moveDestinations(project.filePath(QStringLiteral("src/app/main.py")), project.path());
    EXPECT_EQ(destinations, (QStringList{project.path(), project.filePath("src"), project.filePath("src/app")}));
}

TEST(FileTree, move_destinations_leave_out_the_item_and_its_insides_but_keep_siblings)
{
    TempProject project;
    project.mkdir(QStringLiteral("src/components/buttons"));
    project.mkdir(QStringLiteral("src2/lib"));
    project.mkdir(QStringLiteral(".git/objects"));
    project.mkdir(QStringLiteral("node_modules/pkg"));
    project.write(QStringLiteral("top.txt"), "");

    QStringList forFolder = FileTree::moveDestinations(project.filePath(QStringLiteral("src")), project.path());
    QStringList forFile = FileTree::moveDestinations(project.filePath(QStringLiteral("top.txt")), project.path());

    forFolder.sort();
    EXPECT_EQ(forFolder,
              (QStringList{project.path(), project.filePath("node_modules"), project.filePath("node_modules/pkg"),
                           project.filePath("src2"), project.filePath("src2/lib")}));
    EXPECT_EQ(forFile.size(), 8);
    EXPECT_EQ(forFile.first(), project.path()) << "the root always comes first";
    // Depth first: each folder is followed by the folders inside it.
    const qsizetype src = forFile.indexOf(project.filePath(QStringLiteral("src")));
    EXPECT_EQ(forFile.value(src + 1), project.filePath(QStringLiteral("src/components")));
    EXPECT_EQ(forFile.value(src + 2), project.filePath(QStringLiteral("src/components/buttons")));
}

TEST(FileTree, the_browser_marks_links_with_their_target_and_shows_controls_in_names_as_escapes)
{
    TempProject project;
    project.write(QStringLiteral("notes.txt"), "");
    const QString reversed = QStringLiteral("invoice") + QChar(0x202E) + QStringLiteral("fdp.exe");
    project.write(reversed, "");
    project.write(QStringLiteral("two\nlines.txt"), "");
    link(project, QStringLiteral("/etc/passwd"), QStringLiteral("passwords"));

    FileTreeItemModel model;
    model.setTree(FileTree::loadFileTree(project.path(), false));
    QMap<QString, QModelIndex> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        rows.insert(QFileInfo(index.data(FileTreeItemModel::PathRole).toString()).fileName(), index);
    }
    ASSERT_EQ(rows.size(), 4);

    EXPECT_EQ(rows[QStringLiteral("notes.txt")].data().toString(), QStringLiteral("notes.txt"));
    EXPECT_FALSE(rows[QStringLiteral("notes.txt")].data(FileTreeItemModel::IsLinkRole).toBool());
    EXPECT_EQ(rows[reversed].data().toString(), QStringLiteral("invoice\\u{202E}fdp.exe"));
    EXPECT_EQ(rows[QStringLiteral("two\nlines.txt")].data().toString(), QStringLiteral("two\\nlines.txt"));
    const QModelIndex linked = rows[QStringLiteral("passwords")];
    EXPECT_TRUE(linked.data(FileTreeItemModel::IsLinkRole).toBool());
    EXPECT_EQ(linked.data().toString(), QStringLiteral("passwords \u2192 /etc/passwd"));
    EXPECT_TRUE(linked.data(Qt::ToolTipRole).toString().contains(QStringLiteral("a link to /etc/passwd")));
    EXPECT_EQ(linked.data(FileTreeItemModel::PathRole).toString(), project.filePath(QStringLiteral("passwords")))
        << "the path itself stays as it is";
}

TEST(FileTree, the_outline_finds_a_nested_row_by_path_past_a_sibling_with_the_same_prefix)
{
    TempProject project;
    project.write(QStringLiteral("src2/deep/other.txt"), "");
    project.write(QStringLiteral("src/deep/inner/main.py"), "");
    FileTreeItemModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    model.setTree(FileTree::loadFileTree(project.path(), false));

    const QString nested = project.filePath(QStringLiteral("src/deep/inner/main.py"));
    const QModelIndex index = model.indexForPath(nested);
    ASSERT_TRUE(index.isValid());
    EXPECT_EQ(index.data(FileTreeItemModel::PathRole).toString(), nested);
    EXPECT_EQ(index.parent().data(FileTreeItemModel::PathRole).toString(), project.filePath("src/deep/inner"));
    EXPECT_EQ(index.parent().parent().parent().data(FileTreeItemModel::PathRole).toString(), project.filePath("src"));
    EXPECT_FALSE(index.parent().parent().parent().parent().isValid());
    EXPECT_FALSE(model.indexForPath(project.filePath(QStringLiteral("src/deep/missing"))).isValid());
    EXPECT_FALSE(model.indexForPath(project.filePath(QStringLiteral("sr"))).isValid());
}
