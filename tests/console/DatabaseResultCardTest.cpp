#include "console/DatabaseResultCard.h"
#include "runtime/CardPage.h"

#include <gtest/gtest.h>

namespace vantle::test {
namespace {

QString fragment(const QString &page)
{
    const qsizetype start = page.indexOf(u"<div class='hd'>"_qs);
    const qsizetype end = page.indexOf(u"<style>"_qs, start);
    return start < 0 ? QString() : page.mid(start, end - start);
}

const QString Rows = u"\"columns\":[\"id\",\"name\"],\"rows\":[[1,\"a<b\"],[2,null]]"_qs;

TEST(DatabaseResultCardTest, a_result_line_becomes_a_table)
{
    struct Case
    {
        QString output;
        QString fragment;
    };
    const QList<Case> cases{
        {u"@@DBRESULT@@ {"_qs + Rows + u",\"count\":2}"_qs,
         u"<div class='hd'>postgres · prod · 2 row(s)</div>\n<div class='tbl'><table><tr><th>id</th><th>name</th></tr>"
         "<tr><td>1</td><td>a&lt;b</td></tr><tr><td>2</td><td><span class='null'>NULL</span></td></tr></table></div>\n"_qs},
        {u"noise\n \t @@DBRESULT@@{"_qs + Rows + u",\"count\":500}\nmore"_qs,
         u"<div class='hd'>postgres · prod · 500 row(s)</div>\n<div "
         u"class='tbl'><table><tr><th>id</th><th>name</th></tr>"
         "<tr><td>1</td><td>a&lt;b</td></tr><tr><td>2</td><td><span class='null'>NULL</span></td></tr></table></div>"
         "<p class='dim'>showing 2 of 500 rows</p>\n"_qs},
        {u"@@DBRESULT@@ {\"columns\":[\"id\"],\"rows\":[],\"count\":0}"_qs,
         u"<div class='hd'>postgres · prod · 0 row(s)</div>\n<div class='tbl'><table>"
         "<tr><td class='dim'>(no rows)</td></tr></table></div>\n"_qs},
        // Wrong types are not errors; the count falls back to the rows received.
        {u"@@DBRESULT@@ {\"columns\":\"x\",\"rows\":[[true,1.5,[1]],{}],\"count\":\"9\"}"_qs,
         u"<div class='hd'>postgres · prod · 0 row(s)</div>\n<div class='tbl'><table>"
         "<tr><td class='dim'>(no rows)</td></tr></table></div>\n"_qs},
        {u"@@DBRESULT@@ {\"columns\":[null,\"<i>\"],\"rows\":[[true,1.5,[1]],[false]],\"count\":2.5}"_qs,
         u"<div class='hd'>postgres · prod · 2 row(s)</div>\n<div "
         u"class='tbl'><table><tr><th>null</th><th>&lt;i&gt;</th>"
         "</tr><tr><td>1</td><td>1.5</td><td>[1]</td></tr><tr><td>0</td></tr></table></div>\n"_qs},
    };
    for (const Case &c : cases) {
        const QString page = DatabaseResultCard::render(c.output, u"prod"_qs, u"postgres"_qs);
        EXPECT_EQ(fragment(page), c.fragment) << c.output.toStdString();
        EXPECT_TRUE(page.contains(u"  th{position:sticky;top:0;background:#1b1b1b;"_qs));
    }
}

TEST(DatabaseResultCardTest, errors_and_unusable_output_become_command_cards)
{
    struct Case
    {
        QString output;
        QString shown;
    };
    const QList<Case> cases{
        {u"@@DBERR@@ relation x does not exist"_qs, u"✗ relation x does not exist"_qs},
        // The first marker line wins, and an error marker is tested first.
        {u"log\n  @@DBERR@@\tbad <thing>\n@@DBRESULT@@ {}"_qs, u"✗ bad <thing>"_qs},
        {u"@@DBRESULT@@ not json at all"_qs, u"@@DBRESULT@@ not json at all"_qs},
        {u"@@DBRESULT@@ [1,2]"_qs, u"@@DBRESULT@@ [1,2]"_qs},
        {u"rows: @@DBRESULT@@ {}"_qs, u"rows: @@DBRESULT@@ {}"_qs},
        {u"python3: interpreter exited"_qs, u"python3: interpreter exited"_qs},
        {QString(), u"(no output)"_qs},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DatabaseResultCard::render(c.output, u"<prod>"_qs, u"postgres"_qs),
                  commandCard(u"db <prod>"_qs, c.shown))
            << c.output.toStdString();
    }
}

TEST(DatabaseResultCardTest, kind_and_profile_name_are_escaped)
{
    const QString page = DatabaseResultCard::render(u"@@DBRESULT@@ {\"rows\":[[1]]}"_qs, u"<b>p</b>"_qs, u"pg&<x>"_qs);
    EXPECT_TRUE(page.contains(u"<div class='hd'>pg&amp;&lt;x&gt; · &lt;b&gt;p&lt;/b&gt; · 1 row(s)</div>"_qs));
}

} // namespace
} // namespace vantle::test
