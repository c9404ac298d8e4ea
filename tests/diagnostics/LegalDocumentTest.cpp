#include "diagnostics/LegalDocument.h"
#include "diagnostics/LegalMarkdown.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

namespace vantle::test {
namespace {

using Kind = LegalMarkdown::Kind;
using Line = LegalMarkdown::Line;

class LegalDocumentTest : public ::testing::Test
{
protected:
    void TearDown() override { UserDefaults::standard().remove(QString::fromLatin1(Legal::BaseURLKey)); }
};

TEST_F(LegalDocumentTest, both_documents_open_on_the_italic_date_line_and_end_with_the_support_address)
{
    for (LegalDocument document : Legal::allDocuments()) {
        const QString markdown = Legal::markdown(document, QStringLiteral("help@example.org"));
        const QList<Line> lines = LegalMarkdown::lines(markdown);
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines.at(0), (Line{Kind::paragraph, QStringLiteral("_Effective 7 June 2026_")}));
        EXPECT_EQ(LegalMarkdown::inlineHTML(lines.at(0).text), QStringLiteral("<i>Effective 7 June 2026</i>"));
        EXPECT_EQ(lines.at(1).kind, Kind::spacer);
        EXPECT_TRUE(markdown.endsWith(QStringLiteral("**help@example.org**.")));
        // Only what the renderer understands: no title, no other block syntax.
        for (const Line &line : lines) {
            EXPECT_NE(line.kind, Kind::title);
            EXPECT_FALSE(line.text.startsWith(u'#')) << line.text.toStdString();
        }
        EXPECT_EQ(Legal::fromRaw(Legal::rawValue(document)), document);
    }
    EXPECT_FALSE(Legal::fromRaw(QStringLiteral("Privacy")));
    EXPECT_TRUE(
        Legal::markdown(LegalDocument::privacy, {}).contains(QStringLiteral("## Data retention & your choices")));
}

TEST_F(LegalDocumentTest, lines_are_told_apart_on_their_trimmed_text)
{
    const QList<Line> lines = LegalMarkdown::lines(QStringLiteral("   \t\n## Head **bold**\n# Title\n  - indented "
                                                                  "bullet\n# \n### three\n1. one\n> quote\n* star"));
    const QList<Line> expected{
        {Kind::spacer, {}},
        {Kind::sectionHeading, QStringLiteral("Head **bold**")},
        {Kind::title, QStringLiteral("Title")},
        {Kind::bullet, QStringLiteral("indented bullet")},
        {Kind::paragraph, QStringLiteral("#")},
        {Kind::paragraph, QStringLiteral("### three")},
        {Kind::paragraph, QStringLiteral("1. one")},
        {Kind::paragraph, QStringLiteral("> quote")},
        {Kind::paragraph, QStringLiteral("* star")},
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(LegalDocumentTest, inline_markup_renders_and_block_marks_stay_text)
{
    struct Case
    {
        QString markdown;
        QString html;
    };
    const QList<Case> cases{
        {QStringLiteral("keys **stay** here"), QStringLiteral("keys <b>stay</b> here")},
        {QStringLiteral("an `api_key` ~~old~~"), QStringLiteral("an <code>api_key</code> <s>old</s>")},
        {QStringLiteral("[site](https://example.org/a)"), QStringLiteral("<a href=\"https://example.org/a\">site</a>")},
        {QStringLiteral("#"), QStringLiteral("#")},
        {QStringLiteral("### three"), QStringLiteral("### three")},
        {QStringLiteral("1. one"), QStringLiteral("1. one")},
        {QStringLiteral("> quote"), QStringLiteral("&gt; quote")},
        {QStringLiteral("* star"), QStringLiteral("* star")},
        {QStringLiteral("unclosed **bold"), QStringLiteral("unclosed **bold")},
        {QStringLiteral("<b>raw</b> & co"), QStringLiteral("&lt;b&gt;raw&lt;/b&gt; &amp; co")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LegalMarkdown::inlineHTML(c.markdown), c.html) << c.markdown.toStdString();
}

TEST_F(LegalDocumentTest, only_web_and_mail_links_may_open)
{
    for (const char *link : {"https://example.org/x", "http://example.org", "mailto:help@example.org"})
        EXPECT_TRUE(LegalMarkdown::isOpenableLink(QString::fromLatin1(link))) << link;
    for (const char *link : {"javascript:alert(1)", "file:///etc/passwd", "vantle://help/git", "https://",
                             "mailto:", "relative/page.html", ""})
        EXPECT_FALSE(LegalMarkdown::isOpenableLink(QString::fromLatin1(link))) << link;
}

TEST_F(LegalDocumentTest, the_online_page_follows_the_base_address_setting_when_it_is_a_web_address)
{
    UserDefaults &defaults = UserDefaults::standard();
    const QString key = QString::fromLatin1(Legal::BaseURLKey);
    EXPECT_EQ(Legal::onlineURL(LegalDocument::terms).toString(),
              QStringLiteral("https://vantleagent.app/legal/terms.html"));
    defaults.setValue(key, QStringLiteral("https://docs.example.org/policies"));
    EXPECT_EQ(Legal::onlineURL(LegalDocument::privacy).toString(),
              QStringLiteral("https://docs.example.org/policies/privacy.html"));
    for (const char *bad : {"not a url", "javascript:alert(1)/", "ftp://example.org/", "https:///nohost/"}) {
        defaults.setValue(key, QString::fromLatin1(bad));
        EXPECT_EQ(Legal::onlineURL(LegalDocument::privacy).toString(),
                  QStringLiteral("https://vantleagent.app/legal/privacy.html"))
            << bad;
    }
}

} // namespace
} // namespace vantle::test
