#include "console/ShellOperators.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using ShellOperators::applyFilter;

namespace {

struct FilterCase
{
    QString command;
    QStringList arguments;
    QString input;
    QString output;
};

void check(const std::vector<FilterCase> &cases)
{
    for (const FilterCase &c : cases) {
        EXPECT_EQ(applyFilter(c.command, c.arguments, c.input), c.output)
            << c.command.toStdString() << " " << c.arguments.join(u' ').toStdString() << " <<< "
            << c.input.toStdString();
    }
}

QString numbered(int from, int to)
{
    QStringList lines;
    for (int i = from; i <= to; ++i)
        lines.append(QString::number(i));
    return lines.join(u'\n');
}

} // namespace

TEST(PipeFilters, grep_matches_plain_text)
{
    const QString text = u"foo\nbar\nfoo bar\n"_qs;
    check({
        {u"grep"_qs, {u"-n"_qs, u"foo"_qs}, text, u"1:foo\n3:foo bar"_qs},
        {u"grep"_qs, {u"-c"_qs, u"foo"_qs}, text, u"2"_qs},
        {u"grep"_qs, {u"-v"_qs, u"foo"_qs}, text, u"bar"_qs},
        {u"grep"_qs, {u"-cv"_qs, u"foo"_qs}, text, u"1"_qs},
        {u"grep"_qs, {u"-c"_qs, u"-n"_qs, u"foo"_qs}, text, u"2"_qs},
        {u"grep"_qs, {u"-i"_qs, u"FOO"_qs}, u"foo\nFoo\nbar"_qs, u"foo\nFoo"_qs},
        {u"grep"_qs, {u"-i"_qs, u"ÉTÉ"_qs}, u"été\nsummer"_qs, u"été"_qs},
        {u"grep"_qs, {}, u"x"_qs, u"grep: missing pattern"_qs},
        {u"grep"_qs, {}, QString(), u"grep: missing pattern"_qs},
        {u"grep"_qs, {u"a.c"_qs}, u"abc\na.c\nxa.cy"_qs, u"a.c\nxa.cy"_qs},
        {u"grep"_qs, {u"x"_qs}, QString(), QString()},
        {u"grep"_qs, {u"-c"_qs, u"x"_qs}, QString(), u"0"_qs},
    });
}

TEST(PipeFilters, head_and_tail_take_counts_in_every_form)
{
    const QString lines25 = numbered(1, 25) + u'\n';
    check({
        {u"head"_qs, {}, lines25, numbered(1, 10)},
        {u"head"_qs, {u"-3"_qs}, lines25, numbered(1, 3)},
        {u"head"_qs, {u"-n"_qs, u"3"_qs}, lines25, numbered(1, 3)},
        {u"head"_qs, {u"-n3"_qs}, lines25, numbered(1, 10)},
        {u"head"_qs, {u"-n"_qs, u"-2"_qs}, lines25, numbered(1, 2)},
        {u"head"_qs, {u"-n"_qs, u"abc"_qs}, lines25, numbered(1, 10)},
        {u"head"_qs, {u"-+4"_qs}, lines25, numbered(1, 4)},
        {u"head"_qs, {u"-0"_qs}, lines25, QString()},
        {u"head"_qs, {u"--5"_qs}, lines25, QString()}, // a negative count gives no lines
        {u"tail"_qs, {u"--5"_qs}, lines25, QString()},
        {u"tail"_qs, {u"-n"_qs, u"+2"_qs}, lines25, numbered(24, 25)},
        {u"tail"_qs, {}, lines25, numbered(16, 25)},
        {u"tail"_qs, {u"-99"_qs}, u"a\nb"_qs, u"a\nb"_qs},
        {u"head"_qs, {u"-99999999999999999999"_qs}, u"a\nb"_qs, u"a\nb"_qs}, // out of range: flags, default 10
        {u"head"_qs, {}, QString(), QString()},
        {u"head"_qs, {u"-2\n"_qs}, lines25, numbered(1, 10)}, // a line break is no part of a number
    });
}

TEST(PipeFilters, wc_counts_lines_words_and_characters)
{
    check({
        {u"wc"_qs, {}, u"a b\nc\n"_qs, u"2 3 6"_qs},
        {u"wc"_qs, {}, u"a b\nc"_qs, u"2 3 5"_qs},
        {u"wc"_qs, {u"-l"_qs, u"-w"_qs}, u"a b\nc\n"_qs, u"2"_qs},
        {u"wc"_qs, {u"-w"_qs}, u"a b\nc\n"_qs, u"3"_qs},
        {u"wc"_qs, {u"-c"_qs}, u"👍🏽🇫🇷"_qs, u"2"_qs},
        {u"wc"_qs, {}, QString(), u"0 0 0"_qs},
    });
}

