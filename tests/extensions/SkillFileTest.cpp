#include "extensions/SkillFile.h"

#include <gtest/gtest.h>

namespace vantle::test {
namespace {

struct SkillParseCase
{
    const char *label;
    QString fileName;
    QString text;
    QString name;
    QString description;
    QString body;
};

TEST(SkillFileTest, parses_front_matter_and_falls_back_to_the_body)
{
    const QString longLine(250, u'y');
    const QList<SkillParseCase> cases{
        {"quotes at the ends go, inner quotes stay", u"s.md"_qs,
         u"---\nname: 'It''s'\ndescription: \"Say \"hi\"\"\n---\nbody\n"_qs, u"It''s"_qs, u"Say \"hi"_qs, u"body\n"_qs},
        {"key with a capital and a blank", u"s.md"_qs, u"---\nName : Deploy\nwhen: shipping\n---\nb"_qs, u"Deploy"_qs,
         u"shipping"_qs, u"b"_qs},
        {"heading without front matter", u"deploy.md"_qs, u"# Deploy the app #\nsteps"_qs, u"deploy"_qs,
         u"Deploy the app"_qs, u"# Deploy the app #\nsteps"_qs},
        {"a when line anywhere", u"w.md"_qs, u"first line\n\tWHEN:  releasing \n"_qs, u"w"_qs, u"releasing"_qs,
         u"first line\n\tWHEN:  releasing \n"_qs},
        {"fallback cut to 200", u"l.md"_qs, longLine, u"l"_qs, longLine.left(200), longLine},
        {"front matter never cut", u"f.md"_qs, u"---\ndesc: "_qs + longLine + u"\n---\n"_qs, u"f"_qs, longLine,
         QString()},
        {"unclosed front matter: the opening line is the description", u"u.md"_qs, u"---\nname: X\nbody"_qs, u"u"_qs,
         u"---"_qs, u"---\nname: X\nbody"_qs},
        {"carriage returns end no value", u"c.md"_qs, u"---\r\nname: Windows\r\ndescription: d\r\n---\r\nb"_qs,
         u"Windows"_qs, u"d"_qs, u"\r\nb"_qs},
    };
    for (const SkillParseCase &c : cases) {
        const SkillFile skill = SkillFile::parse(c.text, c.fileName);
        EXPECT_EQ(skill.name, c.name) << c.label;
        EXPECT_EQ(skill.description, c.description) << c.label;
        EXPECT_EQ(skill.body, c.body) << c.label;
        EXPECT_EQ(skill.fileName, c.fileName) << c.label;
    }
}

TEST(SkillFileTest, serialized_text_reads_back)
{
    const SkillFile skill{u"d.md"_qs, u"Deploy"_qs, u"Ship it"_qs, u"1. build\n2. push\n"_qs};
    EXPECT_EQ(SkillFile::parse(skill.serialized(), u"d.md"_qs), skill);

    const SkillFile twoLines{{}, u"N"_qs, u"one\ntwo"_qs, u"\n\nbody"_qs};
    EXPECT_EQ(twoLines.serialized(), u"---\nname: N\ndescription: one two\n---\n\n\nbody\n"_qs);
    EXPECT_EQ(SkillFile::parse(twoLines.serialized(), u"n.md"_qs).body, u"body\n"_qs);
}

TEST(SkillFileTest, file_names_fall_back_to_skill)
{
    const QList<std::pair<QString, QString>> cases{
        {u"DEPLOY THE APP!"_qs, u"deploy-the-app.md"_qs},
        {QString(), u"skill.md"_qs},
        {u"?!."_qs, u"skill.md"_qs},
        {u"Café Über"_qs, u"café-über.md"_qs},
        {u"run_tests"_qs, u"run-tests.md"_qs},
    };
    for (const auto &[name, fileName] : cases)
        EXPECT_EQ(SkillFile::fileNameForName(name), fileName) << name.toStdString();
}

} // namespace
} // namespace vantle::test
