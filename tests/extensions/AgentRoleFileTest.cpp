#include "extensions/AgentRoleFile.h"

#include <gtest/gtest.h>

namespace vantle::test {
namespace {

struct RoleParseCase
{
    const char *label;
    QString fileName;
    QString text;
    QString name;
    QString description;
    QString body;
};

TEST(AgentRoleFileTest, parses_front_matter_and_falls_back_to_the_body)
{
    const QString longLine(300, u'x');
    const QString unclosed = u"---\nname: Hidden\ndescription: "_qs + longLine + u"\nbody"_qs;
    const QList<RoleParseCase> cases{
        {"plain sentence", u"reviewer.md"_qs, u"You review code."_qs, u"reviewer"_qs, u"You review code."_qs,
         u"You review code."_qs},
        {"quoted values, blank lines before the body", u"x.md"_qs,
         u"---\nname: \"Code Reviewer\"\ndesc: 'Reviews diffs'\n---\n\n\nBe strict.\n"_qs, u"Code Reviewer"_qs,
         u"Reviews diffs"_qs, u"Be strict.\n"_qs},
        {"key with blanks and a capital; unknown keys and lines without colon", u"planner.md"_qs,
         u"---\n Name : Planner\nmodel: opus\nno colon here\ndescription: Plans\n---\nBody"_qs, u"Planner"_qs,
         u"Plans"_qs, u"Body"_qs},
        {"empty name keeps the file name", u"keep.md"_qs, u"---\nname:\ndescription: d\n---\nb"_qs, u"keep"_qs, u"d"_qs,
         u"b"_qs},
        {"a tab after the colon stays", u"t.md"_qs, u"---\nname:\tTabbed\ndescription: d\n---\nb"_qs, u"\tTabbed"_qs,
         u"d"_qs, u"b"_qs},
        {"when alone", u"w.md"_qs, u"---\nwhen: on tests\n---\nb"_qs, u"w"_qs, u"on tests"_qs, u"b"_qs},
        {"a later when wins", u"w.md"_qs, u"---\ndescription: first\nwhen: second\n---\nb"_qs, u"w"_qs, u"second"_qs,
         u"b"_qs},
        {"colons after the first belong to the value", u"c.md"_qs, u"---\nname: a: b\n---\nb"_qs, u"a: b"_qs, u"b"_qs,
         u"b"_qs},
        {"unclosed front matter: first fallback, cut", u"open.md"_qs, unclosed, u"open"_qs, longLine.left(200),
         unclosed},
        {"four hyphens close too", u"f.md"_qs, u"---\nname: F\ndescription: d\n----\nrest"_qs, u"F"_qs, u"d"_qs,
         u"-\nrest"_qs},
        {"heading gives the description", u"p.md"_qs, u"\n## Planner ##\nMore"_qs, u"p"_qs, u"Planner"_qs,
         u"\n## Planner ##\nMore"_qs},
        {"a long first line is cut to 200", u"l.md"_qs, longLine, u"l"_qs, longLine.left(200), longLine},
        {"an empty description line is skipped by the second fallback", u"e.md"_qs, u"Description:\nThe real text"_qs,
         u"e"_qs, u"The real text"_qs, u"Description:\nThe real text"_qs},
        {"first fallback keeps letter case, not quotes", u"q.md"_qs, u"intro\n  When: \"Asked\"  \n"_qs, u"q"_qs,
         u"\"Asked\""_qs, u"intro\n  When: \"Asked\"  \n"_qs},
        {"front-matter values are never cut", u"v.md"_qs, u"---\ndescription: "_qs + longLine + u"\n---\n"_qs, u"v"_qs,
         longLine, QString()},
    };
    for (const RoleParseCase &c : cases) {
        const AgentRoleFile role = AgentRoleFile::parse(c.text, c.fileName);
        EXPECT_EQ(role.fileName, c.fileName) << c.label;
        EXPECT_EQ(role.name, c.name) << c.label;
        EXPECT_EQ(role.description, c.description) << c.label;
        EXPECT_EQ(role.body, c.body) << c.label;
    }
}

TEST(AgentRoleFileTest, renders_trimmed_values_and_a_final_line_feed)
{
    const AgentRoleFile role{{}, u" Reviewer "_qs, u"reads\ndiffs"_qs, u"Be kind."_qs};
    EXPECT_EQ(role.render(), u"---\nname: Reviewer\ndescription: reads diffs\n---\nBe kind.\n"_qs);

    const AgentRoleFile empty{{}, u"E"_qs, u"d"_qs, QString()};
    EXPECT_TRUE(empty.render().endsWith(u"---\n\n"_qs));
    EXPECT_EQ(AgentRoleFile::parse(empty.render(), u"e.md"_qs).body, QString());

    const AgentRoleFile full{u"a.md"_qs, u"Auditor"_qs, u"Checks security"_qs, u"Line one\nLine two\n"_qs};
    EXPECT_EQ(AgentRoleFile::parse(full.render(), u"a.md"_qs), full);
}

TEST(AgentRoleFileTest, file_names_keep_letters_marks_and_digits)
{
    const QList<std::pair<QString, QString>> cases{
        {u"Code Reviewer"_qs, u"code-reviewer.md"_qs},
        {u"  Security_Auditor 2 ! "_qs, u"security-auditor-2.md"_qs},
        {u"Planner (fast)"_qs, u"planner-fast.md"_qs},
        {u"!!!"_qs, u"agent.md"_qs},
        {QString(), u"agent.md"_qs},
        {u"Prüfer Ünit"_qs, u"prüfer-ünit.md"_qs},
        {u"代码 审查"_qs, u"代码-审查.md"_qs},
        {u"e\u0301te"_qs, u"e\u0301te.md"_qs},
    };
    for (const auto &[name, fileName] : cases)
        EXPECT_EQ(AgentRoleFile::fileNameForName(name), fileName) << name.toStdString();
}

} // namespace
} // namespace vantle::test
