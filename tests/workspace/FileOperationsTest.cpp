#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "workspace/FileOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vantle::test;

TEST(FileOperations, create_names_are_trimmed_and_slashes_and_colons_become_dashes)
{
    const struct
    {
        QString typed;
        std::optional<QString> name;
    } cases[] = {
        {"  a/b:c  ", QStringLiteral("a-b-c")},
        {"\tx:y\u00A0", QStringLiteral("x-y")},
        {"   ", std::nullopt},
        {".", std::nullopt},
        {" .. ", std::nullopt},
        {"/", QStringLiteral("-")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileOperations::createName(c.typed), c.name) << c.typed.toStdString();
}

TEST(FileOperations, rename_names_refuse_slashes_dots_empty_and_unchanged)
{
    const struct
    {
        QString typed;
        std::optional<QString> name;
    } cases[] = {
        {" b.txt \n", QStringLiteral("b.txt")},
        {"  a.txt ", std::nullopt},
        {"", std::nullopt},
        {"sub/b.txt", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileOperations::renameName(c.typed, QStringLiteral("a.txt")), c.name) << c.typed.toStdString();
}

TEST(FileOperations, nothing_is_overwritten_by_create_or_move)
{
    TempProject project;
    project.write(QStringLiteral("taken.txt"), "keep");
    project.write(QStringLiteral("other.txt"), "other");
    project.write(QStringLiteral("dir/inside.txt"), "in");
    project.mkdir(QStringLiteral("empty"));

    FileOperations::createItem(project.path(), QStringLiteral("taken.txt"), false);
    FileOperations::createItem(project.path(), QStringLiteral("taken.txt"), true);
    const bool movedOntoFile = FileOperations::moveTo(project.filePath("other.txt"), project.filePath("taken.txt"));
    const bool movedOntoFolder = FileOperations::moveTo(project.filePath("dir"), project.filePath("empty"));

    EXPECT_EQ(project.read(QStringLiteral("taken.txt")), "keep");
    EXPECT_FALSE(movedOntoFile);
    EXPECT_EQ(project.read(QStringLiteral("other.txt")), "other");
    EXPECT_FALSE(movedOntoFolder) << "an empty folder is not replaced either";
    EXPECT_TRUE(project.exists(QStringLiteral("dir/inside.txt")));
    EXPECT_TRUE(FileOperations::moveTo(project.filePath("other.txt"), project.filePath("empty/other.txt")));
    EXPECT_EQ(project.read(QStringLiteral("empty/other.txt")), "other");
}

TEST(FileOperations, deleting_a_link_to_a_folder_removes_only_the_link)
{
    TempProject project;
    project.write(QStringLiteral("real/data.txt"), "precious");
    ASSERT_TRUE(QFile::link(project.filePath("real"), project.filePath("alias")));
    project.write(QStringLiteral("gone/deep/x.txt"), "");

    EXPECT_TRUE(FileOperations::removeItem(project.filePath(QStringLiteral("alias"))));
    EXPECT_TRUE(FileOperations::removeItem(project.filePath(QStringLiteral("gone"))));

    EXPECT_FALSE(QFileInfo(project.filePath(QStringLiteral("alias"))).isSymLink());
    EXPECT_EQ(project.read(QStringLiteral("real/data.txt")), "precious");
    EXPECT_FALSE(project.exists(QStringLiteral("gone")));
}

TEST(FileOperations, import_destinations_pick_the_first_free_name)
{
    TempProject project;
    project.write(QStringLiteral("notes.txt"), "");
    project.write(QStringLiteral("notes-2.txt"), "");
    project.write(QStringLiteral("Makefile"), "");
    project.write(QStringLiteral("archive.tar.gz"), "");

    const struct
    {
        QString name;
        QString expected;
    } cases[] = {{"notes.txt", "notes-3.txt"},
                 {"Makefile", "Makefile-2"},
                 {"archive.tar.gz", "archive.tar-2.gz"},
                 {"fresh.md", "fresh.md"}};
    for (const auto &c : cases)
        EXPECT_EQ(FileOperations::uniqueImportDestination(project.path(), c.name), project.filePath(c.expected));
}

TEST(FileOperations, picker_folders_stay_inside_the_project)
{
    TempProject project;
    project.mkdir(QStringLiteral("outside"));
    project.mkdir(QStringLiteral("root"));
    ASSERT_TRUE(QFile::link(project.filePath("outside"), project.filePath("root/escape")));
    const QString root = project.filePath(QStringLiteral("root"));

    const struct
    {
        QString typed;
        std::optional<QString> target;
    } cases[] = {
        {"  assets\t", root + "/assets"}, {"a/b", root + "/a/b"},
        {"a/../b", root + "/b"},          {"..", std::nullopt},
        {"../outside", std::nullopt},     {"/tmp/x", std::nullopt},
        {"escape/inner", std::nullopt},   {"  ", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileOperations::pickerFolderTarget(root, c.typed), c.target) << c.typed.toStdString();
}
