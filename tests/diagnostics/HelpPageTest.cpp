#include "diagnostics/HelpCatalogue.h"
#include "diagnostics/HelpEntry.h"
#include "diagnostics/HelpPage.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace vantle::test {
namespace {

const QString Theme = QStringLiteral(":root { --bg:#000; }");

HelpEntry topic(const QString &id, const QString &group, const QString &label = QStringLiteral("label"),
                const QString &details = QStringLiteral("details"), QList<HelpExample> examples = {})
{
    return HelpEntry{id, label, group, QStringLiteral("summary"), details, std::move(examples)};
}

// The call the page runs when it has loaded.
QString startCall(const QString &page)
{
    static const QRegularExpression onload(
        QStringLiteral("window\\.onload=function\\(\\)\\{ (.*); _resize\\(\\); \\};"));
    return onload.match(page).captured(1);
}

QStringList headings(const QString &page)
{
    static const QRegularExpression heading(QStringLiteral("<div class='grp'><p class='hd'>([^<]*)</p>"));
    QStringList found;
    for (auto it = heading.globalMatch(page); it.hasNext();)
        found.append(it.next().captured(1));
    return found;
}

TEST(HelpCatalogueTest, holds_32_entries_in_nine_groups_with_unique_safe_ids)
{
    const QList<HelpEntry> &all = HelpEntry::all();
    ASSERT_EQ(all.size(), 32);
    EXPECT_EQ(all.first().id, QStringLiteral("agent"));
    EXPECT_EQ(all.last().id, QStringLiteral("help"));
    QSet<QString> ids;
    int examples = 0;
    for (const HelpEntry &entry : all) {
        EXPECT_TRUE(HelpPage::isSafeId(entry.id)) << entry.id.toStdString();
        EXPECT_FALSE(entry.details.isEmpty()) << entry.id.toStdString();
        EXPECT_FALSE(entry.examples.isEmpty()) << entry.id.toStdString();
        ids.insert(entry.id);
        examples += int(entry.examples.size());
    }
    EXPECT_EQ(ids.size(), 32);
    EXPECT_EQ(examples, 125);
    EXPECT_EQ(headings(HelpPage::html(all, std::nullopt, Theme)),
              (QStringList{"AI Agent", "Remote (laptop)", "Native UI", "Databases", "Version control",
                           "Python &amp; web", "Files &amp; shell", "Skills &amp; connections", "Help"}));
}

TEST(HelpCatalogueTest, find_lowers_the_name_only_and_prefers_the_catalogue)
{
    const QList<HelpEntry> extra{topic(QStringLiteral("git"), QStringLiteral("Agent tools")),
                                 topic(QStringLiteral("grep"), QStringLiteral("Agent tools"))};
    EXPECT_EQ(HelpEntry::find(QStringLiteral("hElP"))->group, QStringLiteral("Help"));
    EXPECT_EQ(HelpEntry::find(QStringLiteral("git"), extra)->group, QStringLiteral("Version control"));
    EXPECT_EQ(HelpEntry::find(QStringLiteral("GREP"), extra)->group, QStringLiteral("Agent tools"));
    EXPECT_FALSE(HelpEntry::find(QStringLiteral(" git")));
    EXPECT_FALSE(HelpEntry::find(QStringLiteral("gi")));
    EXPECT_FALSE(HelpEntry::find(QStringLiteral("grep")));
}

TEST(HelpPageTest, an_empty_list_gives_the_tip_alone_and_the_index)
{
    const QString page = HelpPage::html({}, std::nullopt, Theme);
    EXPECT_TRUE(page.contains(QStringLiteral("<div id='index'><p class='tip'>Tap a command for details &amp; examples "
                                             "— or type <code>help &lt;command&gt;</code>.</p></div>")));
    EXPECT_FALSE(page.contains(QStringLiteral("class='detail'")));
    EXPECT_EQ(startCall(page), QStringLiteral("showIndex()"));
    EXPECT_TRUE(page.startsWith(QStringLiteral("<!doctype html><html><head><meta name=\"viewport\" "
                                               "content=\"width=device-width,initial-scale=1\">\n<style>\n  ")
                                + Theme + u'\n'));
    EXPECT_TRUE(page.endsWith(QStringLiteral("showIndex(); _resize(); };\n</script>\n</body></html>")));
}

TEST(HelpPageTest, the_focus_opens_an_entry_by_exact_lower_case_id)
{
    struct Case
    {
        std::optional<QString> focus;
        QString call;
    };
    for (const Case &c : {Case{QStringLiteral("GIT"), QStringLiteral("show('git')")},
                          Case{QStringLiteral(" git"), QStringLiteral("showIndex()")},
                          Case{QStringLiteral("nope"), QStringLiteral("showIndex()")},
                          Case{std::nullopt, QStringLiteral("showIndex()")}}) {
        EXPECT_EQ(startCall(HelpPage::html(HelpEntry::all(), c.focus, Theme)), c.call)
            << c.focus.value_or(QStringLiteral("(none)")).toStdString();
    }
}

TEST(HelpPageTest, groups_keep_their_first_place_and_gather_their_entries)
{
    const QString page = HelpPage::html({topic(QStringLiteral("a1"), QStringLiteral("A")),
                                         topic(QStringLiteral("b1"), QStringLiteral("B")),
                                         topic(QStringLiteral("a2"), QStringLiteral("A"))},
                                        std::nullopt, Theme);
    EXPECT_EQ(headings(page), (QStringList{"A", "B"}));
    const qsizetype a2Row = page.indexOf(QStringLiteral("show('a2')"));
    EXPECT_LT(page.indexOf(QStringLiteral("show('a1')")), a2Row);
    EXPECT_LT(a2Row, page.indexOf(QStringLiteral("show('b1')")));
    // Detail blocks follow the list order, not the groups.
    EXPECT_LT(page.indexOf(QStringLiteral("id='cmd-b1'")), page.indexOf(QStringLiteral("id='cmd-a2'")));
}

TEST(HelpPageTest, texts_are_escaped_and_only_details_get_line_breaks)
{
    const QString page = HelpPage::html(
        {topic(QStringLiteral("x"), QStringLiteral("G"), QStringLiteral("a & b\nc"), QStringLiteral("1 < 2\nx & y"),
               {HelpExample{QStringLiteral("ls > out"), QStringLiteral("writes")}}),
         topic(QStringLiteral("bare"), QStringLiteral("G"))},
        std::nullopt, Theme);
    EXPECT_TRUE(page.contains(QStringLiteral("return false\">a &amp; b\nc</a>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<h1>a &amp; b\nc</h1>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<p class='det'>1 &lt; 2<br>x &amp; y</p>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<p class='hd'>Examples</p><table><tr><td class='cmd'>ls &gt; out</td>"
                                             "<td class='desc'>writes</td></tr></table>")));
    const QString bare = page.mid(page.indexOf(QStringLiteral("id='cmd-bare'")));
    EXPECT_FALSE(bare.contains(QStringLiteral("Examples")));
    EXPECT_EQ(bare.count(QStringLiteral("← All commands")), 2);
}

TEST(HelpPageTest, entries_with_ids_that_could_break_the_markup_never_reach_the_page)
{
    const QList<HelpEntry> entries{topic(QStringLiteral("ok.tool_1-x"), QStringLiteral("T")),
                                   topic(QStringLiteral("x');alert(1);('"), QStringLiteral("T")),
                                   topic(QStringLiteral("a\"b"), QStringLiteral("T")),
                                   topic(QStringLiteral("line\n"), QStringLiteral("T")),
                                   topic(QStringLiteral("Upper"), QStringLiteral("T")),
                                   topic(QString(), QStringLiteral("T"))};
    const QString page = HelpPage::html(entries, QStringLiteral("x');alert(1);('"), Theme);
    EXPECT_EQ(page.count(QStringLiteral("class='detail'")), 1);
    EXPECT_TRUE(page.contains(QStringLiteral("id='cmd-ok.tool_1-x'")));
    EXPECT_FALSE(page.contains(QStringLiteral("alert")));
    EXPECT_FALSE(page.contains(QStringLiteral("a\"b")));
    EXPECT_EQ(startCall(page), QStringLiteral("showIndex()"));
}

TEST(HelpPageTest, the_host_entry_keeps_its_id_and_names_this_platform)
{
    const HelpEntry host = hostCapabilitiesEntry();
    EXPECT_EQ(host.id, QStringLiteral("macos"));
    EXPECT_EQ(host.group, QStringLiteral("Running on Linux"));
    EXPECT_EQ(host.details.count(u'\n'), 5);
    EXPECT_EQ(host.examples.size(), 3);
    EXPECT_FALSE(host.details.contains(QStringLiteral("phone")));
}

} // namespace
} // namespace vantle::test
