#include "support/TempProject.h"
#include "workspace/SaveAsRules.h"

#include <gtest/gtest.h>

namespace {

TEST(SaveAsRulesTest, names_become_files_in_the_same_folder)
{
    const std::tuple<const char *, const char *, std::optional<QString>> cases[] = {
        {"  notes  ", "/p/src/a.py", QStringLiteral("/p/src/notes.py")},
        {"\nnotes\t", "/p/src/a.py", QStringLiteral("/p/src/notes.py")},
        {"notes.txt", "/p/a.py", QStringLiteral("/p/notes.txt")},
        {"my notes", "/p/a.py", QStringLiteral("/p/my notes.py")},
        {"build", "/p/Makefile", QStringLiteral("/p/build")},
        {"", "/p/a.py", std::nullopt},
        {"   ", "/p/a.py", std::nullopt},
        {".", "/p/a.py", std::nullopt},
        {"..", "/p/a.py", std::nullopt},
        {"a/b", "/p/a.py", std::nullopt},
        {"../x", "/p/a.py", std::nullopt},
    };
    for (const auto &[name, current, target] : cases)
        EXPECT_EQ(SaveAsRules::saveAsTarget(QString::fromUtf8(name), QString::fromUtf8(current)), target) << name;
}

TEST(SaveAsRulesTest, validation_ends_in_one_message_or_one_target)
{
    vantle::test::TempProject project;
    project.write(QStringLiteral("main.py"), "x");
    project.mkdir(QStringLiteral("pkg.py"));
    const QString current = project.filePath(QStringLiteral("main.py"));
    const std::tuple<const char *, QString, QString> cases[] = {
        {"main.py", QStringLiteral("main.py already exists. Pick another name."), {}},
        {"main", QStringLiteral("main.py already exists. Pick another name."), {}},
        {"pkg", QStringLiteral("pkg.py already exists. Pick another name."), {}},
        {"..", QStringLiteral("That filename can't be used."), {}},
        {"other", {}, project.filePath(QStringLiteral("other.py"))},
    };
    for (const auto &[name, message, target] : cases) {
        QStringList errors, saves;
        SaveAsRules::validateSaveAs(
            QString::fromUtf8(name), current, [&](const QString &m) { errors << m; },
            [&](const QString &t) { saves << t; });
        EXPECT_EQ(errors.size() + saves.size(), 1) << name;
        EXPECT_EQ(errors.value(0), message) << name;
        EXPECT_EQ(saves.value(0), target) << name;
    }
}

} // namespace
