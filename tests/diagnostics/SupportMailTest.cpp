#include "diagnostics/SupportMail.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace vantle::test {
namespace {

TEST(SupportMail, subject_and_body_are_encoded_whole_with_crlf_line_breaks)
{
    const auto url = supportMailURL(QStringLiteral("[VantleAgent bug] Crash & burn?"),
                                    QStringLiteral("Line one\nLine two: 100% = done\r\nthird"));
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url->path(), QString::fromLatin1(SupportMail::Address));
    EXPECT_EQ(url->toEncoded(), QByteArray("mailto:") + SupportMail::Address
                                    + "?subject=%5BVantleAgent%20bug%5D%20Crash%20%26%20burn%3F"
                                      "&body=Line%20one%0D%0ALine%20two%3A%20100%25%20%3D%20done%0D%0Athird");
}

TEST(SupportMail, no_text_can_add_a_recipient_or_a_header)
{
    const auto url = supportMailURL(QStringLiteral("hi&cc=evil@example.org"),
                                    QStringLiteral("x\r\nBcc: evil@example.org&bcc=evil@example.org#frag"));
    ASSERT_TRUE(url.has_value());
    const QUrlQuery query(*url);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).first, QStringLiteral("subject"));
    EXPECT_EQ(items.at(0).second, QStringLiteral("hi&cc=evil@example.org"));
    EXPECT_EQ(items.at(1).first, QStringLiteral("body"));
    EXPECT_EQ(items.at(1).second, QStringLiteral("x\r\nBcc: evil@example.org&bcc=evil@example.org#frag"));
    EXPECT_TRUE(url->fragment().isEmpty());
}

} // namespace
} // namespace vantle::test
