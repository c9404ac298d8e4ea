#include "DispatcherTestSupport.h"

#include "diagnostics/HelpEntry.h"
#include "extensions/SlashSpec.h"

#include <QRegularExpression>

namespace vantle::test {
namespace {

// help, man, /help and the Help buttons' page, with tool help from the fake
// runtime: one good tool, one whose id would break out of the page's markup.
class HelpCommandTest : public DispatcherTest
{
protected:
    void SetUp() override
    {
        DispatcherTest::SetUp();
        runtime.setAnswer(u"agent.tools_help"_qs, uR"(loading tools…
[{"id": "Grep", "label": "grep <pattern>", "summary": "Search files.", "details": "Fast & quiet.",
  "examples": [{"cmd": "grep -n TODO", "note": "Find notes"}, {"cmd": "grep x"}]},
 {"id": "x');alert(1);('", "summary": "evil"},
 {"summary": "no id"}]
done)"_qs);
    }

    QString page(const QString &line) { return pageOf(run(line)); }

    QString helpButtonsPage()
    {
        QFuture<QString> page = console().ask([](CommandDispatcher &d) { return d.macCapabilityNote(); });
        EXPECT_TRUE(waitUntil([&] { return page.isFinished(); }, 15000));
        return page.result();
    }

    static QString startCall(const QString &page)
    {
        static const QRegularExpression onload(u"window\\.onload=function\\(\\)\\{ (.*); _resize"_qs);
        return onload.match(page).captured(1);
    }
    static QStringList headings(const QString &page)
    {
        static const QRegularExpression heading(u"<div class='grp'><p class='hd'>([^<]*)</p>"_qs);
        QStringList found;
        for (auto it = heading.globalMatch(page); it.hasNext();)
            found.append(it.next().captured(1));
        return found;
    }
};

TEST_F(HelpCommandTest, help_lists_the_catalogue_and_the_runtime_tools_and_opens_topics)
{
    const QString index = page(u"help"_qs);
    EXPECT_TRUE(index.startsWith(u"<!doctype html>"_qs));
    EXPECT_EQ(headings(index).last(), u"Agent tools"_qs);
    EXPECT_EQ(startCall(index), u"showIndex()"_qs);
    // The tool entry, lower-cased, with its label, details and examples.
    EXPECT_TRUE(index.contains(u"show('grep');return false\">grep &lt;pattern&gt;</a>"_qs));
    EXPECT_TRUE(index.contains(u"<p class='det'>Fast &amp; quiet.</p>"_qs));
    EXPECT_TRUE(index.contains(u"<td class='cmd'>grep x</td><td class='desc'></td>"_qs));
    EXPECT_FALSE(index.contains(u"alert"_qs));
    EXPECT_FALSE(index.contains(u"show('')"_qs));

    struct Case
    {
        QString line;
        QString call;
    };
    for (const Case &c : {Case{u"help git"_qs, u"show('git')"_qs}, Case{u"help GREP"_qs, u"show('grep')"_qs},
                          Case{u"man rm"_qs, u"show('rm')"_qs}, Case{u"man Commands"_qs, u"show('commands')"_qs}})
        EXPECT_EQ(startCall(page(c.line)), c.call) << c.line.toStdString();

    EXPECT_EQ(runPlain(u"help nope"_qs), u"No help page for 'nope'. Type 'help' to see all commands."_qs);
    EXPECT_TRUE(runPlain(u"man zzz"_qs).startsWith(u"No manual page for 'zzz'."_qs));
    // The runtime is asked once per dispatcher.
    EXPECT_EQ(runtime.calls(u"agent"_qs, u"tools_help"_qs).size(), 1);
}

TEST_F(HelpCommandTest, the_help_buttons_page_orders_catalogue_host_tools_and_slash_commands)
{
    const QString first = helpButtonsPage();
    const QStringList groups = headings(first);
    const qsizetype host = groups.indexOf(u"Running on Linux"_qs);
    ASSERT_EQ(host, 9) << groups.join(u" | "_qs).toStdString();
    EXPECT_EQ(groups.at(host + 1), u"Agent tools"_qs);
    for (const HelpEntry &slash : SlashSpec::helpEntries())
        EXPECT_TRUE(first.contains(u"id='cmd-"_qs + slash.id + u'\'')) << slash.id.toStdString();
    // Detail blocks in list order: the catalogue's last, then the host entry, then the tools.
    EXPECT_LT(first.indexOf(u"id='cmd-help'"_qs), first.indexOf(u"id='cmd-macos'"_qs));
    EXPECT_LT(first.indexOf(u"id='cmd-macos'"_qs), first.indexOf(u"id='cmd-grep'"_qs));
    EXPECT_EQ(helpButtonsPage(), first);
    EXPECT_EQ(runtime.calls(u"agent"_qs, u"tools_help"_qs).size(), 1);
}

TEST_F(HelpCommandTest, a_runtime_without_tool_help_still_gives_the_whole_page)
{
    runtime.setAnswer(u"agent.tools_help"_qs, u"no json here"_qs);
    const QStringList groups = headings(helpButtonsPage());
    EXPECT_FALSE(groups.contains(u"Agent tools"_qs));
    EXPECT_TRUE(groups.contains(u"Running on Linux"_qs));
    EXPECT_EQ(startCall(page(u"help"_qs)), u"showIndex()"_qs);
    EXPECT_EQ(runtime.calls(u"agent"_qs, u"tools_help"_qs).size(), 1);
}

TEST_F(HelpCommandTest, slash_help_shows_the_slash_commands_alone)
{
    const QString slashPage = page(u"/help"_qs);
    QStringList slashGroups;
    for (const SlashSpec &spec : SlashSpec::table()) {
        if (!slashGroups.contains(SlashSpec::helpGroup(spec.kind)))
            slashGroups.append(SlashSpec::helpGroup(spec.kind));
    }
    EXPECT_EQ(headings(slashPage).size(), 3);
    EXPECT_EQ(headings(slashPage), slashGroups);
    EXPECT_EQ(startCall(slashPage), u"showIndex()"_qs);
    EXPECT_TRUE(runtime.calls(u"agent"_qs, u"tools_help"_qs).isEmpty());
}

} // namespace
} // namespace vantle::test