TEST(PipeFilters, sort_is_stable_and_never_undefined)
{
    check({
        {u"sort"_qs, {}, u"b\na\nB"_qs, u"B\na\nb"_qs},
        {u"sort"_qs, {u"-r"_qs}, u"b\na\nB"_qs, u"b\na\nB"_qs},
        {u"sort"_qs, {u"-n"_qs}, u"10\n9\nx\n-1"_qs, u"-1\nx\n9\n10"_qs},
        {u"sort"_qs, {u"-u"_qs}, u"a\na\nb"_qs, u"a\nb"_qs},
        // Non-numbers, "nan" and "inf" included, sort as 0 in input order.
        {u"sort"_qs,
         {u"-n"_qs},
         u"nan\n1\n-nan\ninf\n0x10\n 2.5e1 \n-0.5\n3 apples"_qs,
         u"-0.5\nnan\n-nan\ninf\n0x10\n3 apples\n1\n 2.5e1 "_qs},
        {u"sort"_qs, {u"-rn"_qs}, u"1\nb\n2\na"_qs, u"2\n1\na\nb"_qs},
        {u"sort"_qs, {}, QString(), QString()},
    });
}

TEST(PipeFilters, uniq_cut_tr_nl_rev)
{
    check({
        {u"uniq"_qs, {}, u"a\na\nb\na"_qs, u"a\nb\na"_qs},
        {u"uniq"_qs, {u"-c"_qs}, u"a\na\nb\na"_qs, u"   2 a\n   1 b\n   1 a"_qs},
        {u"cut"_qs, {u"-d"_qs, u","_qs, u"-f"_qs, u"2"_qs}, u"a,b,c\nx"_qs, u"b\n"_qs},
        {u"cut"_qs, {u"-d"_qs, u","_qs, u"-f"_qs, u"0"_qs}, u"a,b"_qs, u"cut: usage: cut -d <char> -f <n>"_qs},
        {u"cut"_qs, {u"-d"_qs, u","_qs, u"-f2"_qs}, u"a,b"_qs, u"cut: usage: cut -d <char> -f <n>"_qs},
        {u"cut"_qs, {u"-d"_qs, u","_qs, u"-f"_qs, u"1,2"_qs}, u"a,b"_qs, u"cut: usage: cut -d <char> -f <n>"_qs},
        {u"cut"_qs, {u"-f"_qs, u"2"_qs}, u"a\tb\tc"_qs, u"b"_qs},
        {u"cut"_qs, {u"-d"_qs, u",;"_qs, u"-f"_qs, u"1"_qs}, u"a,;b"_qs, u"a,;b"_qs},
        {u"cut"_qs, {u"-d"_qs, QString(), u"-f"_qs, u"1"_qs}, u"a b"_qs, u"a b"_qs},
        {u"tr"_qs, {u"ab"_qs, u"xy"_qs}, u"abc\n"_qs, u"xyc\n"_qs},
        {u"tr"_qs, {u"ab"_qs, u"ba"_qs}, u"ab"_qs, u"aa"_qs},
        {u"tr"_qs, {u"ab"_qs}, u"ab"_qs, u"tr: usage: tr <from> <to>"_qs},
        {u"tr"_qs, {u"-d"_qs, u"x"_qs}, u"ab"_qs, u"tr: usage: tr <from> <to>"_qs},
        {u"tr"_qs, {u"a-z"_qs, u"A_Z"_qs}, u"a-m-z"_qs, u"A_m_Z"_qs},
        {u"nl"_qs, {}, u"a\n\n"_qs, u"     1\ta\n     2\t"_qs},
        {u"rev"_qs, {}, u"abc\nde"_qs, u"cba\ned"_qs},
        {u"rev"_qs, {}, u"née"_qs, u"eén"_qs},
        {u"python3"_qs, {}, u"x"_qs, u"python3: cannot read from a pipe here"_qs},
    });
    for (const QString &filter : {u"head"_qs, u"tail"_qs, u"sort"_qs, u"uniq"_qs, u"nl"_qs, u"rev"_qs})
        EXPECT_EQ(applyFilter(filter, {}, QString()), QString()) << filter.toStdString();
    EXPECT_EQ(applyFilter(u"cut"_qs, {u"-f"_qs, u"1"_qs}, QString()), QString());
    EXPECT_EQ(applyFilter(u"tr"_qs, {u"a"_qs, u"b"_qs}, QString()), QString());
}
