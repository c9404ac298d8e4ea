#include "console/ShellOperators.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"

#include <gtest/gtest.h>

using namespace ShellOperators;
using vantle::test::TempProject;

namespace {

Stage stage(const QString &command, std::optional<Join> join = std::nullopt, std::optional<Redirect> redirect = {})
{
    return Stage{command, join, redirect};
}

Redirect write(const QString &target)
{
    return Redirect{Redirect::Kind::Write, target};
}

Redirect append(const QString &target)
{
    return Redirect{Redirect::Kind::Append, target};
}

std::string describe(const QList<Stage> &stages)
{
    std::string out;
    for (const Stage &s : stages) {
        out += "[" + s.command.toStdString()
               + "|join=" + (s.joinToPrevious ? std::to_string(int(*s.joinToPrevious)) : "-") + "|redir="
               + (s.redirect ? std::to_string(int(s.redirect->kind)) + ":" + s.redirect->target.toStdString() : "-")
               + "]";
    }
    return out;
}

} // namespace

TEST(ShellOperators, split_turns_lines_into_stages)
{
    struct Case
    {
        QString line;
        QList<Stage> stages;
    };
    const Case cases[] = {
        {u"ls | grep a"_qs, {stage(u"ls"_qs), stage(u"grep a"_qs, Join::Pipe)}},
        {u"make && make test || echo failed; ls"_qs,
         {stage(u"make"_qs), stage(u"make test"_qs, Join::And), stage(u"echo failed"_qs, Join::Or),
          stage(u"ls"_qs, Join::Then)}},
        {u"echo 'a|b' > out.txt"_qs, {stage(u"echo 'a|b'"_qs, {}, write(u"out.txt"_qs))}},
        {u"a & b"_qs, {stage(u"a & b"_qs)}},
        {u"a&&b"_qs, {stage(u"a"_qs), stage(u"b"_qs, Join::And)}},
        {u"a && || b"_qs, {stage(u"a"_qs), stage(u"b"_qs, Join::Or)}},
        {u"cat x >> log.txt"_qs, {stage(u"cat x"_qs, {}, append(u"log.txt"_qs))}},
        {u"echo a > b > c"_qs, {stage(u"echo a > b"_qs, {}, write(u"c"_qs))}},
        {u"echo hi >"_qs, {stage(u"echo hi >"_qs)}},
        {u"> out.txt"_qs, {stage(QString(), {}, write(u"out.txt"_qs))}},
        {u"| grep x"_qs, {stage(u"grep x"_qs, Join::Pipe)}},
        {u";;"_qs, {}},
        {u"   "_qs, {}},
        {u"echo hi > \"my notes.txt\""_qs, {stage(u"echo hi"_qs, {}, write(u"my notes.txt"_qs))}},
        {u"echo > my notes.txt"_qs, {stage(u"echo"_qs, {}, write(u"my notes.txt"_qs))}},
        {u"echo \"a;b\" 'c && d' | wc"_qs, {stage(u"echo \"a;b\" 'c && d'"_qs), stage(u"wc"_qs, Join::Pipe)}},
        {u"echo 'open | rest"_qs, {stage(u"echo 'open | rest"_qs)}},
        {u"a |"_qs, {stage(u"a"_qs)}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(split(c.line), c.stages) << c.line.toStdString() << " gave " << describe(split(c.line));
}

TEST(ShellOperators, operator_test_is_wider_than_the_splitter)
{
    struct Case
    {
        QString line;
        bool has;
    };
    const Case cases[] = {
        {u"a < b"_qs, true},
        {u"a & b"_qs, true},
        {u"a > b"_qs, true},
        {u"'x' | y"_qs, true},
        {u"echo 'a|b' \"c;d\""_qs, false},
        {u"echo 'unclosed | x"_qs, false},
        {u"plain words"_qs, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hasOperators(c.line), c.has) << c.line.toStdString();
}

TEST(ShellOperators, globs_match_whole_names_in_linear_time)
{
    struct Case
    {
        QString name;
        QString pattern;
        bool matches;
    };
    const Case cases[] = {
        {u"abc"_qs, u"a*b*c"_qs, true},  {u"aXbYc"_qs, u"a*b*c"_qs, true}, {u"abbc"_qs, u"a*b*c"_qs, true},
        {u"acb"_qs, u"a*b*c"_qs, false}, {u"x"_qs, u"?"_qs, true},         {u"xy"_qs, u"?"_qs, false},
        {u"anything"_qs, u"*"_qs, true}, {u""_qs, u"*"_qs, true},          {u"A.c"_qs, u"*.c"_qs, true},
        {u"a.C"_qs, u"*.c"_qs, false},   {u"é"_qs, u"?"_qs, true}, // one character, two code points
    };
    for (const Case &c : cases)
        EXPECT_EQ(matchesGlob(c.name, c.pattern), c.matches)
            << c.name.toStdString() << " ~ " << c.pattern.toStdString();
    // Many stars against a long name that fails at the end: memoised, not exponential.
    EXPECT_FALSE(matchesGlob(QString(2000, u'a'), QString(40, u'*') + u"b"_qs));
}

TEST(ShellOperators, glob_expansion_lists_the_folder_its_words_name)
{
    TempProject project;
    for (const char *name : {"b.txt", "a.txt", ".hidden.txt", "c.md", "src/A.c", "src/b.c", "x*/lit.c"})
        project.write(QString::fromLatin1(name), "x");
    const QString root = project.path();
    struct Case
    {
        QStringList words;
        QStringList expanded;
    };
    const Case cases[] = {
        {{u"*.txt"_qs}, {u"a.txt"_qs, u"b.txt"_qs}},
        {{u".*.txt"_qs}, {u".hidden.txt"_qs}},
        {{u"*.none"_qs}, {u"*.none"_qs}},
        {{u"src/*.c"_qs}, {u"src/A.c"_qs, u"src/b.c"_qs}},
        {{u"src/"_qs + u"?.c"_qs}, {u"src/A.c"_qs, u"src/b.c"_qs}},
        {{u"x*/*.c"_qs}, {u"x*/lit.c"_qs}}, // a wildcard in the folder part is a literal name
        {{u"s*/*.c"_qs}, {u"s*/*.c"_qs}},
        {{u"-*.txt"_qs, u"grep"_qs}, {u"-*.txt"_qs, u"grep"_qs}},
        {{u"~/src/*.c"_qs}, {u"~/src/A.c"_qs, u"~/src/b.c"_qs}},
        {{root + u"/src/*.c"_qs}, {root + u"/src/A.c"_qs, root + u"/src/b.c"_qs}},
        {{u"missing/*.c"_qs}, {u"missing/*.c"_qs}},
    };
    // Listed from a sub-folder, so that "~/" must mean the project root.
    project.mkdir(u"sub"_qs);
    for (const Case &c : cases) {
        const QString folder = c.words.first().startsWith(u'~') ? project.filePath(u"sub"_qs) : root;
        EXPECT_EQ(expandGlobs(c.words, folder, root), c.expanded) << c.words.join(u' ').toStdString();
    }
}
